/*
 * Parses the breeding tool's tab-separated tables and writes the manifest back. readRecipe takes
 * the lines readLines returns, splits each on tabs, and reads a line whose first field ends in
 * ".ovpreset" as a child and any other as a folder. A child must lie in a folder named on an
 * earlier line, so line order matters. The helpers parse strictly, and joinSeeds, joinTags and
 * manifestText write the forms the readers take back.
 */
#include "tools/presetbreed/BreedRecipe.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <fstream>
#include <system_error>

namespace zvbreed {
namespace {

// Every field, the empty ones at the end included (a child line may end in empty notes).
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
        out.push_back(text.substr(start, at - start));
    out.push_back(text.substr(start));
    return out;
}

std::string trimmed(const std::string& text) {
    // Only spaces are trimmed, not tabs: " warm pad " becomes "warm pad".
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

template <typename T> bool parseNumber(const std::string& text, T& value) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // The whole field must be consumed, so "5x", " 5" and the empty string fail, as does "-1" for
    // an unsigned type.
    return ec == std::errc() && ptr == end;
}

bool isPresetPath(const std::string& text) {
    const std::string extension = ".ovpreset";
    // Strictly longer than the extension, so ".ovpreset" alone is not a preset path; the match is
    // case-sensitive.
    return text.size() > extension.size() &&
           text.compare(text.size() - extension.size(), extension.size(), extension) == 0;
}

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    // "Pads/Warm.ovpreset" gives "Pads"; a path with no slash gives an empty folder, which no
    // folder line can name because parseFolder refuses an empty first field.
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool parseFolder(const std::vector<std::string>& f, BreedFolder& folder) {
    // The author may be empty; the count must be positive.
    if (f.size() != 4 || f[0].empty() || !parseNumber(f[1], folder.count) || folder.count <= 0 ||
        !parseNumber(f[3], folder.seed))
        return false;
    folder.folder = f[0];
    folder.author = f[2];
    return true;
}

bool parseEdits(const std::string& text, std::vector<ParameterEdit>& edits) {
    for (const std::string& item : split(text, ' ')) {
        // Doubled spaces leave empty items, which are skipped: "12=0.5  7=1" gives two edits.
        if (item.empty()) continue;
        const auto equals = item.find('=');
        ParameterEdit edit;
        if (equals == std::string::npos || !parseNumber(item.substr(0, equals), edit.id) ||
            !parseNumber(item.substr(equals + 1), edit.value) || !std::isfinite(edit.value))
            return false;
        edits.push_back(edit);
    }
    return true;
}

bool parseChild(const std::vector<std::string>& f, BredChild& child) {
    if ((f.size() != 5 && f.size() != 6) || (f.size() == 6 && !parseEdits(f[5], child.edits)) ||
        !isPresetPath(f[0]) || !isPresetPath(f[1]) || f[0] == f[1])
        return false;
    for (const std::string& s : split(f[2], '+')) {
        std::uint64_t seed = 0;
        if (!parseNumber(s, seed)) return false;
        child.seeds.push_back(seed);
    }
    if (child.seeds.empty()) return false;
    // Tags are trimmed and empty ones dropped: "warm, , pad" gives "warm" and "pad".
    for (const std::string& tag : split(f[3], ','))
        if (!trimmed(tag).empty()) child.tags.push_back(trimmed(tag));
    child.path = f[0];
    child.parent = f[1];
    child.notes = f[4];
    return true;
}

// The lines of a text file. False with `error` naming the file and the system's reason when it
// cannot be opened or read (a folder opens, and fails on its first read).
bool readLines(const std::filesystem::path& path, std::vector<std::string>& lines,
               std::string& error) {
    std::ifstream in(path);
    for (std::string line; in && std::getline(in, line);)
        lines.push_back(std::move(line));
    // Reaching the end of the file sets failbit but not badbit, so a file read to its end counts
    // as read.
    if (in.is_open() && !in.bad()) return true;
    error = "cannot read " + path.string() + ": " + std::generic_category().message(errno);
    return false;
}

std::string lineAt(const std::filesystem::path& path, size_t index) {
    // Line numbers are one-based: index 0 gives "path:1: ".
    return path.string() + ":" + std::to_string(index + 1) + ": ";
}

} // namespace

bool readRecipe(const std::filesystem::path& path, Recipe& out, std::string& error) {
    std::vector<std::string> lines;
    if (!readLines(path, lines, error)) return false;
    for (size_t index = 0; index < lines.size(); ++index) {
        const std::string& line = lines[index];
        // A comment needs '#' as its very first character.
        if (line.empty() || line[0] == '#') continue;
        const auto f = split(line, '\t');
        const auto where = lineAt(path, index);
        if (!f.empty() && isPresetPath(f[0])) {
            BredChild child;
            if (!parseChild(f, child)) {
                error = where +
                        "expected child, parent, seeds, tags, notes and edits separated by tabs";
                return false;
            }
            bool named = false;
            // Compared only with the folders read so far, so a folder line must come before its
            // children.
            for (const BreedFolder& folder : out.folders)
                named = named || folder.folder == folderOf(child.path);
            if (!named) {
                error = where + "the child lies in a folder no line above names";
                return false;
            }
            out.children.push_back(std::move(child));
            continue;
        }
        BreedFolder folder;
        if (!parseFolder(f, folder)) {
            error = where + "expected folder, count, author and seed separated by tabs";
            return false;
        }
        out.folders.push_back(folder);
    }
    return true;
}

std::vector<std::string> tabFields(const std::string& line) {
    return split(line, '\t');
}

std::string joinSeeds(const std::vector<std::uint64_t>& seeds) {
    std::string out;
    for (std::uint64_t s : seeds) {
        // Seeds {1, 22} give "1+22", which parseChild splits back on '+'.
        out += (out.empty() ? "" : "+");
        out += std::to_string(s);
    }
    return out;
}

std::string joinTags(const std::vector<std::string>& tags) {
    std::string out;
    for (const std::string& t : tags) {
        out += (out.empty() ? "" : ", ");
        out += t;
    }
    return out;
}

bool readManifest(const std::filesystem::path& path, std::vector<BredEntry>& out,
                  std::string& error) {
    std::error_code ec;
    // A missing file leaves `out` as it was and succeeds; when existence cannot be checked,
    // reading the file reports the reason.
    if (!std::filesystem::exists(path, ec) && !ec) return true;
    std::vector<std::string> lines;
    if (!readLines(path, lines, error)) return false;
    for (size_t index = 0; index < lines.size(); ++index) {
        const std::string& line = lines[index];
        if (line.empty() || line[0] == '#') continue;
        const auto f = split(line, '\t');
        if (f.size() != 4 || !isPresetPath(f[0])) {
            error =
                lineAt(path, index) + "expected path, parent, seeds and focus separated by tabs";
            return false;
        }
        // Only the field count and the path are checked; parent, seeds and focus are kept as
        // written.
        out.push_back({f[0], f[1], f[2], f[3]});
    }
    return true;
}

std::string manifestText(const std::vector<BredEntry>& entries) {
    // The heading starts with '#', so readManifest skips it when this text is read back.
    std::string text = "# Presets bred by zv-presetbreed: path, parent, seeds, focus category of "
                       "each generation.\n";
    for (const BredEntry& e : entries)
        text += e.path + '\t' + e.parent + '\t' + e.seeds + '\t' + e.focus + '\n';
    return text;
}

} // namespace zvbreed
