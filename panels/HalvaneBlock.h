// The reverb's block: the algorithm button, three knobs and four three-way dot groups.
#pragma once

#include "panels/FxBlock.h"

#include <array>
#include <memory>
#include <vector>

namespace zorvalinth {

class DotGroup;
class PillButton;

class HalvaneBlock : public FxBlock {
public:
    static constexpr float kOpenWidth = 168;

    HalvaneBlock(ParameterRig& rig, int effectIndex);
    ~HalvaneBlock() override;

    [[nodiscard]] PillButton& algorithmButton() const { return *algorithmButton_; }
    // 0 Diffuse, 1 Rolloff, 2 Low, 3 High.
    [[nodiscard]] DotGroup& dotGroup(int g) const { return *dotGroups_.at(std::size_t(g)); }

    void refresh() override;
    [[nodiscard]] Knob* knobAt(kit::Point windowPoint) const override;
    void layoutControls() override;
    void draw(kit::Canvas& canvas) override;

private:
    std::unique_ptr<PillButton> algorithmButton_;
    std::vector<std::unique_ptr<Knob>> knobs_;
    std::array<std::unique_ptr<DotGroup>, 4> dotGroups_;
    int algorithmShown_ = -1;
};

} // namespace zorvalinth
