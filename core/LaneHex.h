#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zorvalinth {

// The gesture lane codec of preset files: four lower-case hex digits per point, 0000..fffe for
// 0..1 in steps of 1/65534, ffff for an empty (NaN) point.

// Points outside 0..1 are clamped; NaN is written as ffff.
[[nodiscard]] std::string encodeLaneHex(const std::vector<float>& points);
// A trailing group of fewer than four digits is ignored; one group that is not four hex digits
// discards the whole lane.
[[nodiscard]] std::vector<float> decodeLaneHex(std::string_view data);

} // namespace zorvalinth
