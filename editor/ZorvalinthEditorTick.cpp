// The editor's 33 ms poll: what the plug-in, the host and the audio thread changed reaches the
// screen here, and the tooltips are timed here.

#include "controls/EditorFlags.h"
#include "controls/Knob.h"
#include "controls/ScaledFrame.h"
#include "controls/TooltipView.h"
#include "core/ParameterRig.h"
#include "editor/SettingsPanel.h"
#include "editor/TopBar.h"
#include "editor/ZorvalinthEditor.h"
#include "panels/EffectsPanel.h"
#include "panels/FxRack.h"
#include "panels/GeneticsPanel.h"
#include "panels/MacroPanel.h"
#include "panels/ModStrip.h"
#include "panels/SynthPanel.h"
#include "platform/gui/graphics/clock.h"
#include "platform/os/SharedFile.h"
#include "presets/PresetSession.h"

namespace zorvalinth {
namespace {

// A tooltip shows once the pointer has rested this long on one help entry; at 33 ms a tick, it
// appears on the first tick at least 700 ms after the last move.
constexpr std::int64_t kTooltipDelayMs = 700;
constexpr std::int64_t kTooltipFollowDelayMs = 120; // right after another tooltip closed
// A tooltip hidden less than this long ago makes the next one follow after the short delay: hidden
// at 10,000 ms with the pointer on new help at 10,200, it shows on the first tick from 10,320.
constexpr std::int64_t kTooltipFollowWindowMs = 500;
// Another program holds a lock for a few milliseconds at a time, or for as long as it likes:
// trying ten times a second finds it free soon enough, and costs nothing while nothing waits.
constexpr std::int64_t kRetryChangesMs = 100;

} // namespace

// Waiting changes are retried first, so their outcome reaches the settings page and the marks
// refreshed below in the same tick; of Genetics, Synthesizer and Effects, only the current page is
// polled.
void ZorvalinthEditor::tick() {
    tryWaitingChanges();
    if (currentPage_ == PanelId::Genetics) geneticsPage_->tick();
    if (currentPage_ == PanelId::Synthesizer) synthPage_->refresh();
    if (currentPage_ == PanelId::Effects) effectsPage_->syncOrder();
    macroPanel_->refresh();
    settingsPage_->refresh();
    showSettingsWritten();
    refreshModulation();
    refreshModulators();
    updateTooltip();

    // While a parameter is held, its value is redrawn every tick so outside changes show; once it
    // is released, a positive touchedCountdown_ drops by one a tick and the display clears on the
    // tick it reaches zero, so 3 clears about 99 ms later.
    if (touchedId_ != 0) {
        showTouchedParameter();
    } else if (touchedCountdown_ > 0 && --touchedCountdown_ == 0) {
        topBar_->clearTouched();
    }
    followHostLoad();
    refreshPresetName();
    tickTopBarAndPopups();
}

void ZorvalinthEditor::tryWaitingChanges() {
    if (!ovos::changesWait()) return;
    const std::int64_t now = kit::steadyMs();
    // Retries at most once per 100 ms: if the last try was at 1,000, the ticks at 1,033, 1,066 and
    // 1,099 return and the one at 1,132 retries.
    if (now - changesTriedMs_ < kRetryChangesMs) return;
    changesTriedMs_ = now;
    // What became of them reaches the views that wait to hear (the settings store, the star, a
    // Save), and the page shows it below.
    (void)ovos::retryWaitingChanges();
}

void ZorvalinthEditor::followHostLoad() {
    // Runs once for each load the host makes, because the count only has to differ from the last
    // one seen.
    if (presetSession_.hostLoadCount == seenLoadCount_) return;
    seenLoadCount_ = presetSession_.hostLoadCount;
    releaseScreenNotes();
    applyOpenMasks();
    geneticsPage_->restartTree(presetSession_.name);
}

void ZorvalinthEditor::applyOpenMasks() {
    if (rig_.modulesOpen >= 0) strip_->setOpenMask(unsigned(rig_.modulesOpen));
    if (rig_.effectsOpen >= 0) effectsPage_->rack().setOpenMask(unsigned(rig_.effectsOpen));
}

void ZorvalinthEditor::refreshPresetName() {
    const bool available = !presetSession_.path.empty();
    topBar_->setFavoriteState(available && presetTree_.isFavorite(presetSession_.path), available);
    std::string name = modifiedMark_.isModified() ? presetSession_.name + "*" : presetSession_.name;
    // The top bar gets the name, with a star mark when modified, only when it differs from what it
    // already shows.
    if (name == shownName_) return;
    shownName_ = std::move(name);
    topBar_->setPresetName(shownName_);
}

// ---- the touched control in the preset display ----

void ZorvalinthEditor::touchParameter(unsigned paramId) {
    touchedId_ = paramId;
    showTouchedParameter();
}

void ZorvalinthEditor::releaseParameter() {
    touchedId_ = 0;
    choiceHoverShown_ = false;
    topBar_->clearTouched();
}

void ZorvalinthEditor::showTouchedParameter() {
    const ParameterState* state = rig_.find(touchedId_);
    if (!state) return;
    topBar_->showTouched(rig_.displayName(touchedId_),
                         state->descriptor->formatValue(state->plain()));
}

// ---- tooltips ----

void ZorvalinthEditor::listenForTooltips(kit::Frame& frame) {
    // Every enter or move restarts the hover timer, so the delay counts from when the pointer
    // comes to rest.
    const auto moved = [this](const kit::MouseEvent& event) {
        pointer_ = event.windowPosition;
        hoverStart_ = kit::steadyMs();
        pointerInside_ = true;
        buttonDown_ = false;
    };
    frame.mouseListeners.enter.add(moved);
    frame.mouseListeners.move.add(moved);
    frame.mouseListeners.exit.add([this](const kit::MouseEvent&) { pointerInside_ = false; });
    // A press hides the tooltip and keeps it away until the pointer reaches another help entry.
    frame.mouseListeners.down.add([this](const kit::MouseEvent&) {
        buttonDown_ = true;
        tooltipSuppressed_ = true;
        hideTooltip();
    });
    frame.mouseListeners.up.add([this](const kit::MouseEvent& event) {
        buttonDown_ = false;
        pointer_ = event.windowPosition;
        hoverStart_ = kit::steadyMs();
    });
}

std::pair<HelpEntry, const kit::Frame*> ZorvalinthEditor::helpUnderPointer() {
    if (!pointerInside_) return {};
    // Walks from the deepest frame under the pointer out through its parents; the first
    // ScaledFrame that has help at the pointer, in its own coordinates, wins.
    for (kit::Frame* frame = frameAt(pointer_); frame; frame = frame->parent()) {
        const auto* scaled = dynamic_cast<const ScaledFrame*>(frame);
        if (!scaled) continue;
        const kit::Point origin = frame->positionInWindow();
        const HelpEntry entry = scaled->helpAt({pointer_.x - origin.x, pointer_.y - origin.y});
        if (entry.hasHelp()) return {entry, frame};
    }
    return {};
}

void ZorvalinthEditor::updateTooltip() {
    const bool on = tooltipsEnabled.load(std::memory_order_relaxed) > 0;
    if (on != tooltipsOn_) {
        tooltipsOn_ = on;
        if (!on) hideTooltip();
    }
    if (!on || !tooltip_) return;
    if (buttonDown_) {
        hideTooltip();
        return;
    }
    const auto [entry, frame] = helpUnderPointer();
    const std::int64_t now = kit::steadyMs();
    // Another entry or frame restarts the delay, lifts the suppression a press set, and hides the
    // old tooltip.
    if (entry.text != hoverEntry_.text || frame != hoverFrame_) {
        hoverEntry_ = entry;
        hoverFrame_ = frame;
        hoverStart_ = now;
        tooltipSuppressed_ = false;
        hideTooltip();
    }
    if (touchedId_ == 0) {
        if (!hoverEntry_.hasHelp() || tooltipSuppressed_ || tooltip_->isVisible()) return;
        const bool following = now - hiddenAt_ < kTooltipFollowWindowMs;
        if (now - hoverStart_ < (following ? kTooltipFollowDelayMs : kTooltipDelayMs)) return;
        tooltip_->showAt(hoverEntry_, pointer_, width(), height());
        return;
    }
    const auto* knob = dynamic_cast<const Knob*>(hoverFrame_);
    // While a parameter is held, no tooltip shows; resting on the held knob also suppresses it, so
    // it does not pop up on release until the pointer moves to other help.
    if (knob && knob->paramId() == touchedId_) tooltipSuppressed_ = true;
    hideTooltip();
}

void ZorvalinthEditor::hideTooltip() {
    if (!tooltip_ || !tooltip_->isVisible()) return;
    tooltip_->setVisible(false);
    // Stamped only when a visible tooltip closes, so the follow window measures from a real close.
    hiddenAt_ = kit::steadyMs();
}

} // namespace zorvalinth
