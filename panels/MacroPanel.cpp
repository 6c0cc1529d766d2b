/*
 * Assembles the macro panel: kMacroCount MacroControls, the Tune, Master and Portamento knobs, the
 * Range and Voice Mode dot groups, the output meter, and the module buttons. Every child callback
 * is forwarded to the panel's own callbacks, each looked up when it fires. refresh, run per tick,
 * updates every child and moves the dot groups to their parameters' rounded values. layout places
 * the macros from the left and the rest from the right edge leftwards, centring the module buttons
 * in the gap between them. setModulationVisible shows or hides the tokens and the buttons
 * together.
 */
#include "panels/MacroPanel.h"

#include "controls/DotGroup.h"
#include "controls/EditorFonts.h"
#include "controls/EditorTheme.h"
#include "controls/HelpTexts.h"
#include "controls/Knob.h"
#include "controls/LedMeter.h"
#include "core/ParameterIds.h"
#include "core/ParameterRig.h"
#include "panels/MacroControl.h"
#include "panels/MacroDot.h"
#include "panels/ModIconButton.h"
#include "panels/ParameterEdits.h"
#include "platform/gui/graphics/canvas.h"

#include <algorithm>
#include <cmath>

namespace zorvalinth {
namespace {

constexpr float kRowTop = 23;
constexpr float kKnobSize = 60;
constexpr float kKnobHeight = 70;
constexpr float kGap = 16.5f;
constexpr float kKnobPitch = 76.5f;
constexpr float kVoiceLabels = 42;
// The Voice Mode group's width is its dot band, a 4-unit gap and the 42-unit label column drawn by
// draw.
constexpr float kVoiceWidth = DotGroup::kBand + 4 + kVoiceLabels;
constexpr std::uint32_t kDimLabel = 0x99ffffff;
constexpr const char* kVoiceNames[] = {"Poly", "Mono", "Retrig"};
constexpr float kMacroX = 52;
constexpr float kMacroY = 19;
constexpr float kMacroPitch = 76.5f;
constexpr float kMacroWidth = 76;
constexpr float kMacroHeight = 85;
constexpr float kMacroButtonWidth = 28.6875f;
constexpr float kMacroButtonHeight = 19;
// This puts the buttons' centres at y 25: 25 - 9.5 = 15.5.
constexpr float kButtonY = 25 - kMacroButtonHeight / 2;
constexpr ModModule::Icon kButtonOrder[] = {ModModule::Keyboard, ModModule::Midi,
                                            ModModule::Envelope, ModModule::FunctionGenerator,
                                            ModModule::Lfo,      ModModule::Sequencer};
// Macro i is routing source kFirstMacroSource + i.
constexpr int kFirstMacroSource = 8;

int choiceCount(const ParameterRig& rig, unsigned id) {
    const ParameterState* state = rig.find(id);
    // A missing parameter, or one with no choices, still gives one dot.
    return state ? std::max(int(state->descriptor->choices.size()), 1) : 1;
}

} // namespace

MacroPanel::MacroPanel(ParameterRig& rig) : ScaledFrame("macro_panel"), rig_(rig) {
    buildMacros();
    tuneKnob_ = makeKnob(param::kTune, int(LedMode::Bipolar));
    masterKnob_ = makeKnob(param::kMaster, int(LedMode::Fill));
    portamentoKnob_ = makeKnob(param::kPortamento, int(LedMode::Fill));
    // Its name is wider than the knob: the panel letters it, unclipped, under the dial.
    portamentoKnob_->setLabelVisible(false);
    // Range is laid out with its length across and Voice Mode with its length down, as layout
    // sizes them.
    rangeGroup_ = makeChoiceGroup(param::kRange, choiceCount(rig, param::kRange), 1);
    voiceGroup_ = makeChoiceGroup(param::kVoiceMode, 3, 0);
    meter_ = std::make_unique<LedMeter>();
    addChild(meter_.get());
    buildModuleButtons();
}

MacroPanel::~MacroPanel() = default;

void MacroPanel::buildMacros() {
    for (int i = 0; i < kMacroCount; ++i) {
        auto macro = std::make_unique<MacroControl>(rig_, i);
        macro->onMacroDragStart = [this](int index, kit::Point at) {
            if (onMacroDragStart) onMacroDragStart(index, at);
        };
        macro->onMacroDragMove = [this](int index, kit::Point at) {
            if (onMacroDragMove) onMacroDragMove(index, at);
        };
        macro->onMacroDrop = [this](int index, kit::Point at) {
            if (onMacroDrop) onMacroDrop(index, at);
        };
        macro->onMacroDragEnd = [this] {
            if (onMacroDragEnd) onMacroDragEnd();
        };
        macro->onMacroPopup = [this](int index) {
            if (onMacroPopup) onMacroPopup(index);
        };
        macro->onParamTouch = [this](unsigned id) {
            if (onParamTouch) onParamTouch(id);
        };
        macro->onParamRelease = [this] {
            if (onParamRelease) onParamRelease();
        };
        addChild(macro.get());
        macros_[std::size_t(i)] = std::move(macro);
    }
}

void MacroPanel::buildModuleButtons() {
    for (const ModModule::Icon icon : kButtonOrder) {
        auto button = std::make_unique<ModIconButton>(icon);
        button->onClick = [this, icon] {
            if (onModuleButton) onModuleButton(icon);
        };
        // The buttons start with the current modulationVisible_ flag, the same one
        // setModulationVisible later applies.
        addChild(button.get(), modulationVisible_);
        moduleButtons_.push_back(std::move(button));
    }
}

std::unique_ptr<Knob> MacroPanel::makeKnob(unsigned id, int ledMode) {
    auto knob = std::make_unique<Knob>(rig_, id);
    knob->setLedMode(LedMode(ledMode));
    knob->onParamTouch = [this](unsigned paramId) {
        if (onParamTouch) onParamTouch(paramId);
    };
    knob->onParamRelease = [this] {
        if (onParamRelease) onParamRelease();
    };
    addChild(knob.get());
    return knob;
}

std::unique_ptr<DotGroup> MacroPanel::makeChoiceGroup(unsigned id, int count, int orientation) {
    auto group = std::make_unique<DotGroup>(count, orientation);
    group->help = parameterHelp(id);
    // A selection writes the parameter as one gesture; the group's own selection follows the
    // parameter back through refresh.
    group->onSelect = [this, id](int index) { selectChoice(id, index); };
    group->onHover = [this, id](int index) {
        if (onChoiceHover) onChoiceHover(id, index);
    };
    addChild(group.get());
    return group;
}

void MacroPanel::refresh() {
    for (const auto& macro : macros_)
        macro->refresh();
    masterKnob_->refresh();
    tuneKnob_->refresh();
    portamentoKnob_->refresh();
    meter_->refresh();
    const auto follow = [this](unsigned id, DotGroup& group, int& shown) {
        const ParameterState* state = rig_.find(id);
        // A missing parameter leaves the group as it is.
        if (!state) return;
        const int value = int(std::lround(state->plain()));
        // The cached value keeps the panel from repainting while the choice stays the same.
        if (value == shown) return;
        shown = value;
        group.setSelected(value);
        redraw(); // the Voice Mode labels follow the selection
    };
    follow(param::kRange, *rangeGroup_, shownRange_);
    follow(param::kVoiceMode, *voiceGroup_, shownVoice_);
}

void MacroPanel::setModulationVisible(bool visible) {
    // An unchanged flag returns early.
    if (visible == modulationVisible_) return;
    modulationVisible_ = visible;
    for (const auto& macro : macros_)
        macro->setTokenVisible(visible);
    for (const auto& button : moduleButtons_)
        button->setVisible(visible);
    redraw();
}

void MacroPanel::markConnectedSources(const std::vector<ModRouting>& routings) {
    for (int i = 0; i < kMacroCount; ++i) {
        // Any one routing from a macro's source marks it connected; further routings change
        // nothing.
        const auto source = std::uint8_t(kFirstMacroSource + i);
        macros_[std::size_t(i)]->setConnected(
            std::any_of(routings.begin(), routings.end(),
                        [source](const ModRouting& r) { return r.source == source; }));
    }
}

kit::Point MacroPanel::tokenCentre(int macroIndex) const {
    // An index out of range gives a default point.
    if (macroIndex < 0 || macroIndex >= kMacroCount) return {};
    return macros_[std::size_t(macroIndex)]->tokenCentre();
}

void MacroPanel::setMeterSource(const MeterSource* source) {
    meter_->source = source;
}

void MacroPanel::selectChoice(unsigned paramId, int index) {
    // The write is a single gesture.
    setChoiceInOneGesture(rig_, paramId, index);
}

void MacroPanel::resized() {
    layout();
}

void MacroPanel::scaleChanged() {
    layout();
}

// Placed right to left in unscaled units: the meter 60 units in from the right, Master 14 left of
// it, Tune 76.5 further left, then Range, Voice Mode and Portamento, each kGap apart. The groups
// and the meter are centred on the 60-unit dial row at kRowTop.
void MacroPanel::layout() {
    const float s = scale();
    const float w = width() / s;
    for (int i = 0; i < kMacroCount; ++i)
        macros_[std::size_t(i)]->setBounds((kMacroX + kMacroPitch * float(i)) * s, kMacroY * s,
                                           kMacroWidth * s, kMacroHeight * s);
    const float meterX = w - 60 - LedMeter::naturalWidth();
    meter_->setBounds(meterX * s, (kRowTop + (60 - LedMeter::naturalHeight()) / 2) * s,
                      LedMeter::naturalWidth() * s, LedMeter::naturalHeight() * s);
    const float masterX = meterX - 14 - kKnobSize;
    masterKnob_->setBounds(masterX * s, kRowTop * s, kKnobSize * s, kKnobHeight * s);
    const float tuneX = masterX - kKnobPitch;
    tuneKnob_->setBounds(tuneX * s, kRowTop * s, kKnobSize * s, kKnobHeight * s);
    const float rangeWidth = DotGroup::naturalLength(rangeGroup_->count(), 16);
    const float rangeX = tuneX - kGap - rangeWidth;
    rangeGroup_->setBounds(rangeX * s, (kRowTop + (60 - DotGroup::kBand) / 2) * s, rangeWidth * s,
                           DotGroup::kBand * s);
    const float voiceHeight = DotGroup::naturalLength(3, 16);
    const float voiceX = rangeX - kGap - kVoiceWidth;
    voiceGroup_->setBounds(voiceX * s, (kRowTop + (60 - voiceHeight) / 2) * s, kVoiceWidth * s,
                           voiceHeight * s);
    const float portamentoX = voiceX - kGap - kKnobSize;
    portamentoKnob_->setBounds(portamentoX * s, kRowTop * s, kKnobSize * s, kKnobHeight * s);

    // The module buttons sit side by side, centred between the last macro and Portamento.
    const float macrosEnd = kMacroX + kMacroPitch * float(kMacroCount - 1) + kMacroWidth;
    // With six buttons the row is 6 x 28.6875 = 172.125 units, and the leftover gap is split
    // evenly on both sides.
    const float row = kMacroButtonWidth * float(moduleButtons_.size());
    float x = macrosEnd + (portamentoX - macrosEnd - row) / 2;
    for (const auto& button : moduleButtons_) {
        button->setBounds(x * s, kButtonY * s, kMacroButtonWidth * s, kMacroButtonHeight * s);
        x += kMacroButtonWidth;
    }
}

void MacroPanel::draw(kit::Canvas& canvas) {
    const float s = scale();
    canvas.setColor(kit::Color(theme::kTopBarLine));
    // A top line one scaled unit high.
    canvas.fillRect(0, 0, width(), s);

    const kit::Font font = makeFont(ovclap::FontWeight::Regular, 12 * s, dpiScale());
    const kit::Bounds range = rangeGroup_->bounds();
    canvas.setColor(kit::Color(theme::kTextBright));
    // The Range caption sits under its group, 4 units below it.
    canvas.text("Range", font, kit::Justification::Center, range.x, range.y + range.height + 4 * s,
                range.width, 19.2f * s);

    const kit::Bounds portamento = portamentoKnob_->bounds();
    // The name is one gap wider than the knob and centred under the dial, so a long name spills
    // into the gaps rather than being clipped.
    const float nameWidth = portamento.width + kGap;
    canvas.text(rig_.displayName(param::kPortamento), font, kit::Justification::Center,
                portamento.x + (portamento.width - nameWidth) / 2,
                portamento.y + (kKnobSize - 5) * s, nameWidth, 15 * s);

    const kit::Bounds voice = voiceGroup_->bounds();
    // Each voice label takes a third of the group's height, right-aligned in the label column; the
    // selected one is bright.
    const float row = voice.height / 3;
    for (int k = 0; k < 3; ++k) {
        canvas.setColor(kit::Color(k == voiceGroup_->selected() ? theme::kTextBright : kDimLabel));
        canvas.text(kVoiceNames[k], font, kit::Justification::Left,
                    voice.x + voice.width - kVoiceLabels * s, voice.y + float(k) * row,
                    kVoiceLabels * s, row);
    }
}

HelpEntry MacroPanel::helpAt(kit::Point point) const {
    // Only the meter has help here; elsewhere an empty entry is returned.
    if (meter_->bounds().contains(point))
        return {"Output Meters",
                "The peak level of the left and right channels leaving Zorvalinth, after the "
                "effects."};
    return {};
}

} // namespace zorvalinth
