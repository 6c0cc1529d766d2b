// The dual phaser's block: two sweep generators in the first column, phasor A in the second and
// phasor B in the last two, with section headers and sweep lights.
#pragma once

#include "panels/FxBlock.h"

#include <array>
#include <memory>
#include <vector>

namespace zorvalinth {

class DotGroup;
class FxInlineRadio;
class FxPowerToggle;

class SwirlaneBlock : public FxBlock {
public:
    static constexpr float kOpenWidth = 222;

    SwirlaneBlock(ParameterRig& rig, int effectIndex);
    ~SwirlaneBlock() override;

    // The sweep light's colour for a sweep position (clamped to 0..1).
    [[nodiscard]] static std::uint32_t sweepColor(float position) noexcept;

    // 0 phasor A, 1 phasor B.
    [[nodiscard]] FxPowerToggle& powerToggle(int p) const {
        return *powerToggles_.at(std::size_t(p));
    }
    [[nodiscard]] FxInlineRadio& directionRadio() const { return *directionRadio_; }
    // 0 generator 1 shape, 1 generator 2 shape, 2 phasor B input, 3 phasor B sweep source.
    [[nodiscard]] DotGroup& dotGroup(int g) const { return *dotGroups_.at(std::size_t(g)); }
    [[nodiscard]] float shownSweep(int k) const { return shownSweep_.at(std::size_t(k)); }

    void refresh() override;
    void setMeterSource(const MeterSource* source) override { meterSource_ = source; }
    [[nodiscard]] Knob* knobAt(kit::Point windowPoint) const override;
    void layoutControls() override;
    void draw(kit::Canvas& canvas) override;

private:
    [[nodiscard]] std::unique_ptr<FxInlineRadio> makeRadio(unsigned paramId);
    void drawSections(kit::Canvas& canvas) const;
    void drawCaptions(kit::Canvas& canvas) const;

    std::vector<std::unique_ptr<Knob>> knobs_;
    std::array<std::unique_ptr<DotGroup>, 4> dotGroups_;
    std::array<std::unique_ptr<FxPowerToggle>, 2> powerToggles_;
    std::array<std::unique_ptr<FxInlineRadio>, 2> stageRadios_;
    std::unique_ptr<FxInlineRadio> directionRadio_;
    const MeterSource* meterSource_ = nullptr;
    std::array<float, 2> shownSweep_{-1, -1};
};

} // namespace zorvalinth
