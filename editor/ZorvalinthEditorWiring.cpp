// What the editor does when its children's callbacks fire: children never call the editor or
// each other, the editor fills their callable members here once they exist.

#include "controls/ChoiceMenu.h"
#include "controls/EditorFlags.h"
#include "core/MidiFilter.h"
#include "core/ParameterRig.h"
#include "editor/ModPopup.h"
#include "editor/ModPopupScrim.h"
#include "editor/SettingsPanel.h"
#include "editor/TopBar.h"
#include "editor/ZorvalinthEditor.h"
#include "panels/EffectsPanel.h"
#include "panels/MacroPanel.h"
#include "panels/ParameterEdits.h"
#include "panels/StormView.h"
#include "panels/SynthPanel.h"
#include "panels/ZorvWeb.h"
#include "presets/Globals.h"

#include <cmath>

namespace zorvalinth {

void ZorvalinthEditor::wireChildren() {
    wireSettingsPage();

    // The macro column's choice hovers take the same path as the synth page's.
    macroPanel_->onChoiceHover = [this](unsigned id, int index) { hoverChoice(id, index); };

    // Closing the browser only hides it.
    browser_->onClose = [this] { browser_->setVisible(false); };
    wirePopupOpeners();
}

void ZorvalinthEditor::wirePopupOpeners() {
    // A synth control's popup also carries the knob parameter that knobParamForTarget gives for
    // it; effects controls pass 0 to the same popup.
    synthPage_->onParamPopup = [this](unsigned id, kit::Point point) {
        openModPopupForParameter(id, point, synthPage_->knobParamForTarget(id));
    };
    synthPage_->onChoiceHover = [this](unsigned id, int index) { hoverChoice(id, index); };
    synthPage_->onChoiceMenu = [this](unsigned id, kit::Point point) { showChoiceMenu(id, point); };
    synthPage_->onAlgorithmPopup = [this](kit::Point) { showAlgorithmPopup(); };

    effectsPage_->onParamPopup = [this](unsigned id, kit::Point point) {
        openModPopupForParameter(id, point, 0);
    };
    effectsPage_->onChoiceMenu = [this](unsigned id, kit::Point point) {
        showChoiceMenu(id, point);
    };

    // Token clicks, drops and the strip's and macro column's knobs arrive through these two.
    modPopupForParameter = [this](unsigned target, kit::Point point, unsigned knob) {
        openModPopupForParameter(target, point, knob);
    };
    modPopupForSource = [this](dsp::ModSource source, kit::Point point) {
        openModPopupForSource(std::uint8_t(source), point);
    };
    topBar_->onKeyboardToggle = [this](bool on) {
        // The keyboard is switched first, then the toggle is shown in the state that was asked
        // for.
        setComputerKeyboard(on);
        topBar_->setKeyboardToggleOn(on);
    };
}

void ZorvalinthEditor::showChoiceMenu(unsigned paramId, kit::Point point) {
    const ParameterState* state = rig_.find(paramId);
    // Does nothing for an unknown parameter or one without choices; the plain value rounds to the
    // selected row, so 2.6 gives 3, and a pick is set as one gesture.
    if (!state || state->descriptor->choices.empty()) return;
    const int selected = int(std::lround(state->plain()));
    showChoiceList(
        state->descriptor->choices, selected, point,
        [this, paramId](int index) { setChoiceInOneGesture(rig_, paramId, index); }, 150);
}

void ZorvalinthEditor::wireSettingsPage() {
    SettingsPanel& page = *settingsPage_;
    // The page is filled with the current values before its callbacks are set.
    page.setEyeCandy(web_->level());
    page.setModOpen(modOpenMode.load(std::memory_order_relaxed));
    page.setTooltips(tooltipsOn_);

    page.onEyeCandyChanged = [this](int level) { setEyeCandy(level); };
    page.onModOpenChanged = [this](int mode) {
        // Only mode 1 is stored as 1; every other mode becomes 0.
        modOpenMode.store(mode == 1 ? 1 : 0, std::memory_order_relaxed);
        storeSetting("modOpen", std::to_string(mode));
    };
    page.onTooltipsChanged = [this](bool on) {
        // updateTooltip reads this flag on the next tick and hides any tooltip that is showing.
        tooltipsEnabled.store(on ? 1 : 0, std::memory_order_relaxed);
        storeSetting("tooltips", on ? "1" : "0");
    };
    page.getMidiChannel = [this] { return int(midiFilter_.channel.load()); };
    page.onMidiChannelChanged = [this](int channel) {
        // A channel outside 0 to 16 is stored as 0, so 17 becomes 0.
        midiFilter_.channel.store(channel >= 0 && channel <= 16 ? channel : 0);
        storeSetting("midiChannel", std::to_string(channel));
    };
    page.onParamTouch = [this](unsigned id) { touchParameter(id); };
    page.onParamRelease = [this] { releaseParameter(); };
    page.refreshDeviceRows();
}

void ZorvalinthEditor::setEyeCandy(int level) {
    web_->setEyeCandy(level);
    // The rig and the storm take the web's level as read back after setting, not the argument.
    rig_.visualLevel = web_->level();
    storm_->setLevel(web_->level());
    setPage(currentPage_); // shows or hides the storm at once
}

void ZorvalinthEditor::hoverChoice(unsigned paramId, int index) {
    // A hover is no action: a failure the display tells stays, neither covered nor cleared by
    // the pointer passing over a choice, or resting on one as the editor opens.
    if (topBar_->isShowingFailure()) {
        choiceHoverShown_ = false;
        return;
    }
    const ParameterState* state = rig_.find(paramId);
    if (!state) return;
    const auto& labels = state->descriptor->choices;
    // An index within the labels shows that choice's label; touchedId_ is cleared so the tick does
    // not overwrite it with the held parameter's value.
    if (index >= 0 && index < int(labels.size())) {
        touchedId_ = 0;
        choiceHoverShown_ = true;
        topBar_->showTouched(rig_.displayName(paramId), labels[std::size_t(index)]);
        return;
    }
    // Any other index, such as -1, clears the display only if a choice hover put it there.
    if (!choiceHoverShown_) return;
    touchedId_ = 0;
    choiceHoverShown_ = false;
    topBar_->clearTouched();
}

void ZorvalinthEditor::dismissOverlays() {
    // All three overlays must exist, because each pointer is dereferenced.
    for (kit::Frame* popup :
         std::initializer_list<kit::Frame*>{modPopup_.get(), choiceMenu_.get(), scrim_.get()})
        popup->setVisible(false);
}

} // namespace zorvalinth
