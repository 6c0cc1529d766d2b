#include "platform/tuning/SingleScale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

using anamark::SingleScale;
using anamark::StringParser;

constexpr double kBaseHz = SingleScale::kDefaultBaseFrequencyHz;

struct ReadOutcome {
    bool ok;
    SingleScale scale;
};

ReadOutcome readText(const std::string& text) {
    std::istringstream in(text);
    StringParser parser(in);
    ReadOutcome outcome{false, {}};
    outcome.ok = outcome.scale.read(parser);
    return outcome;
}

double frequencyOf(const SingleScale& scale, int key) {
    return scale.frequencies().at(static_cast<std::size_t>(scale.noteIndex(key)));
}

TEST(SingleScale, TuningSectionGivesCentsAboveMidiKeyZeroAndKeepsUnlistedKeysEqualTempered) {
    const auto [ok, scale] = readText("[Tuning]\n"
                                      "note 69 = 6900\n"
                                      "note 60 = 6000.5 ; fractional cents are taken too\n"
                                      "note 61 = 5900\n");
    ASSERT_TRUE(ok) << scale.error();
    EXPECT_NEAR(frequencyOf(scale, 69), 440.0, 1e-9);
    EXPECT_NEAR(frequencyOf(scale, 60), kBaseHz * std::exp2(6000.5 / 1200.0), 1e-9);
    EXPECT_NEAR(frequencyOf(scale, 61), frequencyOf(scale, 59), 1e-9);
    EXPECT_NEAR(frequencyOf(scale, 0), kBaseHz, 1e-12);
    EXPECT_NEAR(frequencyOf(scale, 127), kBaseHz * std::exp2(127 / 12.0), 1e-9);
    EXPECT_EQ(scale.name(), "");
}

TEST(SingleScale, ExactTuningWinsOverTuningWithItsOwnBaseFrequency) {
    const auto [ok, scale] = readText("[Tuning]\n"
                                      "note 1 = 150\n"
                                      "note 2 = 250\n"
                                      "[Exact Tuning]\n"
                                      "BaseFreq = 10.0\n"
                                      "note 1 = 1200.0\n");
    ASSERT_TRUE(ok) << scale.error();
    EXPECT_NEAR(frequencyOf(scale, 1), 20.0, 1e-12);
    EXPECT_NEAR(frequencyOf(scale, 2), kBaseHz * std::exp2(250 / 1200.0), 1e-12);
}

TEST(SingleScale, ReadsTheNameAndSkipsWhatItDoesNotKnow) {
    const auto [ok, scale] = readText("; a comment before any section\n"
                                      "[Scale Begin]\n"
                                      "Format = \"AnaMark-TUN\"\n"
                                      "FormatVersion = 200\n"
                                      "[Info]\n"
                                      "Name = \"Pelog; slendro\" ; quoted semicolons stay\n"
                                      "Author = \"Somebody\"\n"
                                      "[Editor Specifics]\n"
                                      "free text without an equals sign\n"
                                      "[  TUNING ]\n"
                                      "NOTE   5 = 1234\n"
                                      "unknown key = 12\n"
                                      "[Functional Tuning]\n"
                                      "note 5 = \"#>-1 % 100.0 ~999\"\n"
                                      "[Scale End]\n");
    ASSERT_TRUE(ok) << scale.error();
    EXPECT_EQ(scale.name(), "Pelog; slendro");
    EXPECT_NEAR(frequencyOf(scale, 5), kBaseHz * std::exp2(1234 / 1200.0), 1e-12);
}

TEST(SingleScale, TakesOnlyTheFirstScaleOfAFile) {
    const auto [ok, scale] = readText("[Scale Begin]\n[Info]\nName = first\n"
                                      "[Tuning]\nnote 0 = 100\n[Scale End]\n"
                                      "[Scale Begin]\n[Info]\nName = second\n"
                                      "[Tuning]\nnote 0 = bad\n[Scale End]\n");
    ASSERT_TRUE(ok) << scale.error();
    EXPECT_EQ(scale.name(), "first");
    EXPECT_NEAR(frequencyOf(scale, 0), kBaseHz * std::exp2(100 / 1200.0), 1e-12);
}

