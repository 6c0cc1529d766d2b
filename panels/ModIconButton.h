// A module button of the macro panel: the icon of a kind of modulator module.
#pragma once

#include "controls/ScaledFrame.h"
#include "panels/ModModule.h"

#include <functional>

namespace zorvalinth {

// Acts on the press. Main thread only.
class ModIconButton : public ScaledFrame {
public:
    explicit ModIconButton(ModModule::Icon icon);

    std::function<void()> onClick;

    [[nodiscard]] ModModule::Icon icon() const noexcept { return icon_; }
    [[nodiscard]] bool isPressed() const noexcept { return pressed_; }

    void draw(kit::Canvas& canvas) override;
    // Clickable: the pointing hand while the pointer is over it.
    void mouseEnter(const kit::MouseEvent& event) override;
    void mouseExit(const kit::MouseEvent& event) override;
    void mouseDown(const kit::MouseEvent& event) override;
    void mouseUp(const kit::MouseEvent& event) override;

private:
    const ModModule::Icon icon_;
    bool pressed_ = false;
};

} // namespace zorvalinth
