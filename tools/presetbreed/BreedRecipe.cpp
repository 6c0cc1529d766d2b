#include "tools/presetbreed/BreedRecipe.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace zvbreed {
namespace {

std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, '\t'))
        out.push_back(field);
    return out;
}

template <typename T> bool parseNumber(const std::string& text, T& value) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

} // namespace

bool readRecipe(const std::filesystem::path& path, std::vector<BreedFolder>& out,
                std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path.string();
        return false;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty() || line[0] == '#') continue;
        const auto f = fields(line);
        BreedFolder folder;
        if (f.size() != 4 || f[0].empty() || !parseNumber(f[1], folder.count) ||
            folder.count <= 0 || !parseNumber(f[3], folder.seed)) {
            error = path.string() + ":" + std::to_string(number) +
                    ": expected folder, count, author and seed separated by tabs";
            return false;
        }
        folder.folder = f[0];
        folder.author = f[2];
        out.push_back(folder);
    }
    return true;
}

std::vector<BredEntry> readManifest(const std::filesystem::path& path) {
    std::vector<BredEntry> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const auto f = fields(line);
        BredEntry e;
        if (f.size() == 4 && parseNumber(f[2], e.attempt) && parseNumber(f[3], e.focus)) {
            e.path = f[0];
            e.parent = f[1];
            out.push_back(e);
        }
    }
    return out;
}

std::string manifestText(const std::vector<BredEntry>& entries) {
    std::string text = "# Presets bred by zv-presetbreed: path, parent, attempt, focus category.\n";
    for (const BredEntry& e : entries)
        text += e.path + '\t' + e.parent + '\t' + std::to_string(e.attempt) + '\t' +
                std::to_string(e.focus) + '\n';
    return text;
}

} // namespace zvbreed
