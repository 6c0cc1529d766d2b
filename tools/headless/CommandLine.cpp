/*
 * Parses option values for the headless host. A missing value comes back as null with the reason
 * in `why` for the caller to report, while an empty value ends the program at once. Numbers must
 * be finite decimals, and "ID=TEXT" splits at the first '='.
 */
#include "tools/headless/CommandLine.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace zvhost {

const char* optionValue(int argc, char** argv, int& i, std::string& why) {
    const std::string_view option = argv[i];
    // No exit here: i stays on the option, and the caller reports `why` as it chooses.
    if (i + 1 >= argc) {
        why = "missing value for " + std::string(option);
        return nullptr;
    }
    // An empty value is refused even though the option was given: "--out ''" ends the run.
    if (*argv[i + 1] == '\0') refuseEmpty(option);
    // Pre-increment leaves i on the value, so the caller's loop step goes past it.
    return argv[++i];
}

void refuseEmpty(std::string_view name) {
    std::fprintf(stderr, "empty value for %.*s\n", static_cast<int>(name.size()), name.data());
    std::exit(2);
}

void refuseEmptyArguments(std::span<const std::string> arguments,
                          std::span<const char* const> names) {
    // Arguments beyond the names are not checked.
    for (std::size_t k = 0; k < arguments.size() && k < names.size(); ++k)
        if (arguments[k].empty()) refuseEmpty(names[k]);
}

std::optional<double> decimalNumber(std::string_view text) {
    const char* end = text.data() + text.size();
    double value = 0.0;
    const auto [stop, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
    // Refuses trailing text ("2.5x"), "inf" and "nan" (which from_chars accepts), and out-of-range
    // input such as "1e999".
    if (ec != std::errc{} || stop != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<std::pair<clap_id, std::string>> parameterValue(std::string_view text) {
    const std::size_t eq = text.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    clap_id id = 0;
    const char* idEnd = text.data() + eq;
    // from_chars takes no sign for an unsigned type: "-1" is refused, not wrapped around.
    const auto [stop, ec] = std::from_chars(text.data(), idEnd, id);
    // Refuses "7x=on", an empty id in "=on", and ids past clap_id's range.
    if (ec != std::errc{} || stop != idEnd) return std::nullopt;
    // The text keeps any later '=': "3=a=b" gives 3 and "a=b".
    return std::pair{id, std::string(text.substr(eq + 1))};
}

} // namespace zvhost
