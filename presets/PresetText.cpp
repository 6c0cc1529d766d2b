#include "presets/PresetText.h"

#include "platform/os/BoundedRead.h"
#include "presets/Globals.h"
#include "presets/TextScan.h"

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
    return ovos::readRegularFile(path, kMaxPresetFileBytes).bytes;
}

} // namespace ovclap
