// The standalone's status texts, which the plug-in's settings page shows as they are in a box
// of 300 units at its small text size (Regular, 12).
#include "tools/standalone/StatusText.h"
#include "controls/EditorFonts.h"

#include <gtest/gtest.h>

namespace zvstandalone {
namespace {

// Checks the per-character width bounds against the real font, then that every status text built
// from long, wide or non-Latin names fits kStatusWidth, then exact texts for usual names.
TEST(StatusText, FitsTheSettingsPageStatusBoxWhateverTheNames) {
    const kit::Font font = zorvalinth::makeFont(ovclap::FontWeight::Regular, 12.0f, 1.0f);
    // The bounds the texts are fitted by hold for the font.
    for (char32_t c = 32; c < 127; ++c)
        EXPECT_LE(font.stringWidth(std::u32string(1, c)), widthBound(c)) << char(c);
    // The ellipsis used for cuts, accented Latin, a CJK and a Cyrillic letter.
    for (const char* c : {"\u2026", "\u00DC", "\u00E9", "\u6F22", "\u0416"})
        EXPECT_LE(font.stringWidth(c), widthBound(c)) << c;

    // Sixty W's force a cut.
    const std::string wide(60, 'W');
    const std::string alsa = "HDA Intel PCH: ALC3246 Analog (hw:0,0)";
    const std::string texts[] = {
        stoppedText("system"),
        stoppedText(wide),
        stoppedText(std::string(30, 'i')),
        missingText("USB Audio Interface", "system"),
        missingText(wide, wide),
        missingText(alsa, alsa),
        missingText("\u6F22\u5B57\u6F22\u5B57\u6F22\u5B57\u6F22\u5B57\u6F22\u5B57\u6F22\u5B57",
                    "system"),
        missingMidiText(wide),
        missingMidiText("Keys:Keys MIDI 1 24:0"),
        fitStatus("The device could not be opened: RtApiAlsa::probeDeviceOpen: pcm device "
                  "(hw:1,0) won't open for output."),
        fitStatus(std::string(200, 'W')),
    };
    for (const std::string& text : texts)
        EXPECT_LE(font.stringWidth(text), kStatusWidth) << text;

    EXPECT_EQ(stoppedText("system"), "\"system\" stopped; trying again");
    EXPECT_EQ(missingText("USB DAC", "system"), "No \"USB DAC\"; playing \"system\"");
    EXPECT_EQ(missingText("USB Audio Interface", "system"),
              "No \"USB Audio Interface\"; playing \"system\"")
        << "a usual name whole";
    EXPECT_EQ(missingMidiText("Keys:Keys MIDI 1 24:0"), "No MIDI input \"Keys:Keys MIDI 1 24:0\"");
    EXPECT_EQ(fitStatus("short"), "short");
    // Multi-byte characters begin the name; the checks below require them kept whole and the
    // ellipsis placed before the closing quote, so the cut never splits a character.
    const std::string cut = stoppedText("\u00DCn\u00EFc\u00F6d\u00E9 " + wide);
    EXPECT_EQ(cut.rfind("\"\u00DCn\u00EFc\u00F6d\u00E9 W", 0), 0u) << cut;
    EXPECT_NE(cut.find("\u2026\" stopped"), std::string::npos) << "cut between characters: " << cut;
}

} // namespace
} // namespace zvstandalone
