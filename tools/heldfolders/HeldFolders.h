#pragma once

#include <filesystem>
#include <string_view>

namespace zvtools {

// Removes from `folder` (not below it) the folders whose names `isRunFolder` takes for a run's own
// that belong to this user and that no live run holds: a run holds its folder by an exclusive
// flock on it while it lives, so one that nobody holds was left by a run that was killed. A link
// is never taken for one. Returns how many were removed.
int removeUnheldFolders(const std::filesystem::path& folder,
                        bool (*isRunFolder)(std::string_view name));

} // namespace zvtools
