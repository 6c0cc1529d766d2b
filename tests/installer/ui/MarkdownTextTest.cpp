// The changelog's Markdown subset: lines, inline spans and the styled, wrapped layout.
#include "installer/ui/MarkdownText.h"
#include "installer/ui/ChangelogOverlay.h"
#include "platform/gui/graphics/utf.h"

#include <gtest/gtest.h>

namespace ovinstaller {
namespace {

using K = MarkdownLine::Kind;

std::string describe(const std::vector<MarkdownLine>& lines) {
    std::string out;
    for (const MarkdownLine& line : lines) {
        static const char* const kNames[] = {"H", "P", "B", "_"};
        out += kNames[line.kind];
        out += std::to_string(line.level);
        if (line.kind != K::Blank) {
            out += ':';
            out += kit::toUtf8(line.text);
        }
        out += "|";
    }
    return out;
}

std::string describe(const std::vector<TextRun>& runs) {
    std::string out;
    for (const TextRun& run : runs) {
        out += run.bold ? "[b:" : "[";
        out += kit::toUtf8(run.text);
        out += ']';
    }
    return out;
}

struct LineCase {
    const char* markdown;
    const char* lines; // kind and level per line: H heading, P paragraph, B bullet, _ blank
};

TEST(Markdown, ParsesTheSubsetIntoLines) {
    const LineCase cases[] = {
        // The payload's changelog with CR LF: the title goes, no blank comes first.
        {"# Changelog\r\n\r\n## 1.0.0\r\n\r\n- First release\r\n",
         "H1:1.0.0|_0|B0:First release|_0|"},
        {"\xEF\xBB\xBF# Title\ntext", "P0:text|"},
        {"intro\n# Again", "P0:intro|H0:Again|"},
        {"text\n#### four\n###### six", "P0:text|H2:four|H2:six|"},
        {"text\n\n####### seven\n\n#nospace", "P0:text|_0|P0:####### seven|_0|P0:#nospace|"},
        {"- a\n  - b\n\t- c\n- d", "B0:a|B1:b|B2:c|B0:d|"},
        {"- a\n    - b\n  - c", "B0:a|B1:b|B1:c|"},
        {"- item\ncontinued here", "B0:item continued here|"},
        {"one\ntwo\n\nthree", "P0:one two|_0|P0:three|"},
        {"- a\n\n  - b", "B0:a|_0|B1:b|"},
        {"- a\n\n# H\n  - b", "B0:a|_0|H0:H|B0:b|"},
        {"> quoted\n>\nafter", "P0:quoted|_0|P0:after|"},
        {"* star bullet\n-nospace", "B0:star bullet -nospace|"},
        {"\n\n\ntext\n\n\n", "P0:text|_0|"},
        {"", ""},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.markdown);
        EXPECT_EQ(describe(parseMarkdown(c.markdown)), c.lines);
    }
}

TEST(Markdown, InlineSpans) {
    const std::pair<const char32_t*, const char*> cases[] = {
        {U"plain text", "[plain text]"},
        {U"a **bold** b", "[a ][b:bold][ b]"},
        {U"**bold**plain", "[b:bold][plain]"},
        {U"use `code` here", "[use ][code][ here]"},
        {U"an *emphasis* word", "[an ][emphasis][ word]"},
        {U"** x**", "[** x**]"}, // "**" before a space is text, both asterisks
        {U"**", "[**]"},
        {U"a **unclosed", "[a **unclosed]"},
        {U"a **b* c", "[a ][*b][ c]"}, // no closing "**": a single-star span takes it
        {U"a * b", "[a * b]"},
        {U"``", "[``]"},
        {U"`a` `", "[a][ `]"},
        {U"**a**", "[b:a]"},
    };
    for (const auto& [text, runs] : cases) {
        SCOPED_TRACE(kit::toUtf8(text));
        EXPECT_EQ(describe(inlineRuns(text)), runs);
    }
}

struct Styled {
    std::string text;
    bool bold;
    float x, y;
};

std::vector<Styled> styled(ChangelogText& text, float width) {
    text.layout(width, 1);
    std::vector<Styled> out;
    for (const TextItem& item : text.items())
        out.push_back({kit::toUtf8(item.text), item.bold, item.x, item.y});
    return out;
}

TEST(Markdown, LaysOutStyledWrappedLines) {
    ChangelogText text;
    text.setUnit(10);
    text.setMarkdown("# Title\n## Version\n\n- **New:** bold**then**plain\n  - nested item\n");
    const auto items = styled(text, 1000);
    ASSERT_EQ(items.size(), 8u);
    EXPECT_EQ(items[0].text, "Version");
    EXPECT_FLOAT_EQ(text.items()[0].font.size(), 40); // a level-1 heading: bold face at 4u
    EXPECT_FLOAT_EQ(items[0].y, 10 + 10); // top unit + the space above a level-1 heading
    EXPECT_EQ(items[1].text, "\u2022");
    EXPECT_FLOAT_EQ(items[1].x, 5);
    EXPECT_EQ(items[2].text, "New:");
    EXPECT_TRUE(items[2].bold);
    EXPECT_FLOAT_EQ(items[2].x, 40);
    // A change of weight starts a new item after the space.
    EXPECT_EQ(items[3].text, "bold");
    EXPECT_FALSE(items[3].bold);
    EXPECT_EQ(items[4].text, "then");
    EXPECT_TRUE(items[4].bold);
    EXPECT_EQ(items[5].text, "plain");
    EXPECT_FALSE(items[5].bold);
    EXPECT_GT(items[5].x, items[4].x); // one word of three pieces, no space between them
    EXPECT_EQ(items[6].text, "\u2022");
    EXPECT_FLOAT_EQ(items[6].x, 45); // nested bullet: 0.5u + 4u
    EXPECT_EQ(items[7].text, "nested item");
    EXPECT_FLOAT_EQ(items[7].x, 80); // its text: 4u + 4u
    EXPECT_EQ(items[7].y, items[6].y);
    EXPECT_GT(items[7].y, items[5].y);

    // Narrow: every word on its own line, the long one overflowing at x0.
    text.setMarkdown("short extraordinarilylongword");
    const auto narrow = styled(text, 50);
    ASSERT_EQ(narrow.size(), 2u);
    EXPECT_EQ(narrow[1].text, "extraordinarilylongword");
    EXPECT_FLOAT_EQ(narrow[1].x, 0);
    EXPECT_GT(narrow[1].y, narrow[0].y);

    text.setMarkdown("");
    EXPECT_TRUE(styled(text, 500).empty());
    EXPECT_FLOAT_EQ(text.contentHeight(), 20); // 2u
}

} // namespace
} // namespace ovinstaller
