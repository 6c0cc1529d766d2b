// Help texts and the editor's fonts.

#include "controls/HelpTexts.h"
#include "controls/EditorFonts.h"
#include "core/ParameterIds.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace zorvalinth;
using namespace zorvalinth::param;

TEST(HelpTexts, ParameterTableHasEveryControlAndNothingElse) {
    ParameterHelpTable table;
    buildParameterHelp(table);
    // The table must hold exactly 218 entries, so adding or removing a control's help changes this
    // count.
    EXPECT_EQ(table.size(), 218u);
    for (const auto& [id, entry] : table) {
        ASSERT_NE(entry.title, nullptr) << id;
        ASSERT_NE(entry.text, nullptr) << id;
        EXPECT_GT(std::strlen(entry.text), 10u) << id;
        // EXPECT_EQ on const char* compares pointers, so lookup by id must return the very text
        // stored in the table, not an equal copy.
        EXPECT_EQ(parameterHelp(id).text, entry.text) << id;
    }
    // No entry: id 0, the gap between the portamento and MPE ids, an operator's unused slot, the
    // delay's unused slot, the sequencer steps, and ids outside the table.
    for (ParamId id : {0, kPortamento + 1, kFreqFixed1 + 1, kMurlDivisionR + 1, sqStep(0), 99999})
        EXPECT_FALSE(parameterHelp(unsigned(id)).hasHelp()) << id;
}

TEST(HelpTexts, RepeatedControlsShareOneEntryExceptTheEnvelopeLevels) {
    const struct {
        unsigned a, b;
    } shared[] = {{kFreqRatio1, kFreqFree1},
                  {kFreqRatio1, kFreqRatio4},
                  {kFreqMode1, kFreqMode4},
                  {kEgAttack1, kEgAttack2},
                  {kEvilPressaBypass, kVortaneBypass},
                  {kEvilPressaMix, kGrindelMix},
                  {kMacro1, kMacro4},
                  {kLfoShape1, kLfoShape2},
                  {kCcNumber1, kCcNumber5},
                  {kFnBoth1, kFnBoth2}};
    // Titles and texts are compared as pointers, so each pair must reach one shared entry rather
    // than two entries with equal wording.
    for (const auto& [a, b] : shared) {
        EXPECT_EQ(parameterHelp(a).title, parameterHelp(b).title) << a << " " << b;
        EXPECT_EQ(parameterHelp(a).text, parameterHelp(b).text) << a << " " << b;
    }
    // The envelope levels are the exception: STREQ and STRNE compare contents, so they share a
    // title's wording but not their text.
    EXPECT_STREQ(parameterHelp(kEgLevel1).title, parameterHelp(kEgLevel2).title);
    EXPECT_STRNE(parameterHelp(kEgLevel1).text, parameterHelp(kEgLevel2).text);
    EXPECT_STREQ(parameterHelp(kPitchBendOverride).title, "Pitch Bend Override");
    EXPECT_STREQ(parameterHelp(kEvilPressaBypass).text,
                 "Takes the effect out of the chain altogether.");
    EXPECT_STREQ(parameterHelp(kRegen).title, "Regen");
}

TEST(HelpTexts, DeviceRowsMatchTheWholeLabelExactly) {
    EXPECT_STREQ(deviceHelp("MIDI Input").title, "MIDI Input");
    EXPECT_STREQ(deviceHelp("Sample Rate").text, "Does what it says.");
    // Matching is exact and case-sensitive: lower case, a prefix, an empty label and a trailing
    // space all miss.
    for (const char* other : {"midi input", "MIDI", "", "Output "})
        EXPECT_FALSE(deviceHelp(other).hasHelp()) << other;
}

TEST(HelpTexts, SourceRowsHaveHelpOnlyWhereTheyAreRows) {
    EXPECT_STREQ(sourceHelp(7).title, "Modulation");
    EXPECT_EQ(sourceHelp(18).text, sourceHelp(22).text);
    EXPECT_STREQ(sourceHelp(26).title, "EOR");
    EXPECT_STREQ(sourceHelp(28).title, "Gate");
    // 256 + 5 must give the Velocity help of source 5, so only the low 8 bits of the number count.
    EXPECT_STREQ(sourceHelp(256 + 5).title, "Velocity") << "compared as an 8-bit value";
    for (int none : {0, 1, 8, 24, 27, 29, 255})
        EXPECT_FALSE(sourceHelp(none).hasHelp()) << none;
}

TEST(EditorFonts, FourWeightsOfTheEmbeddedFaceAndRegularForAnythingElse) {
    using ovclap::FontWeight;
    const kit::Font regular = makeFont(FontWeight::Regular, 14, 1);
    ASSERT_TRUE(regular.isValid());
    // An unknown weight, FontWeight(7), falls back to the Regular face.
    EXPECT_EQ(makeFont(FontWeight(7), 14, 1).face(), regular.face());
    const kit::Font weights[] = {makeFont(FontWeight::Ultralight, 14, 1),
                                 makeFont(FontWeight::Light, 14, 1), regular,
                                 makeFont(FontWeight::Semibold, 14, 1)};
    // Six pair comparisons: each of the four weights must load a different face.
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            EXPECT_NE(weights[i].face(), weights[j].face()) << i << " " << j;
    const kit::Font scaled = makeFont(FontWeight::Semibold, 21, 2);
    EXPECT_EQ(scaled.size(), 21.0f);
    EXPECT_EQ(scaled.dpiScale(), 2.0f);
    // Semibold must draw the same word wider than Ultralight at size 14 and density 1.
    EXPECT_GT(weights[3].stringWidth("Zorvalinth"), weights[0].stringWidth("Zorvalinth"));
}

} // namespace
