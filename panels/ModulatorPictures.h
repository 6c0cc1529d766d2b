// The curves the LFO and function-generator modules draw, computed with the engine's own shape
// functions so that a picture shows what plays. Pure.
#pragma once

#include "core/ModulatorShapes.h"
#include "platform/gui/graphics/geometry.h"

#include <array>

namespace zorvalinth {

// One LFO cycle starting at `phase` (0..1): 97 outputs 0..1 for the positions k / 96. A
// position of 1 or more wraps once, so phase 1 ends the cycle at position 1 itself.
inline constexpr int kLfoPictureSamples = 97;
[[nodiscard]] std::array<float, kLfoPictureSamples> lfoPicture(const dsp::LfoShape& shape,
                                                               float phase);

// The function generator's rise and fall, as 127 points in a unit square (x 0..1 left to right,
// y 0 top .. 1 bottom): the rise takes the share rise / (rise + fall) of the width (half when
// the sum is not positive) and the fall mirrors it. `response` is -100..100.
inline constexpr int kFunctionPicturePoints = 127;
[[nodiscard]] std::array<kit::Point, kFunctionPicturePoints>
functionPicture(double rise, double fall, double response);

// The function generator's response curve y(x) for response -100..100 (0: straight).
[[nodiscard]] float responseCurve(double response, float x);

} // namespace zorvalinth
