/*
 * Tests text measurement, wrapping, shortening and fitting in Font, conversion between UTF-8 and
 * UTF-32, and drawing Text through a Canvas into a Bitmap. The Font checks compare measured widths
 * with each other, not with fixed pixel counts, so they hold for whatever face a plain Font(size)
 * loads. The drawing checks clear a 200 by 100 bitmap, draw white text, and read back the bounding
 * box of inked pixels through test::inkBox to judge placement, clipping and rotation. Case tables
 * run each case under SCOPED_TRACE so that a failure names its case.
 */
#include "platform/gui/graphics/canvas.h"
#include "platform/gui/graphics/font.h"
#include "platform/gui/graphics/utf.h"
#include "resources/fonts/embedded_fonts.h"
#include "tests/platform/gui/pixel_probes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kit {
namespace {

// Turns the [begin, end) index spans from Font::lineSpans into the substrings they cover, so wrap
// cases compare readable lines. Characters between spans appear in no line, such as a line break
// or the spaces hanging at a break.
std::vector<std::u32string> linesOf(const Font& font, const std::u32string& text, float width) {
    std::vector<std::u32string> lines;
    for (const LineSpan& span : font.lineSpans(text, width))
        lines.push_back(text.substr(std::size_t(span.begin), std::size_t(span.end - span.begin)));
    return lines;
}

TEST(FontTest, EmbeddedWeightsAreUsableFaces) {
    using namespace zorvalinth::resources;
    // Each of the four embedded weights must load as a valid face and measure the ten-letter word
    // wider than 40 units at size 14.
    for (const auto* record : {&Quicksand_Light_ttf, &Quicksand_Regular_ttf, &Quicksand_Medium_ttf,
                               &Quicksand_Bold_ttf}) {
        SCOPED_TRACE(record->name);
        const Font font(14, record->data, record->size);
        EXPECT_TRUE(font.isValid());
        EXPECT_GT(font.stringWidth(U"Zorvalinth"), 40.0f);
    }
    // Heavier weights are wider.
    EXPECT_GT(Font(14, Quicksand_Bold_ttf.data, Quicksand_Bold_ttf.size).stringWidth(U"mmmm"),
              Font(14, Quicksand_Light_ttf.data, Quicksand_Light_ttf.size).stringWidth(U"mmmm"));
}

TEST(FontTest, UnreadableBytesGiveAFontThatMeasuresNothing) {
    const unsigned char junk[] = "not a font at all";
    // sizeof includes the terminating null, so all of the array's bytes are handed over.
    const Font font(14, junk, sizeof junk);
    // Construction does not fail on bad bytes: the Font only reports itself invalid and measures
    // every string and line as zero.
    EXPECT_FALSE(font.isValid());
    EXPECT_EQ(font.stringWidth(U"abc"), 0.0f);
    EXPECT_EQ(font.lineHeight(), 0.0f);
}

TEST(FontTest, WidthsAddUpAndScaleWithSizeNotDensity) {
    const Font font(12);
    EXPECT_FLOAT_EQ(font.stringWidth(U"ab"), font.characterWidth('a') + font.characterWidth('b'));
    // Going from size 12 to 24 doubles the width, within 1e-3 for rounding.
    EXPECT_NEAR(Font(24).stringWidth(U"Hello"), 2 * font.stringWidth(U"Hello"), 1e-3f);
    // The second argument is a density; widths stay in layout units, so density 2 measures the
    // same as density 1.
    EXPECT_FLOAT_EQ(Font(12, 2.0f).stringWidth(U"Hello"), font.stringWidth(U"Hello"));
    EXPECT_FLOAT_EQ(font.stringWidth(std::string_view("Hello")), font.stringWidth(U"Hello"));
    EXPECT_GT(font.lineHeight(), font.capitalHeight());
}

TEST(FontTest, WrapsWordsAtTheWidth) {
    const Font font(12);
    // Box widths are set one unit above or below this width so that a case lands just on either
    // side of fitting.
    const float helloWorld = font.stringWidth(U"hello world");
    // longerWord + 1 holds either word alone but not both, since "hello world" is wider than
    // either word plus one.
    const float longerWord = std::max(font.stringWidth(U"hello"), font.stringWidth(U"world"));
    struct Case {
        const char* name;
        std::u32string text;
        float width;
        std::vector<std::u32string> lines;
    };
    // The long-word case takes as many letters as fit: the width of "abc" plus half a unit holds
    // three letters, so eight letters give lines of 3, 3 and 2. The path case prefers to break
    // after a '/' over breaking between letters. A width of 0 wraps only at line breaks, and empty
    // text still makes one line.
    const std::vector<Case> cases = {
        {"fits", U"hello world", helloWorld + 1, {U"hello world"}},
        {"breaks at the space", U"hello world", helloWorld - 1, {U"hello", U"world"}},
        {"spaces hang at the break", U"hello   world", longerWord + 1, {U"hello", U"world"}},
        {"line breaks are kept", U"a\nb", 1000, {U"a", U"b"}},
        {"empty lines are kept", U"a\n\nb", 1000, {U"a", U"", U"b"}},
        {"leading spaces are kept", U"  a", 1000, {U"  a"}},
        {"a long word breaks between letters",
         U"abcdefgh",
         font.stringWidth(U"abc") + 0.5f,
         {U"abc", U"def", U"gh"}},
        {"a long path breaks after a separator",
         U"to /aaaa/aaaa/aaaa/aaaa",
         font.stringWidth(U"/aaaa/aaaa/") + 0.5f,
         {U"to", U"/aaaa/aaaa/", U"aaaa/aaaa"}},
        {"no width wraps only at line breaks",
         U"hello world\nagain",
         0,
         {U"hello world", U"again"}},
        {"empty text is one empty line", U"", 100, {U""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(linesOf(font, c.text, c.width), c.lines);
        // lineCount and heightForWidth must agree with the spans; the height is lines times
        // lineHeight, so empty text gives one lineHeight, not zero.
        EXPECT_EQ(font.lineCount(c.text, c.width), int(c.lines.size()));
        EXPECT_FLOAT_EQ(font.heightForWidth(c.text, c.width),
                        float(c.lines.size()) * font.lineHeight());
    }
    // lineBreaks returns the start index of each line after the first: "world" starts at 6, after
    // the space.
    EXPECT_EQ(font.lineBreaks(U"hello world", helloWorld - 1), std::vector<int>{6});

    // A folder name longer than a line breaks between letters after its separator.
    const auto lines = linesOf(font, U"/a/" + std::u32string(30, U'b'), font.stringWidth(U"bbbb"));
    // Thirty b's in the width of four make many lines; the first holds only the part up to the
    // last separator, and every later line holds only b's.
    ASSERT_GT(lines.size(), 2u);
    EXPECT_EQ(lines[0], U"/a/");
    for (size_t i = 1; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].find_first_not_of(U'b'), std::u32string::npos);
}

TEST(FontTest, ShortensAtTheEndWithAnEllipsis) {
    const Font font(12);
    const std::string text = "Harpsichord Frightened";
    const float full = font.stringWidth(text);
    // A width equal to the full width counts as fitting.
    EXPECT_EQ(font.shortened(text, full), text) << "fits: unchanged";
    // At 60% of the full width the text must be cut and end with the ellipsis within that width.
    const std::string cut = font.shortened(text, full * 0.6f);
    EXPECT_LE(font.stringWidth(cut), full * 0.6f);
    ASSERT_GE(cut.size(), 4u);
    EXPECT_EQ(cut.substr(cut.size() - 3), "\xe2\x80\xa6");
    // The bytes before the ellipsis must equal the text's own start.
    EXPECT_EQ(text.compare(0, cut.size() - 3, cut, 0, cut.size() - 3), 0) << "the start is kept";
    // The width of "Harpsichord " plus the ellipsis would hold the trailing space too, but the
    // space is dropped before the ellipsis.
    EXPECT_EQ(font.shortened("Harpsichord Frightened", font.stringWidth("Harpsichord \u2026")),
              "Harpsichord\u2026")
        << "no space before the ellipsis";
    // Room for exactly the ellipsis gives the ellipsis alone; room for less than it, as with width
    // 1, gives an empty string.
    EXPECT_EQ(font.shortened(text, font.characterWidth(U'\u2026')), "\u2026");
    EXPECT_EQ(font.shortened(text, 1), "") << "too narrow for anything";
}

// Text too long for its lines keeps its start and end: the words wider than a line are cut in
// their middle, keeping as much as the lines allow; other text is left as it is.
TEST(FontTest, FittedCutsWordsWiderThanALineInTheirMiddle) {
    const Font font(12);
    // One unit of slack so that "Could not unpack the file" fits one line exactly.
    const float width = font.stringWidth(U"Could not unpack the file") + 1;
    // A 300-letter run with no break point, far wider than one line.
    const std::u32string name = U"Factory/" + std::u32string(300, U'x') + U".ovpreset";
    const std::u32string start = U"Could not unpack ";
    const std::u32string end = U" from presets.zip: File name too long";
    const std::u32string message = start + name + end;
    const std::u32string prose = U"one two three four five six seven eight nine ten eleven";
    const std::u32string twoNames =
        std::u32string(200, U'a') + U" and " + std::u32string(200, U'b') + U" differ";
    EXPECT_EQ(font.fitted(message, width, 100), message) << "fits: unchanged";
    // Prose longer than two lines is still left alone, because fitted only cuts words wider than a
    // line.
    EXPECT_EQ(font.fitted(prose, width, 2), prose) << "no word wider than a line: unchanged";
    // With 5 or 8 lines, the name gets a single ellipsis in its middle and is kept long enough to
    // fill exactly that many lines; the words around it are not touched.
    for (const int lines : {5, 8}) {
        SCOPED_TRACE(lines);
        const std::u32string fitted = font.fitted(message, width, lines);
        EXPECT_EQ(font.lineCount(fitted, width), lines) << "as much kept as the lines allow";
        EXPECT_TRUE(fitted.starts_with(start + U"Factory/xx")) << toUtf8(fitted);
        EXPECT_TRUE(fitted.ends_with(U"xx.ovpreset" + end));
        EXPECT_EQ(std::count(fitted.begin(), fitted.end(), U'\u2026'), 1);
    }
    // Three lines leave the name one line's worth: it gives way, the words around it do not.
    const std::u32string three = font.fitted(message, width, 3);
    EXPECT_EQ(font.lineCount(three, width), 3);
    // At three lines the two lines of surrounding words take most of the room, so the name shrinks
    // to its first letter, the ellipsis and its tail.
    EXPECT_TRUE(three.starts_with(start + U"F") && three.ends_with(U"t" + end)) << toUtf8(three);
    // Cutting the wider word to a line is not enough: both are cut.
    const std::u32string both = font.fitted(twoNames, width, 3);
    EXPECT_LE(font.lineCount(both, width), 3);
    EXPECT_EQ(std::count(both.begin(), both.end(), U'\u2026'), 2);
    EXPECT_TRUE(both.starts_with(U"aa") && both.ends_with(U"bb differ"));
    // Still too long once every such word fits a line: left as far as it got.
    EXPECT_GT(font.lineCount(font.fitted(prose + U" " + name, width, 1), width), 1);
}

TEST(FontTest, CaretIndexIsTheNearestGap) {
    const Font font(12);
    const std::u32string text = U"abc";
    const float a = font.characterWidth('a');
    // caretIndexAt clamps and rounds to the nearest gap between characters. A negative x gives 0;
    // 0.4 of an 'a' is nearer gap 0 and 0.6 nearer gap 1; anything past the end gives the length,
    // 3.
    EXPECT_EQ(font.caretIndexAt(text, -5), 0);
    EXPECT_EQ(font.caretIndexAt(text, a * 0.4f), 0);
    EXPECT_EQ(font.caretIndexAt(text, a * 0.6f), 1);
    EXPECT_EQ(font.caretIndexAt(text, 1000), 3);
}

TEST(UtfTest, ConvertsBothWaysAndReplacesMalformedInput) {
    EXPECT_EQ(toUtf32("a\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb9"), U"a\u00e9\u20ac\U0001F3B9");
    EXPECT_EQ(toUtf8(U"a\u00e9\u20ac\U0001F3B9"), "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb9");
    struct Case {
        const char* name;
        std::string bytes;
        std::u32string text;
    };
    // Each malformed form decodes to a single U+FFFD, even where several bytes are consumed, as in
    // the truncated sequence.
    const std::vector<Case> cases = {
        {"stray continuation", "a\x80z", U"a\uFFFDz"},
        {"truncated sequence", "a\xe2\x82", U"a\uFFFD"},
        {"overlong slash", "\xc0\xaf", U"\uFFFD"},
        {"encoded surrogate", "\xed\xa0\x80", U"\uFFFD"},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", U"\uFFFD"},
        {"invalid lead byte", "\xff", U"\uFFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toUtf32(c.bytes), c.text);
    }
    // A lone surrogate in UTF-32 is not encoded as it is but replaced with the replacement
    // character's encoding.
    EXPECT_EQ(toUtf8(std::u32string(1, char32_t(0xd800))), "\xef\xbf\xbd");
}

// ---- Drawn text ----

class TextDrawingTest : public ::testing::Test {
protected:
    // Clears the bitmap, draws in white and returns the ink box. If nothing was inked, the
    // expectation fails and a zero box is returned so the caller's checks can still run.
    test::InkBox draw(const Text& text, Bounds box, bool rotated = false) {
        bitmap.fill(Color());
        // The region and its clip both span the whole bitmap, so only the text box itself limits
        // the ink.
        canvas.setRegion({0, 0}, 200, 100, {0, 0, 200, 100});
        canvas.setColor(0xffffffffu);
        if (rotated)
            canvas.rotatedText(text, box.x, box.y, box.width, box.height);
        else
            canvas.text(text, box.x, box.y, box.width, box.height);
        const auto ink = test::inkBox(bitmap);
        EXPECT_TRUE(ink.has_value());
        return ink.value_or(test::InkBox{0, 0, 0, 0});
    }
    // The canvas draws into this bitmap, so the bitmap is declared first and is built before the
    // canvas.
    Bitmap bitmap{200, 100};
    Canvas canvas{bitmap};
};

TEST_F(TextDrawingTest, JustificationPlacesTheInkInTheBox) {
    // The box spans x 20..179 and y 20..79, the inclusive limits checked below.
    const Bounds box{20, 20, 160, 60};
    const Font font(14);
    struct Case {
        Justification justification;
        bool nearLeft, nearRight, nearTop, nearBottom;
    };
    const Case cases[] = {
        {Justification::TopLeft, true, false, true, false},
        {Justification::BottomRight, false, true, false, true},
        {Justification::Left, true, false, false, false},
        {Justification::Center, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.justification));
        const test::InkBox ink = draw(Text(U"Hello", font, c.justification), box);
        EXPECT_GE(ink.left, 20);
        EXPECT_LE(ink.right, 179);
        EXPECT_GE(ink.top, 20);
        EXPECT_LE(ink.bottom, 79);
        // Near means the ink starts within 4 pixels of the left or right edge, or within 6 of the
        // top or bottom.
        EXPECT_EQ(ink.left < 24, c.nearLeft);
        EXPECT_EQ(ink.right > 175, c.nearRight);
        EXPECT_EQ(ink.top < 26, c.nearTop);
        EXPECT_EQ(ink.bottom > 73, c.nearBottom);
        if (c.justification == Justification::Center) {
            // The centre of the box is (20 + 160 / 2, 20 + 60 / 2) = (100, 50); the vertical
            // tolerance is wider because glyph ink is not centred on the line.
            EXPECT_NEAR((ink.left + ink.right) / 2.0, 100, 2);
            EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 50, 3);
        }
    }
}

TEST_F(TextDrawingTest, MultiLineTextWrapsDownwards) {
    const Font font(12);
    const test::InkBox one =
        draw(Text(U"one two three four", font, Justification::TopLeft), {0, 0, 60, 100});
    const test::InkBox wrapped =
        draw(Text(U"one two three four", font, Justification::TopLeft, true), {0, 0, 60, 100});
    // The unwrapped line is longer than 60 pixels and is clipped, so its ink reaches pixel 57 to
    // 59.
    EXPECT_GE(one.right, 57); // a single line runs to the box's edge, where it is cut
    EXPECT_LT(one.right, 60);
    EXPECT_LT(wrapped.right, 60);
    // More than twice the single line's height means at least three lines.
    EXPECT_GT(wrapped.height(), 2 * one.height());
}

// A long name in a narrow column stops at the column's edge, whichever way it is justified or
// turned, and a box lower than the line cuts it too.
TEST_F(TextDrawingTest, TextNeverLeavesItsBox) {
    const std::u32string longName = U"A preset name far too long for its column";
    const struct {
        Bounds box;
        Justification justification;
        bool rotated;
    } cases[] = {
        {{30, 20, 80, 30}, Justification::Left, false},
        {{30, 20, 80, 30}, Justification::Right, false},
        {{30, 20, 80, 30}, Justification::Center, false},
        {{30, 40, 80, 6}, Justification::Left, false},
        {{90, 10, 20, 60}, Justification::Left, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.justification) + 100 * c.rotated);
        const test::InkBox ink = draw(Text(longName, Font(14), c.justification), c.box, c.rotated);
        EXPECT_GE(ink.left, int(c.box.x));
        // right() and bottom() lie one past the box, hence the strict less-than; this also covers
        // the box only 6 pixels high and the rotated one.
        EXPECT_LT(ink.right, int(c.box.right()));
        EXPECT_GE(ink.top, int(c.box.y));
        EXPECT_LT(ink.bottom, int(c.box.bottom()));
    }
}

