// The multiband compressor's block: nine knobs and the three band meters.
#pragma once

#include "panels/FxBlock.h"

#include <array>
#include <memory>
#include <vector>

namespace zorvalinth {

// The meters of the three bands in a frame of their own, so their updates repaint only it.
class PressaMeters : public ScaledFrame {
public:
    static constexpr float kWidth = 150;
    static constexpr float kHeight = 45;
    static constexpr float kSegments = 44;
    static constexpr float kRangeDb = 24;

    PressaMeters();

    // Gain change per band in dB: low, mid, high.
    void setGains(const std::array<float, 3>& gains);
    // Lit segments for a gain: positive counts right of the centre (upward gain), negative
    // left of it (downward gain); at most 22 either way.
    [[nodiscard]] static int litSegments(float gainDb) noexcept;

    void draw(kit::Canvas& canvas) override;

private:
    std::array<float, 3> gains_{};
};

class PressaBlock : public FxBlock {
public:
    static constexpr float kOpenWidth = 168;

    PressaBlock(ParameterRig& rig, int effectIndex);
    ~PressaBlock() override;

    void refresh() override;
    void setMeterSource(const MeterSource* source) override { meterSource_ = source; }
    [[nodiscard]] Knob* knobAt(kit::Point windowPoint) const override;
    void layoutControls() override;
    void draw(kit::Canvas& canvas) override;

    [[nodiscard]] const std::array<float, 3>& shownGains() const noexcept { return shownGain_; }
    [[nodiscard]] const PressaMeters& meters() const noexcept { return *meters_; }

private:
    std::vector<std::unique_ptr<Knob>> knobs_; // grid order; null where the rig lacks one
    std::unique_ptr<PressaMeters> meters_;
    const MeterSource* meterSource_ = nullptr;
    std::array<float, 3> shownGain_{};
};

} // namespace zorvalinth
