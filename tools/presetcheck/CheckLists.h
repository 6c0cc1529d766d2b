#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>

namespace zvcheck {

// Where the presets of a tree are named from: the top of the library (the nearest folder holding
// "Factory") when the tree lies in one, else the tree itself. A subfolder is thereby checked as
// the whole library checks it, under the same names, categories and lists.
[[nodiscard]] std::filesystem::path libraryTop(const std::filesystem::path& tree);

// Tab-separated lists the check reads beside a preset tree. Lines starting with '#' and empty
// lines are skipped; paths are relative to the library's top (see libraryTop), with '/' between
// folders.
//
// Tail limits: "PATH<TAB>SECONDS", the time a preset (a file) or every preset under a folder may
// take to fall silent after its last note, for sounds meant to ring long.
// Expected failures: "PRESET<TAB>CHECK[<TAB>anything]", a check a preset is known to fail; the
// lines of the check's own report have that form.

struct TailLimits {
    std::map<std::string, double> byPath;

    // The limit of a preset: its own line, else the nearest folder's above it, else `fallback`.
    [[nodiscard]] double limitFor(const std::string& preset, double fallback) const;
};

// False with `error` naming the line when a line does not parse or states a limit that is not
// a number from 0 up to `longest` seconds.
bool readTailLimits(const std::string& path, double longest, TailLimits& limits,
                    std::string& error);

using ExpectedFailures = std::set<std::pair<std::string, std::string>>; // preset, check

// False with `error` naming the line when a line has no check.
bool readExpectedFailures(const std::string& path, ExpectedFailures& expected, std::string& error);

} // namespace zvcheck
