#include "presets/PresetText.h"

#include "presets/Globals.h"
#include "presets/TextScan.h"

#include <fstream>

namespace ovclap {

// The settings file escapes by the same rule; one implementation serves both.
std::string escapeXml(std::string_view text) {
    return escapeXmlValue(text);
}

std::string unescapeXml(std::string_view text) {
    return unescapeXmlValue(text);
}

std::string textBetween(std::string_view text, std::string_view start, std::string_view end) {
    return std::string(viewBetween(text, start, end));
}

std::string readWholeFile(const std::filesystem::path& path) {
    // Only regular files: opening a FIFO that another program left in the library would block
    // the main thread, and a device never ends.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return {};
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    // Read in chunks up to one byte past the limit instead of trusting a size query: a file
    // that grows meanwhile reports a stale one.
    std::string bytes;
    char chunk[64 * 1024];
    while (in && bytes.size() <= kMaxPresetFileBytes) {
        in.read(chunk, sizeof chunk);
        bytes.append(chunk, static_cast<size_t>(in.gcount()));
    }
    if (in.bad() || bytes.size() > kMaxPresetFileBytes) return {};
    return bytes;
}

} // namespace ovclap
