// The arithmetic and the dotted strokes behind the synthesizer page's displays: the filter's
// magnitude response, the fading LED-dot grids and the dotted FM routing lines. Main thread.
#pragma once

#include "platform/gui/graphics/geometry.h"

#include <cstdint>
#include <span>
#include <vector>

namespace kit {
class Canvas;
}

namespace zorvalinth {

// |H(j f / cutoff)| of the analogue prototype of voice filter `filterType` (the choice index of
// "Filter Type": 1 SVF LP .. 11 K35 HP; any other type passes, 1), as ovsp_morla_magnitude gives
// it. `resonance` is 0..1. Infinite at an exact pole, NaN where numerator and denominator both
// vanish.
[[nodiscard]] double filterMagnitude(int filterType, double frequency, double cutoff,
                                     double resonance);

// Grids are column-major (column i at rows*i), row 0 at the top, brightness 0..1; a grid of the
// wrong size is first resized and cleared. A dot on the curve is 1, others fade by `decay` and
// drop to 0 below 1/255. True when any dot changed. `settled`, when given, is set to whether
// every dot is now 1 on the curve and 0 elsewhere: further calls with the same curve change
// nothing.
bool decayLedColumns(std::vector<float>& leds, int columns, int rows, float decay,
                     const int* litRow, bool* settled = nullptr);
// As decayLedColumns, lighting rows firstRow[i]..lastRow[i] of each column.
bool decayLedSpans(std::vector<float>& leds, int columns, int rows, float decay,
                   const int* firstRow, const int* lastRow, bool* settled = nullptr);

// Per ARGB channel from + (to - from) t, rounded.
[[nodiscard]] std::uint32_t lerpColor(std::uint32_t from, std::uint32_t to, float t);

// The polyline with each inner corner replaced by a quadratic of radius up to `radius` (never
// more than half either leg), sampled at eighths.
[[nodiscard]] std::vector<kit::Point> roundCorners(std::span<const kit::Point> points,
                                                   float radius);
// Dots of `dotDiameter` every `spacing` along the rounded polyline, the first on its start.
void drawDottedPath(kit::Canvas& canvas, std::span<const kit::Point> points, float cornerRadius,
                    float spacing, float dotDiameter);

} // namespace zorvalinth
