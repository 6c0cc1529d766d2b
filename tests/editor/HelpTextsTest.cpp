// Help texts and the editor's fonts.

#include "editor/HelpTexts.h"
#include "editor/EditorFonts.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace zorvalinth;

TEST(HelpTexts, ParameterTableHasEveryControlAndNothingElse) {
    ParameterHelpTable table;
    buildParameterHelp(table);
    EXPECT_EQ(table.size(), 218u);
    for (const auto& [id, entry] : table) {
        ASSERT_NE(entry.title, nullptr) << id;
        ASSERT_NE(entry.text, nullptr) << id;
        EXPECT_GT(std::strlen(entry.text), 10u) << id;
        EXPECT_EQ(parameterHelp(id).text, entry.text) << id;
    }
    for (unsigned id : {0u, 1004u, 2006u, 5039u, 10032u, 99999u})
        EXPECT_FALSE(parameterHelp(id).hasHelp()) << id;
}

TEST(HelpTexts, RepeatedControlsShareOneEntryExceptTheEnvelopeLevels) {
    const struct {
        unsigned a, b;
    } shared[] = {{2000, 2004}, {2000, 2048}, {2003, 2051}, {4000, 4016}, {5000, 5160},
                  {5001, 5129}, {6000, 6003}, {7003, 7019}, {8000, 8004}, {9009, 9025}};
    for (const auto& [a, b] : shared) {
        EXPECT_EQ(parameterHelp(a).title, parameterHelp(b).title) << a << " " << b;
        EXPECT_EQ(parameterHelp(a).text, parameterHelp(b).text) << a << " " << b;
    }
    EXPECT_STREQ(parameterHelp(4004).title, parameterHelp(4020).title);
    EXPECT_STRNE(parameterHelp(4004).text, parameterHelp(4020).text);
    EXPECT_STREQ(parameterHelp(1008).title, "Pitch Bend Override");
    EXPECT_STREQ(parameterHelp(5000).text, "Takes the effect out of the chain altogether.");
    EXPECT_STREQ(parameterHelp(2152).title, "Regen");
}

TEST(HelpTexts, DeviceRowsMatchTheWholeLabelExactly) {
    EXPECT_STREQ(deviceHelp("MIDI Input").title, "MIDI Input");
    EXPECT_STREQ(deviceHelp("Sample Rate").text, "Does what it says.");
    for (const char* other : {"midi input", "MIDI", "", "Output "})
        EXPECT_FALSE(deviceHelp(other).hasHelp()) << other;
}

TEST(HelpTexts, SourceRowsHaveHelpOnlyWhereTheyAreRows) {
    EXPECT_STREQ(sourceHelp(7).title, "Modulation");
    EXPECT_EQ(sourceHelp(18).text, sourceHelp(22).text);
    EXPECT_STREQ(sourceHelp(26).title, "EOR");
    EXPECT_STREQ(sourceHelp(28).title, "Gate");
    EXPECT_STREQ(sourceHelp(256 + 5).title, "Velocity") << "compared as an 8-bit value";
    for (int none : {0, 1, 8, 24, 27, 29, 255})
        EXPECT_FALSE(sourceHelp(none).hasHelp()) << none;
}

TEST(EditorFonts, FourWeightsOfTheEmbeddedFaceAndRegularForAnythingElse) {
    using ovclap::FontWeight;
    const kit::Font regular = makeFont(FontWeight::Regular, 14, 1);
    ASSERT_TRUE(regular.isValid());
    EXPECT_EQ(makeFont(FontWeight(7), 14, 1).face(), regular.face());
    const kit::Font weights[] = {makeFont(FontWeight::Ultralight, 14, 1),
                                 makeFont(FontWeight::Light, 14, 1), regular,
                                 makeFont(FontWeight::Semibold, 14, 1)};
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            EXPECT_NE(weights[i].face(), weights[j].face()) << i << " " << j;
    const kit::Font scaled = makeFont(FontWeight::Semibold, 21, 2);
    EXPECT_EQ(scaled.size(), 21.0f);
    EXPECT_EQ(scaled.dpiScale(), 2.0f);
    EXPECT_GT(weights[3].stringWidth("Zorvalinth"), weights[0].stringWidth("Zorvalinth"));
}

} // namespace
