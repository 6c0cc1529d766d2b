#pragma once

#include <filesystem>
#include <string_view>

namespace ovos {

// Replaces `path` with `bytes` so that readers see either the old or the new file, never a torn
// one: the bytes go to a temporary file in the same folder, are flushed, and the temporary file
// is renamed over the target. Creates the folder (and its parents) when missing. False on any
// failure, in which case the old file is untouched and no temporary file is left behind.
// It also clears the folder of temporaries that killed writes left behind.
[[nodiscard]] bool replaceFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// How old a temporary must be before it counts as left behind: no write takes this long.
inline constexpr int kStaleTemporarySeconds = 300;

// Removes from `folder` (not below it) the temporaries of replaceFileAtomically that a killed
// write left: entries named "<name>.tmp-" and six letters or digits, regular files (never links)
// last changed kStaleTemporarySeconds ago or earlier. A folder that is itself a link is left
// alone. Returns how many were removed.
int removeStaleTemporaries(const std::filesystem::path& folder);

} // namespace ovos
