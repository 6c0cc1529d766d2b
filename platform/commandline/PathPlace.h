#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace ovcli {

// Where a path leads, judged as the kernel resolves it rather than by its spelling, so that two
// paths of a command line that name one file or folder are told apart from two that do not,
// however each is spelled: through symbolic links (the `..` after one leaves its target's
// folder), hard links and bind mounts (one file, one device and inode), and through folders not
// there yet, which a writer makes before it walks on (`new/../x` is `x`, as once `new` is made).
struct PathPlace {
    // The deepest folder of the path that exists, every link resolved.
    std::filesystem::path folder;
    // What lies under it: empty when `folder` is the place itself, the file's name when the
    // place is a file there, or the names not there yet.
    std::filesystem::path rest;
    // Whether the place exists: a folder (rest empty) or a file in `folder`.
    bool exists = false;
    unsigned long long device = 0, inode = 0; // of the place when it exists, else of `folder`
    // Why the path leads nowhere: links in a loop, or a name under a file.
    std::error_code error;
};

[[nodiscard]] PathPlace placeOf(const std::filesystem::path& path);

// How one place stands to another: `Same` the same file or folder (or the same name not there
// yet in the same folder), `Inside` within the other, a folder, at any depth.
enum class Relation { Apart, Same, Inside };
[[nodiscard]] Relation relation(const PathPlace& place, const PathPlace& folder);

// What is wrong with `path` as a folder, in words: "PATH is a file, not a folder", "PATH is a
// link to TARGET, which does not exist" (a folder is never made where such a link leads: the link
// more likely outlived its folder, a drive unmounted or a folder moved, than awaits one), "PATH
// does not exist" (when `mustExist`), or the system's reason; empty when it is a folder, or
// missing and not `mustExist`.
[[nodiscard]] std::string folderProblem(const std::filesystem::path& path, bool mustExist);

// What is wrong with `path` as a file to read, in words: "PATH is a folder, not a file", "PATH is
// not a regular file" (a FIFO or a device, which a reader would wait on or read without end),
// "PATH is a link to TARGET, which does not exist", "PATH does not exist" (when `mustExist`) or
// "PATH cannot be read: " and the system's reason; empty when it can be read, or is missing and
// not `mustExist`.
[[nodiscard]] std::string fileProblem(const std::filesystem::path& path, bool mustExist);

// Where a file or folder given as `path` is written: `path` itself, or, where the path runs
// through a folder not there yet and back out of it (`new/../x`), the place it leads to, which
// the system would not find (`x`, as `new` is never made).
[[nodiscard]] std::filesystem::path writtenPath(const std::filesystem::path& path,
                                                const PathPlace& place);

} // namespace ovcli
