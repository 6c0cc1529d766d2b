// The row of macro controls and module buttons along the editor's lower edge.
#pragma once

#include "editor/ScaledFrame.h"

#include <functional>
#include <memory>

namespace zorvalinth {

class DotGroup;
class Knob;
class LedMeter;
class ParameterRig;
struct MeterSource;

// The performance controls every page shows: Portamento, Voice Mode, Range, Tune and Master,
// and the output meter. The macros and the module buttons arrive with the modulation strip.
// Main thread only.
class MacroPanel : public ScaledFrame {
public:
    explicit MacroPanel(ParameterRig& rig);
    ~MacroPanel() override;

    // A knob of the panel was pressed; it was released.
    std::function<void(unsigned paramId)> onParamTouch;
    std::function<void()> onParamRelease;
    // A dot of a choice group is hovered; -1 when the hover ends.
    std::function<void(unsigned paramId, int index)> onChoiceHover;

    // Per editor tick: the knobs, the meter and the two choice groups follow the rig.
    void refresh();
    // The modulation tokens and module buttons show only where the strip does.
    void setModulationVisible(bool visible);
    [[nodiscard]] bool isModulationVisible() const noexcept { return modulationVisible_; }
    // Null shows no level.
    void setMeterSource(const MeterSource* source);
    // Writes the choice `index` of a stepped parameter as one gesture and raises its change
    // counter so that every view of it follows.
    void selectChoice(unsigned paramId, int index);

    [[nodiscard]] Knob& masterKnob() const noexcept { return *masterKnob_; }
    [[nodiscard]] Knob& tuneKnob() const noexcept { return *tuneKnob_; }
    [[nodiscard]] Knob& portamentoKnob() const noexcept { return *portamentoKnob_; }
    [[nodiscard]] DotGroup& rangeGroup() const noexcept { return *rangeGroup_; }
    [[nodiscard]] DotGroup& voiceGroup() const noexcept { return *voiceGroup_; }
    [[nodiscard]] LedMeter& meter() const noexcept { return *meter_; }

    void draw(kit::Canvas& canvas) override;
    void resized() override;
    void scaleChanged() override;
    [[nodiscard]] HelpEntry helpAt(kit::Point point) const override;

private:
    std::unique_ptr<Knob> makeKnob(unsigned id, int ledMode);
    std::unique_ptr<DotGroup> makeChoiceGroup(unsigned id, int count, int orientation);
    void layout();

    ParameterRig& rig_;
    std::unique_ptr<DotGroup> rangeGroup_;
    std::unique_ptr<DotGroup> voiceGroup_;
    std::unique_ptr<Knob> portamentoKnob_;
    std::unique_ptr<Knob> tuneKnob_;
    std::unique_ptr<Knob> masterKnob_;
    std::unique_ptr<LedMeter> meter_;
    int shownRange_ = -1;
    int shownVoice_ = -1;
    bool modulationVisible_ = true;
};

} // namespace zorvalinth
