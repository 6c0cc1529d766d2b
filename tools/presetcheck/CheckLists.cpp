/*
 * Reads the tab-separated lists kept beside a preset tree, and finds the library top their paths
 * are named from. readLines opens a list, drops a trailing carriage return, skips empty and '#'
 * lines, splits each line on tabs and passes the fields to a callback. The first line a callback
 * refuses ends the read, its reason prefixed with the file and line number. readTailLimits and
 * readExpectedFailures are such callbacks, and TailLimits::limitFor looks up a preset's limit by
 * walking its path upward.
 */
#include "tools/presetcheck/CheckLists.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace zvcheck {
namespace {

std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    size_t start = 0;
    // A line with no tab gives one field; "a\t\tb" gives "a", "", "b".
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        out.push_back(line.substr(start, tab - start));
    out.push_back(line.substr(start));
    return out;
}

// Calls `take` with the fields of every line that is not a comment or empty; stops with the
// error `take` gives, naming the file and line.
template <typename Take> bool readLines(const std::string& path, std::string& error, Take take) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::string why;
        if (!take(fields(line), why)) {
            error = path + ":" + std::to_string(number) + ": " + why;
            return false;
        }
    }
    return true;
}

} // namespace

std::filesystem::path libraryTop(const std::filesystem::path& tree) {
    std::error_code ec;
    const std::filesystem::path at = std::filesystem::weakly_canonical(tree, ec);
    // If the path cannot be resolved, the tree is returned as given.
    if (ec) return tree;
    for (std::filesystem::path p = at;; p = p.parent_path()) {
        if (std::filesystem::is_directory(p / "Factory", ec)) return p;
        // The filesystem root is reached with no "Factory" folder, so the resolved tree is
        // returned.
        if (!p.has_relative_path()) return at;
    }
}

double TailLimits::limitFor(const std::string& preset, double fallback) const {
    // "Factory/Pads/Glass" tries itself, then "Factory/Pads", then "Factory", then `fallback`.
    for (std::string path = preset;;) {
        const auto it = byPath.find(path);
        if (it != byPath.end()) return it->second;
        const size_t slash = path.rfind('/');
        if (slash == std::string::npos) return fallback;
        path.resize(slash);
    }
}

bool readTailLimits(const std::string& path, double longest, TailLimits& limits,
                    std::string& error) {
    return readLines(path, error, [&](const std::vector<std::string>& f, std::string& why) {
        char* end = nullptr;
        const double seconds = f.size() == 2 ? std::strtod(f[1].c_str(), &end) : NAN;
        // `end` rejects an empty or non-numeric limit, `*end` trailing text such as "5s", and the
        // negated range also rejects NaN.
        if (f.size() != 2 || f[0].empty() || end == f[1].c_str() || *end != '\0' ||
            !(seconds >= 0.0 && seconds <= longest)) {
            why = "expected a path, a tab and a limit of 0 to " + std::to_string(int(longest)) +
                  " seconds";
            return false;
        }
        // A later line for the same path overwrites an earlier one.
        limits.byPath[f[0]] = seconds;
        return true;
    });
}

bool readExpectedFailures(const std::string& path, ExpectedFailures& expected, std::string& error) {
    return readLines(path, error, [&](const std::vector<std::string>& f, std::string& why) {
        if (f.size() < 2 || f[0].empty() || f[1].empty()) {
            why = "expected a preset, a tab and a check";
            return false;
        }
        // Fields after the check are ignored, and repeated pairs collapse into one.
        expected.emplace(f[0], f[1]);
        return true;
    });
}

} // namespace zvcheck
