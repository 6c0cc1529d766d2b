#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace ovclap {

// Text helpers of the preset files and their metadata, shared with the library and the browser.

// Preset files and metadata larger than this are never read: a preset is a few kilobytes, so
// anything this big is not one and would only stall the main thread.
inline constexpr std::size_t kMaxPresetFileBytes = 16u << 20;

// " & < > become entities; every other byte, the apostrophe included, is copied.
[[nodiscard]] std::string escapeXml(std::string_view text);
// &quot; &apos; &lt; &gt; &amp;, each replaced over the whole text in that order, so "&amp;lt;"
// becomes "&lt;" and no further. Numeric references are kept.
[[nodiscard]] std::string unescapeXml(std::string_view text);
// The text between the first `start` marker and the first `end` marker after it; empty when
// either is missing.
[[nodiscard]] std::string textBetween(std::string_view text, std::string_view start,
                                      std::string_view end);
// The bytes of a regular file (links followed); empty when it cannot be read, is no regular
// file or holds more than kMaxPresetFileBytes.
[[nodiscard]] std::string readWholeFile(const std::filesystem::path& path);

} // namespace ovclap
