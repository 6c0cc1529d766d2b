// The product whose presets and settings this layer keeps.
#pragma once

namespace zorvalinth {

inline constexpr const char* kPresetProduct = "Zorvalinth";
inline constexpr const char* kPresetExtension = ".ovpreset";

} // namespace zorvalinth
