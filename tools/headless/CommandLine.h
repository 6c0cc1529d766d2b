#pragma once

#include "platform/clap/abi.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace zvhost {

// Option values as zv-host and zv-standalone read them. Each takes the whole text or nothing.

// A finite decimal number ("48000", "2.5", "1e-3", "-1"): no hexadecimal, "inf" or "nan", no
// blanks or characters around it. Independent of the C locale.
[[nodiscard]] std::optional<double> decimalNumber(std::string_view text);

// A parameter value as --param takes it, "ID=TEXT": the id in decimal digits within clap_id's
// range, and the display text after the first '='.
[[nodiscard]] std::optional<std::pair<clap_id, std::string>> parameterValue(std::string_view text);

} // namespace zvhost
