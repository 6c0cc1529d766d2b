#include "platform/commandline/CommandLine.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace ovcli {

namespace {

bool isPositional(const Option& option) {
    return !option.name.starts_with('-');
}

// Ends the program with status 2 and one line: the mistake lies in the value, which the usage
// would only bury.
[[noreturn]] void refuseEmpty(std::string_view name) {
    std::fprintf(stderr, "empty value for %.*s\n", int(name.size()), name.data());
    std::exit(2);
}

// The number `text` spells within `range`: a whole number in decimal digits alone, any other a
// finite decimal number ("2.5", "1e-3"; no hexadecimal, "inf" or "nan", nothing around it),
// independent of the C locale. None when it spells none or lies outside.
std::optional<double> numberOf(std::string_view text, const NumberRange& range) {
    if (range.whole && (text.empty() || !std::all_of(text.begin(), text.end(),
                                                     [](char c) { return c >= '0' && c <= '9'; })))
        return std::nullopt;
    const char* end = text.data() + text.size();
    double value = 0.0;
    const auto [stop, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
    if (ec != std::errc{} || stop != end || !std::isfinite(value)) return std::nullopt;
    const bool fits =
        (range.aboveLeast ? value > range.least : value >= range.least) && value <= range.most;
    return fits ? std::optional(value) : std::nullopt;
}

} // namespace

bool namesStandardOutput(std::string_view path) {
    return path == "-" || path == "/dev/stdout";
}

CommandLine::CommandLine(int argc, char** argv, std::string_view program,
                         std::span<const Option> options, std::string_view usage)
    : program_(program), usage_(usage) {
    const auto declared = [&](std::string_view name) -> const Option* {
        const auto it = std::find_if(options.begin(), options.end(),
                                     [&](const Option& o) { return o.name == name; });
        return it == options.end() ? nullptr : &*it;
    };
    std::vector<const Option*> positional;
    for (const Option& o : options)
        if (isPositional(o)) positional.push_back(&o);
    size_t positionalGiven = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fwrite(usage_.data(), 1, usage_.size(), stdout);
            std::exit(0);
        }
        const Option* option = nullptr;
        std::string value;
        if (arg.size() > 1 && arg[0] == '-') {
            option = declared(arg);
            if (!option) refuse("unknown option " + std::string(arg));
            if (!option->repeats && find(arg))
                refuse(std::string(arg) + " given twice: give it once");
            if (option->role != Role::Flag) {
                if (i + 1 >= argc) refuse("missing value for " + std::string(arg));
                value = argv[++i];
                if (value.empty()) refuseEmpty(arg);
            }
        } else {
            if (positionalGiven == positional.size())
                refuse("unexpected argument \"" + std::string(arg) + "\"");
            option = positional[positionalGiven++];
            if (arg.empty()) refuseEmpty(option->name);
            value = arg;
        }
        if (option->role == Role::Number) (void)numberIn(option->name, value, option->range);
        given_.push_back({option, std::move(value)});
    }
    for (size_t k = positionalGiven; k < positional.size(); ++k)
        if (positional[k]->required) refuse("no " + std::string(positional[k]->name) + " given");
}

const CommandLine::Given* CommandLine::find(std::string_view name) const {
    const auto it = std::find_if(given_.begin(), given_.end(),
                                 [&](const Given& g) { return g.option->name == name; });
    return it == given_.end() ? nullptr : &*it;
}

bool CommandLine::has(std::string_view name) const {
    return find(name) != nullptr;
}

std::string CommandLine::value(std::string_view name, std::string_view fallback) const {
    const Given* given = find(name);
    return given ? given->value : std::string(fallback);
}

std::vector<std::string> CommandLine::values(std::string_view name) const {
    std::vector<std::string> all;
    for (const Given& g : given_)
        if (g.option->name == name) all.push_back(g.value);
    return all;
}

double CommandLine::number(std::string_view name, double fallback) const {
    const Given* given = find(name);
    return given ? numberIn(name, given->value, given->option->range) : fallback;
}

std::string CommandLine::firstOf(std::initializer_list<std::string_view> names) const {
    for (const Given& g : given_)
        if (std::find(names.begin(), names.end(), g.option->name) != names.end())
            return std::string(g.option->name);
    return {};
}

double CommandLine::numberIn(std::string_view what, std::string_view text,
                             const NumberRange& range) const {
    if (const std::optional<double> value = numberOf(text, range)) return *value;
    char words[120];
    std::snprintf(words, sizeof words, "a %s number %s %g%s %g", range.whole ? "whole" : "decimal",
                  range.aboveLeast ? "above" : "from", range.least,
                  range.aboveLeast ? ", at most" : " to", range.most);
    refuse("bad value for " + std::string(what) + ": " + std::string(text) + " (" + words + ")");
}

void CommandLine::refuse(std::string_view why) const {
    std::fprintf(stderr, "%.*s\n%s", int(why.size()), why.data(), usage_.c_str());
    std::exit(2);
}

} // namespace ovcli
