// The small Markdown subset of the changelog: headings of three sizes, paragraphs, nested
// bullets, blank-line spacing and bold spans; other markers are dropped or shown as text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ovinstaller {

struct MarkdownLine {
    enum Kind { Heading = 0, Paragraph = 1, Bullet = 2, Blank = 3 };
    int kind = Paragraph;
    int level = 0; // heading size 0..2, or bullet depth from 0
    std::u32string text;

    bool operator==(const MarkdownLine&) const = default;
};

// A piece of inline text and whether it is bold.
struct TextRun {
    std::u32string text;
    bool bold = false;

    bool operator==(const TextRun&) const = default;
};

// The document as lines. A first line that is a level-1 heading (the document's title) is
// dropped; a leading byte-order mark too. Never fails: anything unrecognised is a paragraph.
[[nodiscard]] std::vector<MarkdownLine> parseMarkdown(std::string_view utf8);

// Bold "**...**" spans, code "`...`" and emphasis "*...*" spans (both shown plain, markers
// dropped); unmatched markers stay as text, and so does a "**" followed by white space, both of
// its asterisks. Empty runs are not returned.
[[nodiscard]] std::vector<TextRun> inlineRuns(std::u32string_view text);

} // namespace ovinstaller
