#pragma once

#include "platform/clap/abi.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace zvhost {

// Option values as the tools read them. Each takes the whole text or nothing.

// The value of the option argv[i], the argument after it, moving `i` onto it. Null, with `why`
// naming the option, when there is none. An empty one ends the program (refuseEmpty): a shell
// passes an unset variable as an empty argument, and a tool that read it as the option left out
// would do what was not asked (render into its default file in the current folder, open a window
// instead of saving a picture).
[[nodiscard]] const char* optionValue(int argc, char** argv, int& i, std::string& why);

// Ends the program, status 2, with one line naming what an empty value was given for: an option,
// or a positional argument as the usage names it ("TREE"). The usage text would only bury the
// mistake, which lies in the value.
[[noreturn]] void refuseEmpty(std::string_view name);

// Refuses the first empty one of the positional `arguments`, each named by its place in `names`.
void refuseEmptyArguments(std::span<const std::string> arguments,
                          std::span<const char* const> names);

// A finite decimal number ("48000", "2.5", "1e-3", "-1"): no hexadecimal, "inf" or "nan", no
// blanks or characters around it. Independent of the C locale.
[[nodiscard]] std::optional<double> decimalNumber(std::string_view text);

// A parameter value as --param takes it, "ID=TEXT": the id in decimal digits within clap_id's
// range, and the display text after the first '='.
[[nodiscard]] std::optional<std::pair<clap_id, std::string>> parameterValue(std::string_view text);

} // namespace zvhost
