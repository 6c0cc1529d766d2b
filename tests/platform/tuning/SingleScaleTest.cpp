#include "platform/tuning/SingleScale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <utility>
#include <vector>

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
    EXPECT_NEAR(frequencyOf(scale, 4), kBaseHz * std::exp2(400 / 1200.0), 1e-12);
    EXPECT_NEAR(frequencyOf(scale, 5), kBaseHz * std::exp2(500 / 1200.0), 1e-12)
        << "the functional tuning wins over the [Tuning] line";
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

TEST(SingleScale, TheKeyboardMappingSendsKeysToNotes) {
    const auto [ok, scale] = readText("[Exact Tuning]\nnote 69 = 6900\n"
                                      "[Mapping]\nLoop Size = 12\nKeyboard 60 = 69\n"
                                      "keyboard 127 = 200\n");
    ASSERT_TRUE(ok) << scale.error();
    EXPECT_EQ(scale.noteIndex(60), 69);
    EXPECT_NEAR(frequencyOf(scale, 60), 440.0, 1e-9);
    EXPECT_EQ(scale.noteIndex(127), 200) << "kept as written; the loader refuses it";
    EXPECT_EQ(scale.noteIndex(61), 61);
}

// Cents above MIDI key 0 of equal temperament, for expected values below.
double et(double cents) {
    return kBaseHz * std::exp2(cents / 1200.0);
}

TEST(SingleScale, FunctionalTuningIsEvaluated) {
    struct Case {
        const char* what;
        const char* section;
        std::vector<std::pair<int, double>> expected; // note, Hz
    };
    const Case cases[] = {
        {"relative to a fixed note, in both directions",
         "note 69 = \"! 432\"\nnote 70 = \"#>-1 % 100 ~999\"\n",
         {{69, 432.0},
          {70, 432.0 * std::exp2(1 / 12.0)},
          {127, 432.0 * std::exp2(58 / 12.0)},
          {68, et(6800)}}},
        {"a scale over note 0 repeating at the octave, anchored in Hz",
         "note 1 = \"#=0 % 200\"\nnote 2 = \"#>-2 % 1200 ~999\"\nnote 4 = \"!1000\"\n",
         {{4, 1000.0},
          {2, 500.0},
          {0, 250.0},
          {1, 250.0 * std::exp2(2 / 12.0)},
          {3, 500.0 * std::exp2(2 / 12.0)},
          {126, 250.0 * std::exp2(63.0)}}},
        {"a note not defined keeps the other sections' pitch",
         "note 1 = \"#=0 %-100\"\n",
         {{0, et(0)}, {1, et(-100)}, {2, et(200)}}},
        {"a loop stops at a note with its own formula",
         "note 10 = \"#>-1 % 50 ~999\"\nnote 12 = \"#=0 % 0\"\n",
         {{10, et(950)}, {11, et(1000)}, {12, et(0)}, {13, et(50)}}},
        {"formulas only: hung from their lowest note",
         "note 5 = \"#=6 % 100\"\nnote 6 = \"#=5 % -100\"\n",
         {{5, et(500)}, {6, et(400)}}},
    };
    for (const Case& c : cases) {
        const auto [ok, scale] = readText(std::string("[Functional Tuning]\n") + c.section);
        ASSERT_TRUE(ok) << c.what << ": " << scale.error();
        for (const auto& [note, hz] : c.expected)
            EXPECT_NEAR(frequencyOf(scale, note) / hz, 1.0, 1e-12) << c.what << ", note " << note;
    }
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
    {"", "The text has no [Tuning], [Exact Tuning] or [Functional Tuning] section."},
    {"[Info]\nName = x\n",
     "The text has no [Tuning], [Exact Tuning] or [Functional Tuning] section."},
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
    {"[Functional Tuning]\nnote 0 = \"#=0 % x\"\n",
     "Line 1: The functional tuning formula is not understood."},
    {"[Functional Tuning]\nnote 0 = \"#<1 % 5\"\n",
     "Line 1: The functional tuning formula is not understood."},
    {"[Functional Tuning]\nnote 0 = \"!0\"\n",
     "Line 1: The functional tuning formula is not understood."},
    {"[Functional Tuning]\nnote 0 = \"! 440 #=1\"\n",
     "Line 1: The functional tuning formula gives a frequency and a reference."},
    {"[Functional Tuning]\nnote 0 = \"% 100\"\n",
     "Line 1: The functional tuning formula names no reference note."},
    {"[Functional Tuning]\nnote 0 = \"#>-1 % 100\"\n",
     "Line 1: The functional tuning formula refers to a note outside 0..127."},
    {"[Functional Tuning]\nnote 128 = \"!1\"\n",
     "Line 1: The note number is not between 0 and 127."},
    {"[Tuning]\n[Mapping]\nKeyboard 128 = 1\n", "Line 2: The key number is not between 0 and 127."},
    {"[Tuning]\n[Mapping]\nKeyboard 1 = 1.5\n", "Line 2: The key's note is not a whole number."},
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
