#pragma once

#include "core/ParameterDescriptor.h"

#include <cstdint>

namespace zorvalinth {
class ParameterRig;
}

namespace zorvalinth::genetics {

// Read-only questions breeding asks the rig (through Context::rig) about one parameter. A null
// rig answers like a rig without the id.

// Null when the rig has no such id.
[[nodiscard]] const ParameterDescriptor* descriptorOf(const ParameterRig* rig, uint32_t id);
// The descriptor's clamp of x; x unchanged for an unknown id.
[[nodiscard]] double clampFor(const ParameterRig* rig, uint32_t id, double x);
// Position 0..1 along the parameter's taper; 0 for an unknown id.
[[nodiscard]] double normalizedOf(const ParameterRig* rig, uint32_t id, double x);
// Value at position n (whole when stepped, clamped); 0 for an unknown id.
[[nodiscard]] double valueAt(const ParameterRig* rig, uint32_t id, double n);

} // namespace zorvalinth::genetics