// Wrapped text taller than its box is drawn fitted to it (Font::fitted): no line is cut at the
// box's top or bottom, so a message's start and its reason after a long name both show.
TEST_F(TextDrawingTest, WrappedTextTallerThanItsBoxKeepsItsStartAndEnd) {
    const Font font(12);
    const Bounds box{10, 20, 180, 66}; // four lines and a little
    const Text message(U"Could not unpack " + std::u32string(150, U'x') +
                           U" from a.zip: File name too long",
                       font, Justification::Center, true);
    const test::InkBox ink = draw(message, box);
    // No line is clipped: the ink stays clear of both the box's top and bottom edges.
    EXPECT_GT(ink.top, int(box.y));
    EXPECT_LT(ink.bottom, int(box.bottom()) - 1);
    // Keeps a copy of the pixels, because the next draw clears the bitmap.
    const Bitmap drawn = bitmap;
    // The whole lines that fit in the box's height, which the comment on the box gives as four.
    const int lines = int(box.height / font.lineHeight());
    draw(Text(font.fitted(message.text(), box.width, lines), font, Justification::Center, true),
         box);
    // Drawing over-tall wrapped text must be pixel-identical to drawing Font::fitted's result for
    // that many lines.
    EXPECT_TRUE(std::equal(drawn.pixels(), drawn.pixels() + 200 * 100, bitmap.pixels()));
}

