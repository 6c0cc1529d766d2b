// The editor's modulation by hand: source tokens of the strip and the macro column dragged onto
// knobs and module targets, the strip's per-tick upkeep, and notes from the computer keyboard.

#include "controls/Knob.h"
#include "controls/Panel.h"
#include "controls/ResizeGrip.h"
#include "core/MidiActivity.h"
#include "core/ParameterRig.h"
#include "core/UiNoteQueue.h"
#include "editor/TopBar.h"
#include "editor/ZorvalinthEditor.h"
#include "panels/MacroDot.h"
#include "panels/MacroDragLine.h"
#include "panels/MacroPanel.h"
#include "panels/ModStrip.h"

#include <algorithm>

namespace zorvalinth {
namespace {

using Src = dsp::ModSource;

constexpr int kMessageTicks = 45; // about 1.5 s of momentary message
// Macro i is source 8 + i: macro 0 is 8 and macro 3 is 11. isSource still decides whether the
// result can be dragged.
constexpr int kFirstMacroSource = 8;

// The drag methods use this both to refuse tokens outside the routable range and to tell whether a
// drag is under way.
bool isSource(Src source) {
    const auto n = std::uint8_t(source);
    return n >= kFirstModSource && n <= kLastModSource;
}

Src macroSource(int macroIndex) {
    return Src(kFirstMacroSource + macroIndex);
}

// A linear scan of all routings. It is true for a routing that already existed as well as for one
// just added.
bool hasRouting(const ParameterRig& rig, Src source, unsigned target) {
    const auto& routings = rig.routings();
    return std::any_of(routings.begin(), routings.end(), [&](const ModRouting& r) {
        return r.source == std::uint8_t(source) && r.targetId == target;
    });
}

} // namespace

void ZorvalinthEditor::wireModulation() {
    // Keys go to the note queue as unsigned 16-bit numbers.
    keyboard_.noteOn = [this](short key, float velocity) {
        noteQueue_.pushNoteOn(std::uint16_t(key), velocity);
    };
    keyboard_.noteOff = [this](short key) { noteQueue_.pushNoteOff(std::uint16_t(key), false); };
    keyboard_.showMessage = [this](const std::string& name, const std::string& value) {
        showMomentaryMessage(name, value);
    };

    ModStrip& strip = *strip_;
    strip.onSourceDragStart = [this](Src s, kit::Point at) {
        // The drag line starts at the token's centre, not at the pointer where the press began.
        beginSourceDrag(s, strip_->tokenCentre(s), at);
    };
    // The moved source is ignored: hoverSourceDrag reads the one stored in dragSource_ by
    // beginSourceDrag.
    strip.onSourceDragMove = [this](Src, kit::Point at) { hoverSourceDrag(at); };
    strip.onSourceDrop = [this](Src s, kit::Point at) { dropSource(s, at); };
    strip.onSourceDragEnd = [this] { endSourceDrag(); };
    strip.onSourcePopup = [this](Src s) {
        if (modPopupForSource) modPopupForSource(s, strip_->tokenCentre(s));
    };
    strip.onParamPopup = [this](unsigned id, kit::Point at) {
        if (modPopupForParameter) modPopupForParameter(id, at, 0);
    };
    strip.onParamTouch = [this](unsigned id) { touchParameter(id); };
    strip.onParamRelease = [this] { releaseParameter(); };
    // addModulators expects this MIDI-input module to come first, as bit 0 of the open mask.
    strip.addModule(MidiInputRows::makeModule());

    MacroPanel& macros = *macroPanel_;
    macros.onMacroDragStart = [this](int i, kit::Point at) {
        // Macro tokens follow the same begin, hover, drop and end path as the strip's tokens, with
        // their index mapped by macroSource.
        beginSourceDrag(macroSource(i), macroPanel_->tokenCentre(i), at);
    };
    macros.onMacroDragMove = [this](int, kit::Point at) { hoverSourceDrag(at); };
    macros.onMacroDrop = [this](int i, kit::Point at) { dropSource(macroSource(i), at); };
    macros.onMacroDragEnd = [this] { endSourceDrag(); };
    macros.onMacroPopup = [this](int i) {
        if (modPopupForSource) modPopupForSource(macroSource(i), macroPanel_->tokenCentre(i));
    };
    macros.onModuleButton = [this](ModModule::Icon kind) { strip_->revealKind(kind); };
}

// After every module is on the strip: the patch's open mask, then the strip reports changes.
void ZorvalinthEditor::finishModulation() {
    // A negative value leaves the strip's own layout. The report callback is set only after this,
    // and from then on each layout change is written into rig_.modulesOpen.
    if (rig_.modulesOpen >= 0) strip_->setOpenMask(unsigned(rig_.modulesOpen));
    strip_->onLayoutChanged = [this] { rig_.modulesOpen = std::int32_t(strip_->openMask()); };
    if (standalone_) setComputerKeyboard(true);
}

void ZorvalinthEditor::refreshModulation() {
    strip_->refreshModules();
    // The routing sequence works as a change count. The connected marks are recomputed only when
    // it differs from the last value seen, not on every tick.
    if (markedRoutings_ != rig_.routingSequence()) {
        markedRoutings_ = rig_.routingSequence();
        macroPanel_->markConnectedSources(rig_.routings());
        strip_->markConnectedSources(rig_.routings());
    }
    // The MIDI rows are found through whichever module owns the Cc1 source.
    if (ModModule* midi = strip_->moduleForSource(Src::Cc1))
        midiRows_.refresh(*midi, rig_, activity_);
    // Keys are heard only with the focus inside the window; without it none can be released.
    if (!focusedFrame() && keyboard_.anyHeld()) keyboard_.releaseAll();
}

// ---- token drags ----

void ZorvalinthEditor::beginSourceDrag(Src source, kit::Point tokenCentre, kit::Point pointer) {
    if (!isSource(source)) return;
    dragSource_ = source;
    dragOrigin_ = tokenCentre;
    // The ghost and line are placed before they are made visible, so they never show at a stale
    // place.
    hoverSourceDrag(pointer);
    dragLine_->setVisible(true);
    dragDot_->setVisible(true);
}

void ZorvalinthEditor::hoverSourceDrag(kit::Point pointer) {
    if (!isSource(dragSource_)) return;
    // The ghost's frame spans its glow; the token drawn in it is 12 units, centred on the pointer.
    const float size = MacroDot::kGlowDiameter * uiScale();
    dragDot_->setBounds(pointer.x - size / 2, pointer.y - size / 2, size, size);
    dragLine_->setEnds(dragOrigin_, pointer);

    const auto source = std::uint8_t(dragSource_);
    Knob* knob = knobUnder(pointer);
    // A knob that cannot take this source counts as no knob, so the search falls through to the
    // strip's module targets.
    if (knob && !(knob->isModulatable() && rig_.canRoute(source, knob->modulationTarget())))
        knob = nullptr;
    // Highlights change only when the knob under the pointer changes, and the old knob's highlight
    // is cleared first.
    if (knob != highlightedKnob_) {
        if (highlightedKnob_) highlightedKnob_->setDropHighlight(false);
        if (knob) knob->setDropHighlight(true);
        highlightedKnob_ = knob;
    }

    ModModule* module = nullptr;
    unsigned target = 0;
    if (!knob) {
        module = strip_->dropTargetAt(pointer, target);
        // The comma operator resets both module and target together when the rig refuses the
        // route.
        if (!module || !rig_.canRoute(source, target)) module = nullptr, target = 0;
    }
    // Nothing is redrawn while the pointer stays over the same target. Within the same module,
    // setDropHighlight simply moves to the new target without clearing first.
    if (module == highlightedModule_ && target == highlightedTarget_) return;
    if (highlightedModule_ && highlightedModule_ != module) highlightedModule_->setDropHighlight(0);
    highlightedModule_ = module;
    highlightedTarget_ = target;
    if (module) module->setDropHighlight(target);
}

void ZorvalinthEditor::dropSource(Src source, kit::Point pointer) {
    // The ghost and highlights go first, even for a drop that is then refused.
    endSourceDrag();
    if (!isSource(source)) return;
    // The popup opens whenever the routing exists after the add. Dropping a token onto a target it
    // already drives therefore opens that routing's popup without adding a second one.
    const auto route = [this, source](unsigned target, kit::Point at, unsigned knobParam) {
        // A new routing is a change of the saved state the host should know of.
        if (rig_.addRouting(std::uint8_t(source), target) && rig_.onStateEdited)
            rig_.onStateEdited();
        if (hasRouting(rig_, source, target) && modPopupForParameter)
            modPopupForParameter(target, at, knobParam);
    };
    if (Knob* knob = knobUnder(pointer)) {
        // A knob without a target swallows the drop; the drop is not passed on to the strip
        // beneath it.
        if (!knob->isModulatable() || knob->modulationTarget() == 0) return;
        const kit::Point origin = knob->positionInWindow();
        // The popup is anchored at the knob's centre, using half its width on both axes.
        route(knob->modulationTarget(),
              {origin.x + knob->width() / 2, origin.y + knob->width() / 2}, knob->paramId());
        return;
    }
    unsigned target = 0;
    // A strip target has no knob parameter, so 0 is passed and the popup is anchored at the
    // pointer.
    if (strip_->dropTargetAt(pointer, target)) route(target, pointer, 0);
}

// Each step only hides or clears something, so this can run when no drag is under way.
void ZorvalinthEditor::endSourceDrag() {
    dragSource_ = Src{};
    dragDot_->setVisible(false);
    dragLine_->setVisible(false);
    if (highlightedKnob_) highlightedKnob_->setDropHighlight(false);
    highlightedKnob_ = nullptr;
    if (highlightedModule_) highlightedModule_->setDropHighlight(0);
    highlightedModule_ = nullptr;
    highlightedTarget_ = 0;
}

// The lookup runs in order: the strip, then the current page, then up the parents of the frame
// under the point.
Knob* ZorvalinthEditor::knobUnder(kit::Point windowPoint) {
    if (Knob* knob = strip_->knobAt(windowPoint)) return knob;
    if (Knob* knob = pages_[std::size_t(currentPage_)]->knobAt(windowPoint)) return knob;
    // Knobs of pages and panels that keep no look-up of their own.
    for (kit::Frame* frame = frameAt(windowPoint); frame; frame = frame->parent())
        if (auto* knob = dynamic_cast<Knob*>(frame)) return knob;
    return nullptr;
}

// A drag whose release will not arrive (focus lost, window hidden) ends here, and the pointer
// the token hid comes back.
void ZorvalinthEditor::cancelTokenDrags(kit::Frame& frame) {
    // The walk is depth-first over the whole frame tree, so every MacroDot cancels its own drag.
    // The editor's own drag ends once, at the root, after all its children.
    if (auto* token = dynamic_cast<MacroDot*>(&frame)) token->cancelDrag();
    for (kit::Frame* child : frame.children())
        cancelTokenDrags(*child);
    if (&frame == this && isSource(dragSource_)) endSourceDrag();
}

// ---- computer keyboard ----

void ZorvalinthEditor::setComputerKeyboard(bool on) {
    // Off the standalone host, or when already in the requested state, nothing changes.
    if (!standalone_ || on == keyboardEnabled_) return;
    keyboardEnabled_ = on;
    // Turning on asks for focus, because keys are heard only with it. Turning off releases held
    // keys so no note is left sounding.
    if (on)
        requestKeyboardFocus();
    else
        keyboard_.releaseAll();
}

bool ZorvalinthEditor::keyPress(const kit::KeyEvent& event) {
    // When disabled this returns false, so the event is not claimed.
    return keyboardEnabled_ && keyboard_.keyPress(event);
}

bool ZorvalinthEditor::keyRelease(const kit::KeyEvent& event) {
    return keyboardEnabled_ && keyboard_.keyRelease(event);
}

// Only the loss of focus matters here: held keys, token drags and a resize drag would otherwise
// wait for releases that never arrive.
void ZorvalinthEditor::focusChanged(bool hasFocus, bool) {
    if (hasFocus) return;
    keyboard_.releaseAll();
    cancelTokenDrags(*this);
    if (grip_) grip_->endDrag();
}

// Hiding ends the same three things that losing focus does.
void ZorvalinthEditor::visibilityChanged() {
    if (isVisible()) return;
    keyboard_.releaseAll();
    cancelTokenDrags(*this);
    if (grip_) grip_->endDrag();
}

void ZorvalinthEditor::showMomentaryMessage(const std::string& name, const std::string& value) {
    // While a control is held it keeps the display. The message is dropped, not kept for later.
    if (touchedId_ != 0) return;
    touchedCountdown_ = kMessageTicks;
    topBar_->showTouched(name, value);
}

} // namespace zorvalinth
