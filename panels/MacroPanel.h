// The row of macro controls and module buttons along the editor's lower edge.
#pragma once

#include "controls/ScaledFrame.h"
#include "core/ModRouting.h"
#include "panels/ModModule.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace zorvalinth {

class DotGroup;
class Knob;
class LedMeter;
class MacroControl;
class ModIconButton;
class ParameterRig;
struct MeterSource;

// The performance controls every page shows: the four macros (knob, name, source token), the
// six module buttons that open the strip's modules, Portamento, Voice Mode, Range, Tune and
// Master, and the output meter. The tokens and module buttons show only with the strip.
// Main thread only.
class MacroPanel : public ScaledFrame {
public:
    static constexpr int kMacroCount = 4;

    explicit MacroPanel(ParameterRig& rig);
    ~MacroPanel() override;

    // A macro token's drag (window positions) and click; macro i is source 8 + i.
    std::function<void(int macroIndex, kit::Point)> onMacroDragStart;
    std::function<void(int macroIndex, kit::Point)> onMacroDragMove;
    std::function<void(int macroIndex, kit::Point)> onMacroDrop;
    std::function<void()> onMacroDragEnd;
    std::function<void(int macroIndex)> onMacroPopup;

    // A knob of the panel was pressed; it was released.
    std::function<void(unsigned paramId)> onParamTouch;
    std::function<void()> onParamRelease;
    // A dot of a choice group is hovered; -1 when the hover ends.
    std::function<void(unsigned paramId, int index)> onChoiceHover;
    // A module button was pressed.
    std::function<void(ModModule::Icon)> onModuleButton;

    // Per editor tick: the knobs, the meter and the two choice groups follow the rig.
    void refresh();
    // The modulation tokens and module buttons show only where the strip does.
    void setModulationVisible(bool visible);
    // A macro's token is lit while some routing has its source.
    void markConnectedSources(const std::vector<ModRouting>& routings);
    // Window centre of a macro's token; (0, 0) outside 0..3.
    [[nodiscard]] kit::Point tokenCentre(int macroIndex) const;
    [[nodiscard]] bool isModulationVisible() const noexcept { return modulationVisible_; }
    // Null shows no level.
    void setMeterSource(const MeterSource* source);
    // Writes the choice `index` of a stepped parameter as one gesture and raises its change
    // counter so that every view of it follows.
    void selectChoice(unsigned paramId, int index);

    [[nodiscard]] MacroControl& macro(int index) const { return *macros_.at(std::size_t(index)); }
    [[nodiscard]] ModIconButton& moduleButton(int position) const {
        return *moduleButtons_.at(std::size_t(position));
    }
    [[nodiscard]] std::size_t moduleButtonCount() const noexcept { return moduleButtons_.size(); }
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
    void buildMacros();
    void buildModuleButtons();
    void layout();

    ParameterRig& rig_;
    std::array<std::unique_ptr<MacroControl>, kMacroCount> macros_;
    std::vector<std::unique_ptr<ModIconButton>> moduleButtons_;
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
