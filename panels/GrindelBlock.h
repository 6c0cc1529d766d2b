// The distortion's block: the algorithm button and three knobs whose meaning follows the
// algorithm, then In and Out.
#pragma once

#include "panels/FxBlock.h"
#include "platform/ovsp/ovsp_grindel_vocabulary.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace zorvalinth {

class PillButton;

class GrindelBlock : public FxBlock {
public:
    static constexpr float kOpenWidth = 141.5f;

    GrindelBlock(ParameterRig& rig, int effectIndex);
    ~GrindelBlock() override;

    [[nodiscard]] PillButton& algorithmButton() const { return *algorithmButton_; }
    // The label drawn beside algorithm knob k.
    [[nodiscard]] const std::string& algorithmLabel(int k) const {
        return algorithmLabels_.at(std::size_t(k));
    }

    void refresh() override;
    [[nodiscard]] Knob* knobAt(kit::Point windowPoint) const override;
    void layoutControls() override;
    void draw(kit::Canvas& canvas) override;

private:
    std::unique_ptr<PillButton> algorithmButton_;
    std::vector<std::unique_ptr<Knob>> knobs_; // the three algorithm knobs, In, Out
    std::array<std::string, ovsp_grindel::kKnobCount> algorithmLabels_;
    int algorithmShown_ = -1;
};

} // namespace zorvalinth
