/*
 * Parses argv against one table of declared options and answers the program's questions about what
 * was given. The constructor runs read once. It matches dashed arguments to declared names and
 * bare ones to positional options in declaration order. Each value is checked against its role
 * through takes, and accepted ones are appended to given_ in command-line order. The first failure
 * sets stop_, and reading ends there. The accessors later search given_ by name and re-parse
 * numbers, sizes and pairs from the stored text with the same helpers read used.
 */
#include "platform/commandline/CommandLine.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace ovcli {

namespace {

// Options whose names start with '-' are matched by name; any other is filled from bare arguments
// in the order declared.
bool isPositional(const Option& option) {
    return !option.name.starts_with('-');
}

bool isHelp(std::string_view arg) {
    return arg == "--help" || arg == "-h";
}

// The number `text` spells within `range`: a whole number in decimal digits alone, any other a
// finite decimal number ("2.5", "1e-3"; no hexadecimal, "inf" or "nan", nothing around it),
// independent of the C locale. None when it spells none or lies outside.
std::optional<double> numberOf(std::string_view text, const NumberRange& range) {
    // For a whole range the digit check comes first, so "4.0", "-1", "1e1" and an empty text fail
    // even though from_chars would read some of them.
    if (range.whole && (text.empty() || !std::all_of(text.begin(), text.end(),
                                                     [](char c) { return c >= '0' && c <= '9'; })))
        return std::nullopt;
    const char* end = text.data() + text.size();
    double value = 0.0;
    const auto [stop, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
    // The stop check refuses trailing text such as "2.5x"; from_chars accepts "inf" and "nan" and
    // reports overflow through ec, so isfinite and ec keep those out.
    if (ec != std::errc{} || stop != end || !std::isfinite(value)) return std::nullopt;
    // With least 0, most 1 and aboveLeast: "0" is refused, "0.5" and "1" pass.
    const bool fits =
        (range.aboveLeast ? value > range.least : value >= range.least) && value <= range.most;
    return fits ? std::optional(value) : std::nullopt;
}

// The sides of "WIDTHxHEIGHT", each within `range`.
std::optional<std::pair<int, int>> sizeOf(std::string_view text, const NumberRange& range) {
    // Splits at the first 'x': "1920x1080" gives 1920 and 1080, while "10x20x30" leaves "20x30" as
    // the height, which numberOf refuses.
    const size_t x = text.find('x');
    if (x == std::string_view::npos) return std::nullopt;
    const auto width = numberOf(text.substr(0, x), range);
    const auto height = numberOf(text.substr(x + 1), range);
    if (!width || !height) return std::nullopt;
    return std::pair(static_cast<int>(*width), static_cast<int>(*height));
}

// Whether `value` is one that `option`'s role takes; any text is, where the program reads it.
bool takes(const Option& option, std::string_view value) {
    if (option.role == Role::Number) return numberOf(value, option.range).has_value();
    if (option.role == Role::Choice)
        return std::find(option.choices.begin(), option.choices.end(), value) !=
               option.choices.end();
    if (option.role == Role::Size) return sizeOf(value, option.range).has_value();
    // Only the KEY=FILE shape is checked here; whether the files are there is not.
    if (option.role == Role::FilesRead) return pairOf(value).has_value();
    return true;
}

// With least 1, most 64 and whole this gives "a whole number from 1 to 64"; with aboveLeast, least
// 0 and most 1 it gives "a decimal number above 0, at most 1".
std::string numberWords(const NumberRange& range) {
    char words[120];
    std::snprintf(words, sizeof words, "a %s number %s %g%s %g", range.whole ? "whole" : "decimal",
                  range.aboveLeast ? "above" : "from", range.least,
                  range.aboveLeast ? ", at most" : " to", range.most);
    return words;
}

// "1x, 2x, 4x or 8x".
std::string choiceWords(std::span<const std::string_view> choices) {
    std::string words;
    for (size_t i = 0; i < choices.size(); ++i) {
        // Two choices give "a or b"; a single choice gives itself alone.
        if (i > 0) words += i + 1 == choices.size() ? " or " : ", ";
        words += choices[i];
    }
    return words;
}

} // namespace

std::optional<std::pair<std::string, std::string>> pairOf(std::string_view text) {
    // The last '=' splits, so "a=b=c" gives key "a=b" and file "c"; "=x" and "x=" give none.
    const size_t eq = text.rfind('=');
    if (eq == std::string_view::npos || eq == 0 || eq + 1 == text.size()) return std::nullopt;
    return std::pair(std::string(text.substr(0, eq)), std::string(text.substr(eq + 1)));
}

bool namesStandardOutput(std::string_view path) {
    return path == "-" || path == "/dev/stdout";
}

// Status 0 writes to standard output, any other to standard error; the flush puts the words out
// before the caller exits.
int end(const Stop& stop) {
    std::FILE* stream = stop.status == 0 ? stdout : stderr;
    std::fwrite(stop.words.data(), 1, stop.words.size(), stream);
    std::fflush(stream);
    return stop.status;
}

std::string valuesTaken(const Option& option) {
    switch (option.role) {
    case Role::Number:
        return numberWords(option.range);
    case Role::Choice:
        return choiceWords(option.choices);
    case Role::Size:
        return "each side " + numberWords(option.range);
    case Role::FilesRead:
        return std::string(option.value);
    case Role::Flag:
    case Role::Text:
    case Role::FileRead:
    case Role::FileUpdated:
    case Role::FileWritten:
    case Role::FolderRead:
    case Role::FolderWritten:
        return {};
    }
    // Reached only for a value outside the listed roles.
    return {};
}

CommandLine::CommandLine(int argc, char** argv, std::string_view program,
                         std::span<const Option> options,
                         std::initializer_list<std::string_view> forms, std::string_view about)
    : program_(program), options_(options), forms_(forms), about_(about) {
    // Reading in the constructor settles stop() before any caller can ask.
    read(argc, argv);
}

const Option* CommandLine::declared(std::string_view name) const {
    const auto it = std::find_if(options_.begin(), options_.end(),
                                 [&](const Option& o) { return o.name == name; });
    return it == options_.end() ? nullptr : &*it;
}

void CommandLine::read(int argc, char** argv) {
    // Asked for anywhere, the help is what the user wants, whatever else the line holds.
    if (std::any_of(argv + std::min(argc, 1), argv + argc, isHelp)) {
        stop_ = Stop{0, help()};
        return;
    }
    const auto refuse = [&](const std::string& why) { stop_ = refusal(why); };
    // The mistake lies in the value, which the usage would only bury.
    const auto refuseEmpty = [&](std::string_view name) {
        stop_ = Stop{2, "empty value for " + std::string(name) + "\n"};
    };
    std::vector<const Option*> positional;
    for (const Option& o : options_)
        if (isPositional(o)) positional.push_back(&o);
    size_t positionalGiven = 0;
    for (int i = 1; i < argc && !stop_; ++i) {
        const std::string_view arg = argv[i];
        const Option* option = nullptr;
        std::string value;
        // A lone "-" has no option form, so it is taken as a positional value.
        if (arg.size() > 1 && arg[0] == '-') {
            const std::string name(arg);
            option = declared(arg);
            if (!option) return refuse("unknown option " + name);
            // find searches given_, so the first occurrence is kept and the second refused.
            if (!option->repeats && find(arg)) return refuse(name + " given twice: give it once");
            if (option->role != Role::Flag) {
                const std::string fix = "give " + name + " " + std::string(option->value);
                if (i + 1 >= argc) return refuse("missing value for " + name + ": " + fix);
                // The increment consumes the value so the loop does not read it again as an
                // argument.
                value = argv[++i];
                if (value.empty()) return refuseEmpty(arg);
                // An option in its place was most likely given for itself, the value left out.
                if (value.starts_with("--"))
                    return refuse("missing value for " + name + ": " + value + " is an option; " +
                                  fix);
            }
        } else {
            // Once every positional slot is filled, any further bare argument is refused.
            if (positionalGiven == positional.size())
                return refuse("unexpected argument \"" + std::string(arg) + "\"");
            option = positional[positionalGiven++];
            // An empty argument has no dash and so lands here, refused under the positional's
            // name.
            if (arg.empty()) return refuseEmpty(option->name);
            value = arg;
        }
        // Only values their role takes are stored, which lets number, size and pairs re-parse the
        // stored text with the same range.
        if (const std::string bad = badValue(*option, value); !bad.empty()) return refuse(bad);
        given_.push_back({option, std::move(value)});
    }
    // Runs only when nothing stopped earlier; refuse sets stop_, so only the first missing
    // required positional is named.
    for (size_t k = positionalGiven; k < positional.size() && !stop_; ++k)
        if (positional[k]->required) refuse("no " + std::string(positional[k]->name) + " given");
}

std::string CommandLine::badValue(const Option& option, std::string_view value) const {
    if (takes(option, value)) return {};
    // For a Size the value's usage name leads: "(WIDTHxHEIGHT, each side a whole number from 1 to
    // 64)".
    const std::string form = option.role == Role::Size ? std::string(option.value) + ", " : "";
    return "bad value for " + std::string(option.name) + ": " + std::string(value) + " (" + form +
           valuesTaken(option) + ")";
}

// Returns the first entry with that name; for a repeating option that is its first value.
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
    if (!given) return fallback;
    return numberOf(given->value, given->option->range).value_or(fallback);
}

std::pair<int, int> CommandLine::size(std::string_view name) const {
    const Given* given = find(name);
    if (!given) return {0, 0};
    return sizeOf(given->value, given->option->range).value_or(std::pair(0, 0));
}

std::vector<std::pair<std::string, std::string>> CommandLine::pairs(std::string_view name) const {
    std::vector<std::pair<std::string, std::string>> all;
    for (const Given& g : given_)
        if (g.option->name == name)
            if (auto pair = pairOf(g.value)) all.push_back(std::move(*pair));
    return all;
}

// The command line's order decides, not the list's: with "--b --a" given, firstOf({"--a", "--b"})
// gives "--b".
std::string CommandLine::firstOf(std::initializer_list<std::string_view> names) const {
    for (const Given& g : given_)
        if (std::find(names.begin(), names.end(), g.option->name) != names.end())
            return std::string(g.option->name);
    return {};
}

Stop CommandLine::refusal(std::string_view why) const {
    return {2, std::string(why) + "\n" + usage()};
}

} // namespace ovcli
