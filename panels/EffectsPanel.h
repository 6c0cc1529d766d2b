// The Effects page: the rack of six effect blocks in the chain's order.
#pragma once

#include "controls/Panel.h"

#include <functional>
#include <memory>

namespace zorvalinth {

class FxRack;
class ParameterRig;

// Builds the rack and the six blocks, writes every order a drag produces into the rig and
// follows the rig's order on each editor tick. Draws nothing of its own. Main thread only.
class EffectsPanel : public Panel {
public:
    static constexpr float kRackHeight = 384;

    explicit EffectsPanel(ParameterRig& rig);
    ~EffectsPanel() override;

    std::function<void()> onLayoutChanged;
    std::function<void(unsigned paramId, kit::Point)> onParamPopup;
    std::function<void(unsigned paramId)> onParamTouch;
    std::function<void()> onParamRelease;
    std::function<void(unsigned paramId, kit::Point)> onChoiceMenu;

    // Per editor tick while the page shows: the blocks' refresh, then the rig's order.
    void syncOrder();
    [[nodiscard]] FxRack& rack() const noexcept { return *rack_; }
    [[nodiscard]] Knob* knobAt(kit::Point windowPoint) const override;

    void resized() override;
    void scaleChanged() override;

private:
    ParameterRig& rig_;
    std::unique_ptr<FxRack> rack_;
};

} // namespace zorvalinth
