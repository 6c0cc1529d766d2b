#pragma once

namespace ovinstaller {

// What this installer carries: the product's name, which names every installed item, and the
// version it installs, which the version probe compares against.
inline constexpr char kProductName[] = "Zorvalinth";
inline constexpr char kProductVersion[] = "1.0.0";

} // namespace ovinstaller
