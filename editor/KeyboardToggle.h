// The top bar's switch for playing the instrument from the computer keyboard.
#pragma once

#include "controls/ScaledFrame.h"
#include "controls/Transition.h"
#include "platform/gui/ui/svg_frame.h"

#include <functional>

namespace zorvalinth {

// Draws nothing itself: it tints its keyboard glyph amber while on, else between the idle and
// the hover grey with its 80 ms hover fade. Main thread only.
class KeyboardToggle : public ScaledFrame {
public:
    KeyboardToggle();
    ~KeyboardToggle() override;

    // Called after a press with the new state.
    std::function<void(bool on)> onToggle;

    // No callback.
    void setOn(bool on);
    [[nodiscard]] bool isOn() const noexcept { return on_; }
    [[nodiscard]] kit::SvgFrame& glyph() noexcept { return glyph_; }

    void draw(kit::Canvas& canvas) override;
    void resized() override;
    void mouseEnter(const kit::MouseEvent& event) override;
    void mouseExit(const kit::MouseEvent& event) override;
    void mouseDown(const kit::MouseEvent& event) override;

private:
    kit::SvgFrame glyph_;
    bool on_ = false;
    float appliedHover_ = -1; // the first draw always tints
    bool appliedOn_ = false;
    Transition hover_{80};
};

} // namespace zorvalinth
