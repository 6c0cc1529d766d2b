// Pre-rasterised masks of small discs, rings and soft dots; internal to the kit.
#pragma once

#include <cairo/cairo.h>

namespace kit::detail {

/// Largest diameter, in device pixels, served from masks; bigger shapes are drawn as paths.
inline constexpr float kMaxMaskedDiameter = 128.0f;

/// A radial shape in device pixels: a disc of `diameter`, hollowed to a ring when
/// `innerDiameter` > 0, its rim fading over `fade` pixels when `fade` > 1.
struct DiscShape {
    float diameter;
    float innerDiameter;
    float fade;
};

/// Paints the shape with the context's current source and operator, centred at the device
/// point (centreX, centreY); the context's matrix is ignored. Masks are kept per size and
/// quarter-pixel position, so knob rings of LEDs cost a mask lookup per dot. Main thread only.
void paintDisc(cairo_t* cr, const DiscShape& shape, double centreX, double centreY);

} // namespace kit::detail
