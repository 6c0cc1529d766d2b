#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace ovinstaller {

// What the installer asks of a destination folder before it writes anything anywhere, so that
// a job it cannot finish stops before its first change. Paths are the user's choice: links in
// them are followed.

// Whether the running user can create files in `folder`, or, when it is missing, make it: the
// folder itself, or the nearest folder above it that exists, is probed (DestinationTree::
// probeWrite). Empty when so; else "Could not write to <folder>: <reason>", or "Could not
// create <first missing folder>: <reason>" when the folder does not exist yet.
[[nodiscard]] std::string writeProblem(const std::filesystem::path& folder);

// How long names may be below a folder: each component (bytes, from its file system, or from
// the nearest folder above it that exists) and a whole relative name (what PATH_MAX leaves
// after the folder's own path and a separator).
struct NameLimits {
    std::size_t longestComponent = 0;
    std::size_t longestName = 0;

    // Whether the '/'-separated relative name `name` fits.
    [[nodiscard]] bool fits(std::string_view name) const;
};

[[nodiscard]] NameLimits nameLimitsAt(const std::filesystem::path& folder);

// The limits that hold in both places.
[[nodiscard]] NameLimits tighter(const NameLimits& a, const NameLimits& b);

} // namespace ovinstaller
