#pragma once

#include "core/TuningMap.h"

#include <string>
#include <string_view>

namespace zorvalinth {

// Text helpers of the tuning-file loader.

// A copy that ends in a line break: the first one the text uses (CR or LF), or LF.
[[nodiscard]] std::string ensureFinalNewline(std::string_view text);
// The text unchanged when it is valid UTF-8, else read as Latin-1 and converted.
[[nodiscard]] std::string toUtf8Lenient(std::string_view text);
// UTF-8 without control characters, cut to kMaxTuningNameBytes on a character boundary and
// without leading or trailing spaces.
[[nodiscard]] std::string stripControlChars(std::string_view text);
// "Line N: ..." with N counted from 0 becomes "Line N+1: ..."; anything else is unchanged.
[[nodiscard]] std::string rewriteLineError(std::string_view text);

} // namespace zorvalinth
