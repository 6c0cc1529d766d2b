/*
 * Paints a grid of round LED dots from a brightness vector held by reference, so the owner changes
 * the values and asks for a redraw. Dot (i, j) is centred kPitch units apart from firstDot,
 * everything times the current scale. Its colour blends from kDark toward the lit colour by its
 * level.
 */
#include "panels/LedDotDisplay.h"

#include "panels/SynthDisplays.h"
#include "platform/gui/graphics/canvas.h"

#include <cmath>

namespace zorvalinth {

LedDotDisplay::LedDotDisplay(std::string name, const std::vector<float>& leds, int columns,
                             int rows, kit::Point firstDot, std::uint32_t litColour,
                             bool snapToPixels)
    : ScaledFrame(std::move(name)), leds_(leds), columns_(columns), rows_(rows),
      firstDot_(firstDot), litColour_(litColour), snap_(snapToPixels) {
    // Display only: the dots take no mouse events.
    setIgnoresMouseEvents(true, false);
}

void LedDotDisplay::draw(kit::Canvas& canvas) {
    const float s = scale();
    const float r = kDiameter / 2 * s;
    // Only a vector of exactly columns x rows values is read; any other size leaves every dot
    // dark.
    const bool filled = leds_.size() == std::size_t(columns_) * std::size_t(rows_);
    // Snapping works in the owner's pixels, where the frame need not start on a whole one.
    const kit::Point origin{bounds().x, bounds().y};
    for (int i = 0; i < columns_; ++i)
        for (int j = 0; j < rows_; ++j) {
            const float x = (firstDot_.x + kPitch * float(i)) * s;
            const float y = (firstDot_.y + kPitch * float(j)) * s;
            float left = x - r, top = y - r;
            if (snap_) {
                // The centre is snapped to a whole owner pixel before the left edge is rounded.
                // For example, at scale 1 with origin.x 10.3, x 8.65 and r 1.05: round(18.95) =
                // 19, round(17.95) = 18, so left is 7.7 instead of 7.6.
                left = std::round(std::round(origin.x + x) - r) - origin.x;
                top = std::round(origin.y + y - r) - origin.y;
            }
            // Column-major: column i starts at i * rows_.
            const float level = filled ? leds_[std::size_t(i * rows_ + j)] : 0.0f;
            canvas.setColor(kit::Color(level > 0 ? lerpColor(kDark, litColour_, level) : kDark));
            canvas.circle(left, top, 2 * r);
        }
}

} // namespace zorvalinth
