// The module of one of the two LFOs: seven knobs, the tempo-sync and retrigger switches, and a
// live picture of one cycle of the waveform drawn with the engine's own shape formula.
#pragma once

#include "core/ModulatorShapes.h"
#include "panels/ModModule.h"
#include "panels/ModulePicture.h"

#include <array>
#include <memory>

namespace zorvalinth {

class Knob;
class ParameterRig;
struct ParameterState;

// The first knob follows Sync between Rate and Division by rebinding. Main thread only.
class LfoModule : public ModModule {
public:
    static constexpr float kOpenWidth = 276;
    static constexpr int kKnobCount = 7; // Rate or Div, Shape, Skew, Warp, Delay, Phase, Level
    enum Offset {
        RateOffset = 0,
        SyncOffset = 1,
        DivisionOffset = 2,
        ShapeOffset = 3,
        SkewOffset = 4,
        WarpOffset = 5,
        PhaseOffset = 6,
        RetriggerOffset = 7,
        LevelOffset = 8,
        DelayOffset = 9
    };

    LfoModule(ParameterRig& rig, int lfoIndex, dsp::ModSource source);
    ~LfoModule() override;

    [[nodiscard]] unsigned paramId(int offset) const;
    // Switch 0 Sync, 1 Retrigger: the drawn square and the larger hit zone.
    [[nodiscard]] kit::Bounds switchBounds(int j) const;
    [[nodiscard]] int zoneAt(kit::Point p) const;
    [[nodiscard]] kit::Bounds waveBounds() const;
    [[nodiscard]] Knob* knob(int i) const { return knobs_[size_t(i)].get(); }
    // The picture's shape record, from the modulated settings at the last draw or refresh.
    [[nodiscard]] const dsp::LfoShape& shape() const noexcept { return shape_; }
    [[nodiscard]] float phase() const noexcept { return phase_; }

    void refresh() override;
    [[nodiscard]] Knob* knobAt(kit::Point windowPoint) const override;
    [[nodiscard]] HelpEntry helpAt(kit::Point point) const override;

    void draw(kit::Canvas& canvas) override;
    void resized() override;
    void mouseDown(const kit::MouseEvent& event) override;
    void mouseMove(const kit::MouseEvent& event) override;
    void mouseExit(const kit::MouseEvent& event) override;

private:
    [[nodiscard]] ParameterState* state(int offset) const;
    void readShape();
    void setHoverZone(int zone);
    void paintWave(kit::Canvas& canvas);

    ParameterRig& rig_;
    const int lfoIndex_;
    std::array<std::unique_ptr<Knob>, kKnobCount> knobs_;
    dsp::LfoShape shape_;
    float phase_ = 0;
    int hoverZone_ = -1;
    int shownSync_ = -1;
    int shownRetrigger_ = -1;
    std::array<double, 4> shownValues_;
    // The waveform, repainted alone when only the shape moves.
    ModulePicture wave_{"lfo_wave", [this](kit::Canvas& c) { paintWave(c); }};
};

} // namespace zorvalinth
