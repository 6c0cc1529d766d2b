// The four-mode modulation effect's block: a mode button, up to five knobs and a two-way switch
// that all change with the mode.
#pragma once

#include "panels/FxBlock.h"
#include "platform/ovsp/ovsp_meshtide_vocabulary.h"

#include <array>
#include <memory>

namespace zorvalinth {

class DotGroup;
class PillButton;

class MeshtideBlock : public FxBlock {
public:
    static constexpr float kOpenWidth = 168;
    static constexpr int kModes = ovsp_meshtide::kModeCount;
    static constexpr int kSlots = 5;

    // What one mode shows: a parameter per knob slot (0 = none) and its switch.
    struct ModePage {
        std::array<unsigned, kSlots> params;
        std::array<const char*, kSlots> labels;
        unsigned switchParam;
        const char* switchCaption;
    };
    [[nodiscard]] static const ModePage& modePage(int mode);

    MeshtideBlock(ParameterRig& rig, int effectIndex);
    ~MeshtideBlock() override;

    [[nodiscard]] Knob* knob(int slot) const { return knobs_.at(std::size_t(slot)).get(); }
    [[nodiscard]] DotGroup& toggle() const { return *toggle_; }
    [[nodiscard]] PillButton& modeButton() const { return *modeButton_; }
    // The mode the block shows, clamped to the modes (0 before the first refresh).
    [[nodiscard]] int shownMode() const noexcept;

    void refresh() override;
    [[nodiscard]] Knob* knobAt(kit::Point windowPoint) const override;
    void layoutControls() override;
    void draw(kit::Canvas& canvas) override;
    [[nodiscard]] HelpEntry helpAt(kit::Point point) const override;

private:
    std::unique_ptr<PillButton> modeButton_;
    std::array<std::unique_ptr<Knob>, kSlots> knobs_;
    std::unique_ptr<DotGroup> toggle_;
    int modeShown_ = -1;
    int toggleShown_ = -1;
};

} // namespace zorvalinth
