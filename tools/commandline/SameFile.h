#pragma once

#include <filesystem>
#include <string>

namespace zvtools {

// What a path leads to, so that a tool can tell two paths of its command line that name one file
// (an output over an input, two outputs over each other) however they are spelled. A file that
// exists is known by its device and inode, its links followed: a symbolic or a hard link to it is
// the file itself. One not there yet is known by where a writer would make it: the folder it
// lands in, past links, and its name (a dangling link leads to its target's place).
[[nodiscard]] std::string fileIdentity(const std::filesystem::path& path);

// Where `path` is a dangling link, what is wrong with it as a folder to write into: "a link to
// TARGET, which does not exist"; else empty. A folder is never made where such a link leads: the
// link more likely outlived its folder (a drive unmounted, a folder moved) than awaits one.
[[nodiscard]] std::string danglingLinkProblem(const std::filesystem::path& path);

// Whether `a` and `b` lead to one file as fileIdentity() tells it.
[[nodiscard]] bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b);

} // namespace zvtools
