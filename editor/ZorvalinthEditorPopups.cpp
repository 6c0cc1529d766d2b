// The editor's shared popups: the modulation popup with its scrim and the algorithm popup,
// placed and refreshed here; and the top bar's and the tuning dialog's share of the tick.

#include "editor/AlgorithmPopup.h"
#include "editor/ModPopup.h"
#include "editor/ModPopupScrim.h"
#include "editor/TopBar.h"
#include "editor/ZorvalinthEditor.h"

#include <algorithm>

namespace zorvalinth {
namespace {

// The modulation popup's panel and margin, units.
constexpr float kModPanelWidth = 200;
constexpr float kModPanelHeight = 150;
constexpr float kPopupMargin = 12;
// The algorithm popup's panel: its place on the design grid and its size, units.
constexpr float kAlgorithmX = 63.75f;
constexpr float kAlgorithmY = 397;
constexpr float kAlgorithmWidth = 282;
constexpr float kAlgorithmHeight = 227;

} // namespace

void ZorvalinthEditor::openModPopupForParameter(unsigned targetId, kit::Point point,
                                                unsigned knobParameterId) {
    modPopup_->showForParameter(targetId, knobParameterId);
    placeModPopup(point);
}

void ZorvalinthEditor::openModPopupForSource(std::uint8_t source, kit::Point point) {
    modPopup_->showForSource(source);
    placeModPopup(point);
}

void ZorvalinthEditor::placeModPopup(kit::Point point) {
    const float s = content_.height() / kDesignHeight;
    const kit::Bounds content = content_.boundsInWindow();
    // The visible band of the content; on this platform the whole editor.
    const float top = std::max(content.y, 0.0f);
    const float bottom = std::min(height(), content.bottom());
    float x = point.x;
    if (x + kModPanelWidth * s > content.right()) x = point.x - kModPanelWidth * s;
    float y = point.y;
    if (y + kModPanelHeight * s > bottom) y = bottom - kModPanelHeight * s;
    const float m = kPopupMargin * s;
    modPopup_->setBounds(std::max(content.x, x) - m, std::max(top, y) - m,
                         kModPanelWidth * s + 2 * m, kModPanelHeight * s + 2 * m);
    scrim_->setBounds(0, 0, width(), height());
    scrim_->setVisible(true);
    modPopup_->setVisible(true);
}

void ZorvalinthEditor::placeAlgorithmPopup() {
    const float s = content_.height() / kDesignHeight;
    const kit::Point origin = content_.positionInWindow();
    const float m = kPopupMargin * s;
    algorithmPopup_->setBounds(kAlgorithmX * s + origin.x - m, kAlgorithmY * s + origin.y - m,
                               kAlgorithmWidth * s + 2 * m, kAlgorithmHeight * s + 2 * m);
}

void ZorvalinthEditor::showAlgorithmPopup() {
    placeAlgorithmPopup();
    algorithmPopup_->refresh();
    algorithmPopup_->setVisible(true);
}

void ZorvalinthEditor::tickTopBarAndPopups() {
    topBar_->animate();
    if (tuningDialogRequested_) {
        tuningDialogRequested_ = false;
        openTuningDialog();
    }
    fileDialog_.poll();
    if (modPopup_->isVisible()) modPopup_->refresh();
    if (algorithmPopup_->isVisible()) algorithmPopup_->refresh();
}

} // namespace zorvalinth
