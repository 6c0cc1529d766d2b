/*
 * Reads a tool's command line strictly: a value is taken only when all of its text parses, and any
 * mistake ends the program with status 2 through refuseCommandLine or refuseEmpty rather than
 * returning an error. optionValue takes the argument after an option and moves the caller's index
 * onto it. numberIn checks decimalNumber's result against a NumberRange. parameterValue splits
 * "ID=TEXT". GivenOptions keeps the options in the order they were given, so a tool can name the
 * first one it cannot use.
 */
#include "tools/commandline/CommandLine.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace zvtools {

void refuseCommandLine(std::string_view why, std::string_view usageText) {
    // %.*s takes each view's length, so neither view needs a terminating NUL; the usage follows on
    // the next line with nothing added after it.
    std::fprintf(stderr, "%.*s\n%.*s", static_cast<int>(why.size()), why.data(),
                 static_cast<int>(usageText.size()), usageText.data());
    std::exit(2);
}

void answerHelp(std::string_view usageText) {
    std::fwrite(usageText.data(), 1, usageText.size(), stdout);
    std::exit(0);
}

const char* optionValue(int argc, char** argv, int& i, std::string_view usageText) {
    const std::string_view option = argv[i];
    // Checked before argv[i + 1] is read: for "--jobs" as the last argument there is nothing after
    // it to read.
    if (i + 1 >= argc) refuseCommandLine("missing value for " + std::string(option), usageText);
    if (*argv[i + 1] == '\0') refuseEmpty(option);
    // Pre-increment: for "--jobs 4", i ends on "4", so the caller's loop step goes on to the next
    // option.
    return argv[++i];
}

void refuseEmpty(std::string_view name) {
    std::fprintf(stderr, "empty value for %.*s\n", static_cast<int>(name.size()), name.data());
    std::exit(2);
}

void refuseEmptyArguments(std::span<const std::string> arguments,
                          std::span<const char* const> names) {
    // Stops at the shorter of the two spans: an argument beyond the names is not checked.
    for (std::size_t k = 0; k < arguments.size() && k < names.size(); ++k)
        if (arguments[k].empty()) refuseEmpty(names[k]);
}

std::optional<double> decimalNumber(std::string_view text) {
    const char* end = text.data() + text.size();
    double value = 0.0;
    const auto [stop, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
    // stop != end refuses trailing text ("2.5x"); isfinite refuses "inf" and "nan", which
    // from_chars accepts; "1e999" fails as out of range; empty text fails inside from_chars.
    if (ec != std::errc{} || stop != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

double numberIn(std::string_view option, std::string_view text, const NumberRange& range,
                std::string_view usageText) {
    const std::optional<double> v = decimalNumber(text);
    // With {1, 64, whole}, "2.5" fails the floor test and "65" fails `most`; with {0, 1,
    // aboveLeast}, "0" is refused and "0.5" is taken.
    const bool fits = v && (range.aboveLeast ? *v > range.least : *v >= range.least) &&
                      *v <= range.most && (!range.whole || *v == std::floor(*v));
    if (fits) return *v;
    // snprintf truncates at 120 bytes rather than overrunning; %g keeps each bound short.
    char words[120];
    std::snprintf(words, sizeof words, "a %s number %s %g%s %g", range.whole ? "whole" : "decimal",
                  range.aboveLeast ? "above" : "from", range.least,
                  range.aboveLeast ? ", at most" : " to", range.most);
    // refuseCommandLine does not return, so the function needs no return after it.
    refuseCommandLine("bad value for " + std::string(option) + ": " + std::string(text) + " (" +
                          words + ")",
                      usageText);
}

std::optional<std::pair<clap_id, std::string>> parameterValue(std::string_view text) {
    const std::size_t eq = text.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    clap_id id = 0;
    const char* idEnd = text.data() + eq;
    // from_chars takes no sign for an unsigned type: "-1" is refused, not wrapped around.
    const auto [stop, ec] = std::from_chars(text.data(), idEnd, id);
    // stop != idEnd refuses "7x=on"; "=on" has no digits and fails inside from_chars; an id past
    // clap_id's range fails as out of range.
    if (ec != std::errc{} || stop != idEnd) return std::nullopt;
    // Everything after the first '=' is kept, later '=' included: "3=a=b" gives 3 and "a=b"; "3="
    // gives an empty text.
    return std::pair{id, std::string(text.substr(eq + 1))};
}

bool GivenOptions::has(std::string_view option) const {
    // Exact text match: "--job" does not match "--jobs".
    return std::find(given_.begin(), given_.end(), option) != given_.end();
}

std::string GivenOptions::firstOf(std::initializer_list<std::string_view> options) const {
    // Walks the order the options were given in, not the order of `options`: with "--a" given
    // before "--b", firstOf({"--b", "--a"}) returns "--a".
    for (const std::string& g : given_)
        if (std::find(options.begin(), options.end(), g) != options.end()) return g;
    return {};
}

} // namespace zvtools
