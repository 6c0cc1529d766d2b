// A grid of LED dots showing a fading curve: the synthesizer page's filter response and sub
// waveform displays. A frame of its own, so a changed curve repaints only its own rectangle.
#pragma once

#include "controls/ScaledFrame.h"

#include <cstdint>
#include <vector>

namespace zorvalinth {

// Draws the brightness grid its owner keeps (column-major, row 0 at the top, 0..1); an empty
// or wrongly sized grid shows every dot dark. Main thread only.
class LedDotDisplay : public ScaledFrame {
public:
    static constexpr float kPitch = 5.65f;
    static constexpr float kDiameter = 2.1f;
    static constexpr std::uint32_t kDark = 0xff3d382e;

    // `firstDot`: the centre of dot (0, 0) in the frame's own unscaled units.
    LedDotDisplay(std::string name, const std::vector<float>& leds, int columns, int rows,
                  kit::Point firstDot, std::uint32_t litColour, bool snapToPixels);

    void draw(kit::Canvas& canvas) override;

private:
    const std::vector<float>& leds_;
    int columns_;
    int rows_;
    kit::Point firstDot_;
    std::uint32_t litColour_;
    bool snap_;
};

} // namespace zorvalinth