TEST_F(TextDrawingTest, GlyphsAreRasterisedAtDeviceResolution) {
    // 12 units at density 2 must give exactly the pixels of 24 units at density 1: glyphs are
    // drawn at the device size, never scaled up from a smaller raster.
    Bitmap doubled(200, 100);
    // At density 2 the 200 by 100 pixel bitmap is 100 by 50 units, which the region below covers.
    Canvas dense(doubled, 2.0f);
    dense.setRegion({0, 0}, 100, 50, {0, 0, 100, 50});
    dense.setColor(0xffffffffu);
    // The box at 5, 5, 90 by 40 units covers the same pixels as the density-1 box at 10, 10, 180
    // by 80 drawn next.
    dense.text(Text(U"Sharp 123", Font(12, 2.0f), Justification::TopLeft), 5, 5, 90, 40);
    draw(Text(U"Sharp 123", Font(24), Justification::TopLeft), {10, 10, 180, 80});
    int different = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            different += doubled.pixel(x, y) != bitmap.pixel(x, y);
    EXPECT_EQ(different, 0);
}

TEST_F(TextDrawingTest, RotatedTextReadsUpwardsFromTheBoxBottom) {
    const test::InkBox ink =
        draw(Text(U"VERTICAL", Font(14), Justification::Left), {90, 0, 20, 100}, true);
    // Ink more than three times taller than wide shows the text runs vertically in the 20-wide
    // column.
    EXPECT_GT(ink.height(), 3 * ink.width());
    EXPECT_GT(ink.bottom, 95); // starts at the bottom...
    EXPECT_GT(ink.top, 20);    // ...and does not reach the top
    EXPECT_GE(ink.left, 90);
    EXPECT_LE(ink.right, 109);
}

} // namespace
} // namespace kit
