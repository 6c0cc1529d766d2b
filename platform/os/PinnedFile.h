#pragma once

#include <filesystem>
#include <string>

namespace ovos {

// Why `path` (links not followed) cannot be replaced or removed, nor a folder's files, for an
// attribute of the file system it carries: immutable (chattr +i: nothing changes, goes or, in a
// folder, comes) or append-only (chattr +a: a folder takes new files, but none there is renamed,
// replaced or removed; a file is only added to). Its path, the attribute and how to clear it;
// empty when it carries neither, or where the file system keeps no such attributes. Root's own
// writes are stopped by them too, and a write stopped part-way could undo nothing, so a run that
// replaces or removes files asks this of each file and folder before it starts.
[[nodiscard]] std::string pinnedProblem(const std::filesystem::path& path);

} // namespace ovos
