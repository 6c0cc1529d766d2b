// The command line read by a program's table: what stops a run comes back as a value (status and
// words) for the program to end with, the values are read by their roles, and the usage and
// --help are written from the table.
#include "platform/commandline/CommandLine.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using ovcli::Role;

constexpr std::string_view kFactors[] = {"1x", "2x"};
constexpr ovcli::Option kOptions[] = {
    {.name = "PLUGIN.clap", .role = Role::FileRead, .help = "the plug-in", .required = true},
    {.name = "--out", .role = Role::FileWritten, .value = "FILE.wav", .help = "the render"},
    {.name = "--jobs",
     .role = Role::Number,
     .value = "N",
     .help = "presets at once",
     .range = {.least = 1, .most = 64, .whole = true}},
    {.name = "--oversampling",
     .role = Role::Choice,
     .value = "FACTOR",
     .help = "the oversampling",
     .choices = kFactors},
    {.name = "--size",
     .role = Role::Size,
     .value = "WxH",
     .help = "the window",
     .range = {.least = 1, .most = 16384, .whole = true}},
    {.name = "--layer",
     .role = Role::FilesRead,
     .value = "PRESET=FILE.mid",
     .help = "a track",
     .repeats = true},
    {.name = "--quiet",
     .help = "says less, a help long enough to go on over the end of its line and onto the "
             "next one"},
};

// `args` after the program's name, read by kOptions.
ovcli::CommandLine readLine(std::vector<std::string> args) {
    std::vector<char*> argv{const_cast<char*>("prog")};
    for (std::string& a : args)
        argv.push_back(a.data());
    return {int(argv.size()),
            argv.data(),
            "prog",
            kOptions,
            {"PLUGIN.clap [--out] [--jobs] [--layer]..."}};
}

std::string firstLine(const std::string& words) {
    return words.substr(0, words.find('\n'));
}

// Each way a command line ends the run comes back to the program, which goes on to decide: --help
// anywhere answers the help (status 0); a mistake is refused (status 2) with its line above the
// usage, which says what the option takes; an empty value, one line alone.
TEST(CommandLine, WhatEndsARunComesBackWithItsStatusAndWords) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string said;
    };
    const Case cases[] = {
        {{"--help"}, 0, "usage: prog PLUGIN.clap [--out FILE.wav] [--jobs N]"},
        {{"--frobnicate", "--help"}, 0, "usage: prog PLUGIN.clap [--out FILE.wav] [--jobs N]"},
        {{"p.clap", "--out", "-h"}, 0, "usage: prog PLUGIN.clap [--out FILE.wav] [--jobs N]"},
        {{"--frobnicate"}, 2, "unknown option --frobnicate"},
        {{"p.clap", "--out"}, 2, "missing value for --out: give --out FILE.wav"},
        {{"p.clap", "--out", "--quiet"},
         2,
         "missing value for --out: --quiet is an option; give --out FILE.wav"},
        {{"p.clap", "--out", "--nosuch"},
         2,
         "missing value for --out: --nosuch is an option; give --out FILE.wav"},
        {{"p.clap", "--jobs", "4.0"}, 2, "bad value for --jobs: 4.0 (a whole number from 1 to 64)"},
        {{"p.clap", "--jobs", "1", "--jobs", "2"}, 2, "--jobs given twice: give it once"},
        {{"p.clap", "--oversampling", "3x"}, 2, "bad value for --oversampling: 3x (1x or 2x)"},
        {{"p.clap", "--size", "300x200px"},
         2,
         "bad value for --size: 300x200px (WxH, each side a whole number from 1 to 16384)"},
        {{"p.clap", "--layer", "=a.mid"}, 2, "bad value for --layer: =a.mid (PRESET=FILE.mid)"},
        {{"p.clap", "q.clap"}, 2, "unexpected argument \"q.clap\""},
        {{}, 2, "no PLUGIN.clap given"},
        {{"p.clap", "--out", ""}, 2, "empty value for --out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const ovcli::CommandLine line = readLine(c.args);
        ASSERT_TRUE(line.stop().has_value());
        EXPECT_EQ(line.stop()->status, c.status);
        EXPECT_EQ(firstLine(line.stop()->words), c.said);
        if (c.said.starts_with("empty value")) {
            EXPECT_EQ(line.stop()->words, c.said + "\n");
        } else if (c.status == 2) {
            EXPECT_TRUE(line.stop()->words.ends_with(line.usage()));
        }
    }
    EXPECT_FALSE(readLine({"p.clap", "--out", "-"}).stop().has_value());
}

TEST(CommandLine, ValuesAreReadByTheirRoles) {
    const ovcli::CommandLine line =
        readLine({"p.clap", "--jobs", "12", "--size", "300x200", "--layer", "A=B=c.mid", "--layer",
                  "d=e.mid", "--quiet", "--out", "-"});
    ASSERT_FALSE(line.stop().has_value()) << line.stop()->words;
    EXPECT_EQ(line.value("PLUGIN.clap"), "p.clap");
    EXPECT_EQ(line.number("--jobs", 3), 12.0);
    EXPECT_EQ(line.number("--nothing", 3), 3.0);
    EXPECT_EQ(line.size("--size"), std::pair(300, 200));
    // A preset's name may hold '=': the file is what follows the last one.
    using Pair = std::pair<std::string, std::string>;
    EXPECT_EQ(line.pairs("--layer"), (std::vector<Pair>{{"A=B", "c.mid"}, {"d", "e.mid"}}));
    EXPECT_TRUE(line.has("--quiet"));
    EXPECT_EQ(line.value("--out"), "-");
    EXPECT_EQ(line.firstOf({"--out", "--quiet"}), "--quiet");
}

// The usage spells out each option's value, and --help lists every option with what it does and
// the values its role takes, in lines that fit a terminal.
TEST(CommandLine, TheUsageAndTheHelpAreWrittenFromTheTable) {
    const ovcli::CommandLine line = readLine({"p.clap"});
    EXPECT_EQ(line.usage(), "usage: prog PLUGIN.clap [--out FILE.wav] [--jobs N]\n"
                            "            [--layer PRESET=FILE.mid]...\n"
                            "       prog --help\n");
    const std::string help = line.help();
    EXPECT_TRUE(help.starts_with(line.usage() + "\n"));
    for (const char* listed : {
             "  PLUGIN.clap             the plug-in\n",
             "  --out FILE.wav          the render\n",
             "  --jobs N                presets at once: a whole number from 1 to 64\n",
             "  --oversampling FACTOR   the oversampling: 1x or 2x\n",
             "  --size WxH              the window: each side a whole number from 1 to 16384\n",
             "  --layer PRESET=FILE.mid\n"
             "                          a track (may be given more than once)\n",
             "  --quiet                 says less, a help long enough to go on over the end\n"
             "                          of its line and onto the next one\n",
             "  -h, --help              print this help and end\n",
         })
        EXPECT_NE(help.find(listed), std::string::npos) << listed << "\nin\n" << help;
    std::istringstream lines(help);
    for (std::string text; std::getline(lines, text);)
        EXPECT_LE(text.size(), 79u) << text;
}

} // namespace
