#pragma once

#include <filesystem>
#include <string_view>

namespace ovos {

// Replaces `path` with `bytes` so that readers see either the old or the new file, never a torn
// one: the bytes go to a temporary file in the same folder, are flushed, and the temporary file
// is renamed over the target. Creates the folder (and its parents) when missing. False on any
// failure, in which case the old file is untouched and no temporary file is left behind.
[[nodiscard]] bool replaceFileAtomically(const std::filesystem::path& path, std::string_view bytes);

} // namespace ovos
