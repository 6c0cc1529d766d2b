// The delay's block: nine knobs (the first two show times or tempo divisions) and the sync and
// loop icon switches.
#pragma once

#include "panels/FxBlock.h"

#include <memory>
#include <vector>

namespace zorvalinth {

class MurklineBlock : public FxBlock {
public:
    static constexpr float kOpenWidth = 168;
    static constexpr float kIcon = 22;
    static constexpr float kIconHit = 26;

    MurklineBlock(ParameterRig& rig, int effectIndex);
    ~MurklineBlock() override;

    // Icon i (0 sync, 1 loop) in units; empty when the body is.
    [[nodiscard]] kit::Bounds iconBounds(int i) const;
    // The icon whose 26-unit hit square holds a point in units, or -1.
    [[nodiscard]] int iconAt(kit::Point units) const;
    [[nodiscard]] Knob* knob(int slot) const { return knobs_.at(std::size_t(slot)).get(); }

    void refresh() override;
    [[nodiscard]] Knob* knobAt(kit::Point windowPoint) const override;
    void layoutControls() override;
    void draw(kit::Canvas& canvas) override;
    void mouseExit(const kit::MouseEvent& event) override;
    void mouseDown(const kit::MouseEvent& event) override;
    void mouseMove(const kit::MouseEvent& event) override;
    [[nodiscard]] HelpEntry helpAt(kit::Point point) const override;

private:
    void drawIcons(kit::Canvas& canvas) const;
    void drawModBracket(kit::Canvas& canvas) const;

    std::vector<std::unique_ptr<Knob>> knobs_;
    Knob* leftTimeKnob_ = nullptr;
    Knob* rightTimeKnob_ = nullptr;
    int hoveredIcon_ = -1;
    int syncShown_ = -1;
    int loopShown_ = -1;
};

} // namespace zorvalinth
