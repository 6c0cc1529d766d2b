#pragma once

#include "platform/clap/abi.h"

#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zvtools {

// How every tool reads its command line. A value takes the whole text or nothing; a mistake ends
// the program with status 2 and a line saying what was wrong, above the tool's usage.

// Ends the program, status 2: `why` and then the usage on standard error.
[[noreturn]] void refuseCommandLine(std::string_view why, std::string_view usageText);

// Answers --help: the usage on standard output, status 0.
[[noreturn]] void answerHelp(std::string_view usageText);

// The value of the option argv[i], the argument after it, moving `i` onto it. When there is none
// the program ends with a line naming the option above `usageText` (refuseCommandLine). An
// empty one ends the program too (refuseEmpty): a shell
// passes an unset variable as an empty argument, and a tool that read it as the option left out
// would do what was not asked (render into its default file in the current folder, open a window
// instead of saving a picture).
[[nodiscard]] const char* optionValue(int argc, char** argv, int& i, std::string_view usageText);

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

// The values a number option takes: from `least` (or, with `aboveLeast`, above it) to `most`,
// whole numbers only when `whole`.
struct NumberRange {
    double least = 0.0;
    double most = 0.0;
    bool whole = false;
    bool aboveLeast = false;
};

// The number `text` gives for `option` when it is a decimal number within `range`; otherwise the
// program ends with a line naming the option, the text and the range ("bad value for --jobs: abc
// (a whole number from 1 to 64)") above `usageText`. A value outside the range is refused, never
// brought into it.
[[nodiscard]] double numberIn(std::string_view option, std::string_view text,
                              const NumberRange& range, std::string_view usageText);

// A parameter value as --param takes it, "ID=TEXT": the id in decimal digits within clap_id's
// range, and the display text after the first '='.
[[nodiscard]] std::optional<std::pair<clap_id, std::string>> parameterValue(std::string_view text);

// The options a command line gave, in their order, so that one the run asked for does nothing
// with is refused instead of passed over.
class GivenOptions {
public:
    void add(std::string_view option) { given_.emplace_back(option); }
    [[nodiscard]] bool has(std::string_view option) const;
    // The first option given that is one of `options`; empty when none is.
    [[nodiscard]] std::string firstOf(std::initializer_list<std::string_view> options) const;

private:
    std::vector<std::string> given_;
};

} // namespace zvtools
