#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ovcli {

// How every program reads its command line: it declares its options once, each with its role,
// and CommandLine reads argv by them. A value takes the whole text or nothing; a mistake ends the
// program with status 2 and a line saying what was wrong, before it reads or writes anything.

// What an argument is to the program.
enum class Role {
    Flag,          // given or not; takes no value
    Text,          // a value the program reads itself: "ID=TEXT", "WxH", one of a few words
    Number,        // a number within the option's range
    FileRead,      // a file the run reads
    FileWritten,   // a file the run writes, replacing what is there
    FolderRead,    // a folder whose files the run reads
    FolderWritten, // a folder the run writes files into, made when missing
};

// The values a Number takes: from `least` (or, with `aboveLeast`, above it) to `most`; only the
// digits of a whole number when `whole` ("4.0", "1e1" and "-1" are none).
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
    NumberRange range{};   // of a Number
    bool repeats = false;  // may be given more than once, each value kept; else a second is refused
    bool required = false; // a positional argument the program cannot do without
    // Of a file written: the option whose file it may replace, one the run reads in full before
    // it writes (a state loaded, changed and saved in place, safe as the write is staged).
    std::string_view mayReplace{};
    // Of a file written: opened before the run and written through what RunFiles::take gives.
    bool opened = false;
    // Of a file written: "-" and "/dev/stdout" name standard output, which the program writes.
    bool standardOutput = false;
};

// Whether `path`, given for a file written, names standard output: "-" or "/dev/stdout".
[[nodiscard]] bool namesStandardOutput(std::string_view path);

class CommandLine {
public:
    // Reads argv by `options`. --help (or -h) prints `usage` on standard output and ends the
    // program with status 0. It ends with status 2 on an option not declared, an option without
    // its value, a second of one that does not repeat, a number that is not one of its range, a
    // positional argument too many or a required one missing, each said in a line above `usage`
    // on standard error; and on an empty value, which a shell passes for an unset variable and
    // which would otherwise pass for the option left out, in one line naming it ("empty value for
    // --out"). `program` names the program in the lines of RunFiles.
    CommandLine(int argc, char** argv, std::string_view program, std::span<const Option> options,
                std::string_view usage);

    [[nodiscard]] bool has(std::string_view name) const;
    // The value given for `name`, `fallback` when it is not given.
    [[nodiscard]] std::string value(std::string_view name, std::string_view fallback = {}) const;
    // Every value given for a repeating option, in order.
    [[nodiscard]] std::vector<std::string> values(std::string_view name) const;
    // The number given for `name`, `fallback` when it is not given.
    [[nodiscard]] double number(std::string_view name, double fallback) const;
    // The first of `names` given, in the command line's order; empty when none is.
    [[nodiscard]] std::string firstOf(std::initializer_list<std::string_view> names) const;

    // A number that is part of a value the program reads itself (a side of "WxH"), read as a
    // Number's value is; `what` names it in the refusal ("--editor-size's width").
    [[nodiscard]] double numberIn(std::string_view what, std::string_view text,
                                  const NumberRange& range) const;

    // Ends the program with status 2: `why`, then the usage, on standard error.
    [[noreturn]] void refuse(std::string_view why) const;

    [[nodiscard]] const std::string& program() const noexcept { return program_; }

    struct Given {
        const Option* option;
        std::string value; // empty for a flag
    };
    // What was given, in order.
    [[nodiscard]] const std::vector<Given>& given() const noexcept { return given_; }

private:
    [[nodiscard]] const Given* find(std::string_view name) const;

    std::string program_;
    std::string usage_;
    std::vector<Given> given_;
};

} // namespace ovcli
