// The editor's shared choice list, the pages that open it, and the Genetics page's ties to the
// editor.

#include "controls/ChoiceMenu.h"
#include "editor/ModPopup.h"
#include "editor/ModPopupScrim.h"
#include "editor/SettingsPanel.h"
#include "editor/ZorvalinthEditor.h"
#include "panels/GeneticsPanel.h"
#include "presets/PresetSession.h"

#include <algorithm>

namespace zorvalinth {
namespace {

// The menu's margin in design units. showChoiceList scales it by s and pads the menu's frame by it
// on every side.
constexpr float kMenuMargin = ChoiceMenu::kMargin;

} // namespace

// The settings page hands its lists to the one shared menu through showChoiceList. A dismissal of
// that menu closes the overlays the same way the scrim's press and the modulation popup's
// dismissal do.
void ZorvalinthEditor::wireChoiceList() {
    choiceMenu_->onDismiss = [this] { dismissOverlays(); };
    settingsPage_->onShowChoiceList = [this](const std::vector<std::string>& items, int selected,
                                             kit::Point point, std::function<void(int)> onPick,
                                             float width) {
        showChoiceList(items, selected, point, std::move(onPick), width);
    };
}

void ZorvalinthEditor::showChoiceList(const std::vector<std::string>& items, int selected,
                                      kit::Point point, std::function<void(int)> onPick,
                                      float width) {
    // With no items nothing is shown, and the previous onChoose stays in place.
    if (items.empty()) return;
    choiceMenu_->setItems(items, selected, width);
    choiceMenu_->onChoose = [this, onPick = std::move(onPick)](int index) {
        // The pick may open another list, which replaces this callback: nothing of it is used
        // after the call.
        ZorvalinthEditor* editor = this;
        const std::function<void(int)> pick = onPick;
        if (pick) pick(index);
        editor->dismissOverlays();
    };

    // The menu's natural size, scaled by s, counts its margin on both sides. For example, with s =
    // 2, a margin of 6 and a natural width of 100, pw is 200 - 24 = 176 and the frame is 176 + 24
    // = 200 wide.
    const kit::Bounds area = content_.bounds();
    const float s = area.height / kDesignHeight;
    const float m = kMenuMargin * s;
    const float pw = choiceMenu_->naturalWidth() * s - 2 * m;
    const float ph = choiceMenu_->naturalHeight() * s - 2 * m;
    // The visible band is the content cut to the editor. For example, with area.y = -40,
    // area.height = 600 and an editor 500 high, top is 0 and bandHeight is min(500, 560) - 0 =
    // 500.
    const float top = std::max(area.y, 0.0f);
    const float bandHeight = std::max(std::min(height(), area.y + area.height) - top, 0.0f);
    float x = point.x, y = point.y;
    // A panel that would run past the right or bottom edge is moved back so that it ends on that
    // edge.
    if (x + pw > area.x + area.width) x = area.x + area.width - pw;
    if (y + ph > top + bandHeight) y = top + bandHeight - ph;
    // The max is applied after that shift, so a panel larger than the band keeps its left or top
    // edge in view and overflows on the far side instead.
    choiceMenu_->setBounds(std::max(area.x, x) - m, std::max(top, y) - m, pw + 2 * m, ph + 2 * m);
    // The scrim covers the whole editor, so a press anywhere outside the menu reaches the scrim's
    // onPress and closes the overlays.
    scrim_->setBounds(0, 0, ZorvalinthEditor::width(), height());
    scrim_->setVisible(true);
    choiceMenu_->setVisible(true);
}

void ZorvalinthEditor::wireGeneticsPage() {
    // The name is read when the page asks, so it follows every later load or save.
    geneticsPage_->currentName = [this] { return presetSession_.name; };
    geneticsPage_->onChildApplied = [this](const std::string& name) {
        // The kept child is a new, unsaved sound: the saved text stays, so the name shows "*".
        presetSession_.name = name;
        // With no path, stepPreset starts from an end and toggleFavorite does nothing until the
        // child is saved.
        presetSession_.path.clear();
        refreshPresetName();
    };
    // Lists from the Genetics page open in the same menu as those from the settings page.
    geneticsPage_->onShowChoiceList = [this](const std::vector<std::string>& items, int selected,
                                             kit::Point point, std::function<void(int)> onPick,
                                             float width) {
        showChoiceList(items, selected, point, std::move(onPick), width);
    };
}

} // namespace zorvalinth
