#pragma once

#include "core/TuningMap.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace zorvalinth {

// Tuning files and texts above this size are refused, in bytes.
inline constexpr std::uintmax_t kMaxTuningFileBytes = 1048576;

// What reading a tuning file gives. A result that is not ok carries the identity map and no name.
struct TuningLoadResult {
    bool ok = false;
    std::string error; // empty on success; shown to the user as it is
    std::string name;  // UTF-8, at most 256 bytes
    TuningMap map;
};

// Reads an AnaMark tuning file (.tun). Only regular files are opened, so a path from settings or
// a state chunk cannot make the plug-in read a device or block on a pipe. Main thread.
[[nodiscard]] TuningLoadResult loadTuningFile(const std::filesystem::path& path);

// Turns the text of a tuning file into a key map, reading numbers the same way under every user
// locale; `fallbackName` (UTF-8) names a tuning whose text gives no name.
[[nodiscard]] TuningLoadResult parseTuningText(std::string_view text,
                                               std::string_view fallbackName);

} // namespace zorvalinth
