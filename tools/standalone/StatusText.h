#pragma once

#include <string>
#include <string_view>

namespace zvstandalone {

// The texts of the settings page's status line, which the plug-in shows as they are in a box of
// kStatusWidth units of its small text (Regular, 12 units). Device names are shortened, with an
// ellipsis, so that each text fits whatever the names.

inline constexpr float kStatusWidth = 300.0f;

// At least the width `text` takes in the status line's font: each character's class bound.
[[nodiscard]] float widthBound(std::string_view text);
// The bound of one character (a code point); see StatusText.cpp for the classes.
[[nodiscard]] float widthBound(char32_t c);

// A device that stopped while playing, which is tried again.
[[nodiscard]] std::string stoppedText(const std::string& device);
// A remembered device that is missing, and the one playing instead: No "X"; playing "Y".
[[nodiscard]] std::string missingText(const std::string& missing, const std::string& playing);
// A remembered MIDI input that is missing: No MIDI input "X".
[[nodiscard]] std::string missingMidiText(const std::string& input);
// A device's name in quotes, shortened to fit `width`.
[[nodiscard]] std::string quotedDevice(const std::string& name, float width = 160.0f);
// Any other text, shortened to fit the status line.
[[nodiscard]] std::string fitStatus(const std::string& text);

} // namespace zvstandalone
