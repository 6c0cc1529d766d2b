#pragma once

#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ovcli {

// How every program reads its command line: it declares its options once, in one table, each
// with its role, what it does and the values it takes, and CommandLine reads argv by them and
// writes the usage and --help from them. A value takes the whole text or nothing. What ends the
// run before its work is handed back as a Stop, which the program ends with.

// What an argument is to the program.
enum class Role {
    Flag,          // given or not; takes no value
    Text,          // a value the program reads itself: "ID=TEXT"
    Number,        // a number within the option's range
    Choice,        // one of the option's choices, as written
    Size,          // WIDTHxHEIGHT, each side a whole number within the option's range
    FileRead,      // a file the run reads, which must be there
    FilesRead,     // KEY=FILE: two files the run reads, split at the last '='
    FileUpdated,   // a file the run reads when it is there and writes anew
    FileWritten,   // a file the run writes, replacing what is there
    FolderRead,    // a folder whose files the run reads
    FolderWritten, // a folder the run writes files into, made when missing
};

// The values a Number (or a Size's side) takes: from `least` (or, with `aboveLeast`, above it) to
// `most`; only the digits of a whole number when `whole` ("4.0", "1e1" and "-1" are none).
struct NumberRange {
    double least = 0.0;
    double most = 0.0;
    bool whole = false;
    bool aboveLeast = false;
};

// An option as the program declares it: "--out", or a positional argument by the name its usage
// gives it ("PLUGIN.clap"), taken in the order declared.
struct Option {
    std::string_view name;
    Role role = Role::Flag;
    // The value's name in the usage ("FILE.wav"); a positional argument's is its own name.
    std::string_view value{};
    // What it does, for --help; the range, the choices and what it may repeat are added.
    std::string_view help{};
    NumberRange range{};                         // of a Number or a Size's sides
    std::span<const std::string_view> choices{}; // of a Choice
    bool repeats = false;  // may be given more than once, each value kept; else a second is refused
    bool required = false; // a positional argument the program cannot do without
    // Of a file written: the option whose file it may replace, one the run reads in full before
    // it writes (a state loaded, changed and saved in place, safe as the write is staged).
    std::string_view mayReplace{};
    // Of a file written: the folder read it may lie in, as a file of that folder the run writes
    // itself (a manifest beside the presets a rebuild fills).
    std::string_view within{};
    // Of a file read and written anew: the option with which the run only reads it.
    std::string_view readOnlyWith{};
    // Of a file written: opened before the run and written through what RunFiles::take gives.
    bool opened = false;
    // Of a file written: "-" and "/dev/stdout" name standard output, which the program writes.
    bool standardOutput = false;
    // Of a folder written: the files the run writes into it, each a file written as any other.
    std::span<const std::string_view> files{};
};

// Whether `path`, given for a file written, names standard output: "-" or "/dev/stdout".
[[nodiscard]] bool namesStandardOutput(std::string_view path);

// What ends a run before its work: --help answered (status 0, the help on standard output), a
// command line refused (status 2, why and the usage on standard error), or a file or folder of
// the run that cannot be used (status 1, the program and why on standard error).
struct Stop {
    int status = 0;
    std::string words; // ends with a line break
};

// Prints `stop`'s words where its status says and gives the status, for the program to exit with.
[[nodiscard]] int end(const Stop& stop);

class CommandLine {
public:
    // Reads argv by `options`; `forms` are the ways to call the program, each a line of option
    // names ("PLUGIN.clap [--out] [--param]..."), which the usage spells out with their values'
    // names; `about` what --help says before the options. The run stops (stop()) with --help or
    // -h anywhere on the line, which answers the help; and refused, each said in a line above the
    // usage: on an option not declared, an option without its value (the next argument an
    // option, "--out --quiet"), a second of one that does not repeat, a value its role does not
    // take (a number outside its range, a choice not offered), a positional argument too many or
    // a required one missing; and on an empty value, which a shell passes for an unset variable
    // and which would otherwise pass for the option left out, in one line naming it ("empty value
    // for --out"). `program` names the program in the lines of RunFiles.
    CommandLine(int argc, char** argv, std::string_view program, std::span<const Option> options,
                std::initializer_list<std::string_view> forms, std::string_view about = {});

    // Why the run ends before its work; none when the command line holds.
    [[nodiscard]] const std::optional<Stop>& stop() const noexcept { return stop_; }

    [[nodiscard]] bool has(std::string_view name) const;
    // The value given for `name`, `fallback` when it is not given.
    [[nodiscard]] std::string value(std::string_view name, std::string_view fallback = {}) const;
    // Every value given for a repeating option, in order.
    [[nodiscard]] std::vector<std::string> values(std::string_view name) const;
    // The number given for `name`, `fallback` when it is not given.
    [[nodiscard]] double number(std::string_view name, double fallback) const;
    // The sides given for a Size, {0, 0} when it is not given.
    [[nodiscard]] std::pair<int, int> size(std::string_view name) const;
    // The two files of each value given for a FilesRead, in order.
    [[nodiscard]] std::vector<std::pair<std::string, std::string>>
    pairs(std::string_view name) const;
    // The first of `names` given, in the command line's order; empty when none is.
    [[nodiscard]] std::string firstOf(std::initializer_list<std::string_view> names) const;

    // The command line refused (status 2): `why`, then the usage.
    [[nodiscard]] Stop refusal(std::string_view why) const;

    [[nodiscard]] const std::string& program() const noexcept { return program_; }
    [[nodiscard]] std::span<const Option> options() const noexcept { return options_; }
    // The ways to call the program, "usage: ..." and a line each.
    [[nodiscard]] std::string usage() const;
    // What --help answers: the usage, `about` and a line or more for each option.
    [[nodiscard]] std::string help() const;

    struct Given {
        const Option* option;
        std::string value; // empty for a flag
    };
    // What was given, in order.
    [[nodiscard]] const std::vector<Given>& given() const noexcept { return given_; }

private:
    void read(int argc, char** argv);
    // Why `value` is none of the values `option` takes; empty when it is one.
    [[nodiscard]] std::string badValue(const Option& option, std::string_view value) const;
    [[nodiscard]] const Given* find(std::string_view name) const;
    [[nodiscard]] const Option* declared(std::string_view name) const;

    std::string program_;
    std::span<const Option> options_;
    std::vector<std::string_view> forms_;
    std::string about_;
    std::vector<Given> given_;
    std::optional<Stop> stop_;
};

// The two files of a FilesRead's value "KEY=FILE", split at the last '=', both named; none when
// it is not such a value.
[[nodiscard]] std::optional<std::pair<std::string, std::string>> pairOf(std::string_view text);

// The words of the values an option takes, as the refusals and --help give them: "a whole number
// from 1 to 64", "1x, 2x, 4x or 8x"; empty for a role that takes any text.
[[nodiscard]] std::string valuesTaken(const Option& option);

} // namespace ovcli