TEST(SingleScale, KeyMappingCoversExactlyTheMidiKeys) {
    const SingleScale scale;
    EXPECT_EQ(scale.frequencies().size(), 128u);
    EXPECT_EQ(scale.noteIndex(0), 0);
    EXPECT_EQ(scale.noteIndex(127), 127);
    EXPECT_EQ(scale.noteIndex(-1), -1);
    EXPECT_EQ(scale.noteIndex(128), -1);
}

// Line numbers in errors count from 0, whatever ends the lines.
TEST(SingleScale, LineNumbersAreTheSameForEveryLineEnding) {
    for (const char* eol : {"\n", "\r\n", "\r"}) {
        const std::string text = std::string("; header") + eol + eol + "[Tuning]" + eol +
                                 "note 3 = 300" + eol + "note 4 = x" + eol;
        const auto [ok, scale] = readText(text);
        EXPECT_FALSE(ok);
        EXPECT_EQ(scale.error(), "Line 4: The note's value is not a number.")
            << "line end " << static_cast<int>(eol[0]);
    }
}

struct BadText {
    const char* text;
    const char* error;
};

const BadText kBadTexts[] = {
    {"", "The text has no [Tuning] or [Exact Tuning] section."},
    {"[Info]\nName = x\n", "The text has no [Tuning] or [Exact Tuning] section."},
    {"[Tuning]\nnote 128 = 1\n", "Line 1: The note number is not between 0 and 127."},
    {"[Tuning]\nnote -1 = 1\n", "Line 1: The note number is not between 0 and 127."},
    {"[Tuning]\nnote 2x = 1\n", "Line 1: The note number is not between 0 and 127."},
    {"[Tuning]\nnote 2 = 1,5\n", "Line 1: The note's value is not a number."},
    {"[Tuning]\nnote 2 =\n", "Line 1: The note's value is not a number."},
    {"[Tuning]\nnote 2 = nan\n", "Line 1: The note's value is not a number."},
    {"[Tuning]\nnote 2 = 1e999\n", "Line 1: The note's value is not a number."},
    {"[Exact Tuning]\nBaseFreq = 0\n", "Line 1: The base frequency is not a number above 0."},
    {"[Exact Tuning]\nBaseFreq = -8\n", "Line 1: The base frequency is not a number above 0."},
    {"[Tuning\nnote 1 = 1\n", "Line 0: The section name has no closing bracket."},
    {"[Info]\nName = \"open\n", "Line 1: The quoted text has no closing quote."},
    {"[Tuning]\nnote 1 100\n", "Line 1: Expected a line of the form key = value."},
    {"[Scale Begin]\nFormat = \"Other\"\n[Tuning]\n",
     "Line 1: The file is not in the AnaMark tuning format."},
    {"; only\n[Functional Tuning]\nnote 0 = \"#=0 % 0\"\n",
     "Line 1: Only functional tuning is given; a [Tuning] or [Exact Tuning] section "
     "is needed."},
};

TEST(SingleScale, ReportsEachFaultAndKeepsThePreviousScale) {
    for (const BadText& bad : kBadTexts) {
        SCOPED_TRACE(bad.text);
        std::istringstream good("[Info]\nName = kept\n[Tuning]\nnote 69 = 7000\n");
        StringParser goodParser(good);
        SingleScale scale;
        ASSERT_TRUE(scale.read(goodParser));

        std::istringstream in(bad.text);
        StringParser parser(in);
        EXPECT_FALSE(scale.read(parser));
        EXPECT_EQ(scale.error(), bad.error);
        EXPECT_EQ(scale.name(), "kept");
        EXPECT_NEAR(frequencyOf(scale, 69), kBaseHz * std::exp2(7000 / 1200.0), 1e-9);
    }
}

} // namespace
