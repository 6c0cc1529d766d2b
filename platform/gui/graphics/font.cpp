/*
 * Measures and wraps text for Font. Widths are the shared face's per-glyph advances in ems times
 * the size: a tab counts as a space and '\n' counts as zero. lineSpans is the single wrapping
 * pass. lineBreaks, lineCount and heightForWidth are derived from it, and fitted calls it
 * repeatedly while cutting over-wide words in their middle. shortened cuts only at the end.
 * Nothing here reads dpiScale, so every result is in logical units.
 */
#include "platform/gui/graphics/font.h"

#include "platform/gui/graphics/detail/font_face.h"
#include "platform/gui/graphics/utf.h"
#include "resources/fonts/embedded_fonts.h"

#include <algorithm>

namespace kit {
namespace {

constexpr char32_t kEllipsis = U'\u2026';

bool isSpace(char32_t c) {
    return c == ' ' || c == '\t';
}

// A run of characters between spaces and line breaks: [begin, end) of its text.
struct Word {
    std::size_t begin = 0, end = 0;
};

// The widest word of `text`, or an empty one when it has none.
Word widestWord(const Font& font, std::u32string_view text) {
    Word widest;
    // Starting at -1 lets the first word be taken even when its width is 0; text with no words
    // returns the empty Word {0, 0}.
    float widestWidth = -1;
    for (std::size_t i = 0; i < text.size();) {
        if (isSpace(text[i]) || text[i] == '\n') {
            ++i;
            continue;
        }
        Word word{i, i};
        while (word.end < text.size() && !isSpace(text[word.end]) && text[word.end] != '\n')
            ++word.end;
        if (const float width = font.stringWidth(text.substr(i, word.end - i));
            width > widestWidth) {
            widest = word;
            widestWidth = width;
        }
        i = word.end;
    }
    return widest;
}

// The largest n in [0, last] for which `holds`(n) is true, given that it holds for 0 and, as n
// grows, stops holding at most once.
template <typename Holds> std::size_t largestHolding(std::size_t last, const Holds& holds) {
    std::size_t low = 0, high = last;
    while (low < high) {
        // Rounding middle up guarantees progress: with low 0 and high 1, middle is 1, so either
        // low or high moves.
        const std::size_t middle = high - (high - low) / 2;
        if (holds(middle))
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

} // namespace

Font::Font(float size, float dpiScale)
    : Font(size, zorvalinth::resources::Quicksand_Regular_ttf.data,
           zorvalinth::resources::Quicksand_Regular_ttf.size, dpiScale) {}

Font::Font(float size, const unsigned char* data, std::size_t dataSize, float dpiScale)
    : Font(detail::FontFace::get(data, dataSize), size, dpiScale) {}

// A negative size becomes 0 and a non-positive dpiScale becomes 1.
Font::Font(std::shared_ptr<detail::FontFace> face, float size, float dpiScale)
    : face_(std::move(face)), size_(std::max(size, 0.0f)),
      dpiScale_(dpiScale > 0 ? dpiScale : 1.0f) {}

Font Font::withSize(float size) const {
    return Font(face_, size, dpiScale_);
}

Font Font::withDpiScale(float dpiScale) const {
    return Font(face_, size_, dpiScale);
}

bool Font::isValid() const {
    // face_ is not null for fonts made by these constructors: FontFace::get returns a face object
    // even for unreadable bytes.
    return face_->isValid();
}

float Font::lineHeight() const {
    return face_->lineHeight() * size_;
}

float Font::ascent() const {
    return face_->ascent() * size_;
}

float Font::descent() const {
    return face_->descent() * size_;
}

float Font::capitalHeight() const {
    return face_->capitalHeight() * size_;
}

float Font::characterWidth(char32_t c) const {
    if (c == '\n') return 0;
    return face_->glyph(c == '\t' ? U' ' : c).advance * size_;
}

float Font::stringWidth(std::u32string_view text) const {
    float width = 0;
    for (char32_t c : text)
        width += characterWidth(c);
    return width;
}

float Font::stringWidth(std::string_view utf8) const {
    return stringWidth(toUtf32(utf8));
}

std::string Font::shortened(std::string_view utf8, float width) const {
    std::u32string text = toUtf32(utf8);
    if (stringWidth(text) <= width) return std::string(utf8);
    // Room left for text once the ellipsis is reserved; when the ellipsis alone is wider than the
    // box, the result is empty.
    const float room = width - characterWidth(kEllipsis);
    if (room < 0) return {};
    float used = 0;
    std::size_t kept = 0;
    while (kept < text.size() && used + characterWidth(text[kept]) <= room)
        used += characterWidth(text[kept++]);
    // Spaces before the ellipsis are dropped, so "ab cd" cut after "ab " becomes "ab…".
    while (kept > 0 && text[kept - 1] == U' ')
        --kept;
    text.resize(kept);
    text.push_back(kEllipsis);
    return toUtf8(text);
}

std::vector<LineSpan> Font::lineSpans(std::u32string_view text, float width) const {
    const int count = int(text.size());
    const bool wrap = width > 0;
    std::vector<LineSpan> lines;
    int lineStart = 0;
    float lineWidth = 0;
    // The last run of spaces after a word in the current line: [spacesBegin, spacesEnd).
    int spacesBegin = -1;
    int spacesEnd = -1;
    // Just after the last path separator of the current line: where a word too long for any
    // line (a path) breaks, keeping its folder names whole.
    int afterSeparator = -1;
    const auto trimmedEnd = [&](int end) {
        while (end > lineStart && isSpace(text[std::size_t(end - 1)]))
            --end;
        return end;
    };
    for (int i = 0; i < count; ++i) {
        const char32_t c = text[std::size_t(i)];
        if (c == '\n') {
            lines.push_back({lineStart, trimmedEnd(i)});
            lineStart = i + 1;
            lineWidth = 0;
            spacesBegin = spacesEnd = afterSeparator = -1;
            continue;
        }
        const float advance = characterWidth(c);
        if (isSpace(c)) {
            // A run of spaces starts only after a non-space, so spaces at the start of a line
            // never become a break point.
            if (i > lineStart && !isSpace(text[std::size_t(i - 1)])) spacesBegin = i;
            if (spacesBegin >= 0) spacesEnd = i + 1;
            lineWidth += advance;
            continue;
        }
        // Only a non-space character can trigger a break, which is why trailing spaces may hang
        // past the edge. i > lineStart keeps at least one character per line, so a single glyph
        // wider than the width cannot loop into empty lines.
        if (wrap && i > lineStart && lineWidth + advance > width) {
            if (spacesBegin > lineStart) {
                lines.push_back({lineStart, spacesBegin});
                lineStart = spacesEnd;
            } else {
                // With no space in the line, the line ends just after its last '/', or else right
                // before the current character.
                const int end = afterSeparator > lineStart ? afterSeparator : i;
                lines.push_back({lineStart, end});
                lineStart = end;
            }
            // The width of the part carried to the new line, [lineStart, i); the current
            // character's advance is added below.
            lineWidth =
                stringWidth(text.substr(std::size_t(lineStart), std::size_t(i - lineStart)));
            spacesBegin = spacesEnd = afterSeparator = -1;
        }
        if (c == '/') afterSeparator = i + 1;
        lineWidth += advance;
    }
    // The last line is always pushed, so empty text gives the single span {0, 0}.
    lines.push_back({lineStart, trimmedEnd(count)});
    return lines;
}

std::u32string Font::fitted(std::u32string_view text, float width, int maxLines) const {
    std::u32string result(text);
    const auto fits = [&](std::u32string_view candidate) {
        return int(lineSpans(candidate, width).size()) <= maxLines;
    };
    // A box narrower than the ellipsis, or fewer than one line, leaves the text unchanged.
    if (width < characterWidth(kEllipsis) || maxLines < 1) return result;
    while (!fits(result)) {
        const Word word = widestWord(*this, result);
        const std::u32string_view whole(result.data() + word.begin, word.end - word.begin);
        // If even the widest word fits on one line, cutting words cannot help, so the text is left
        // as it is.
        if (stringWidth(whole) <= width) break;
        // The word's first and last characters, `kept` of them, around the ellipsis.
        const auto cut = [&](std::size_t kept) {
            // Keeps the first (kept + 1) / 2 and the last kept / 2 characters: "abcdefgh" with
            // kept 5 gives "abc…gh", and kept 0 gives "…".
            std::u32string shortened(whole.substr(0, (kept + 1) / 2));
            shortened += kEllipsis;
            shortened += whole.substr(whole.size() - kept / 2);
            return shortened;
        };
        const auto withCut = [&](std::size_t kept) {
            return result.substr(0, word.begin) + cut(kept) + result.substr(word.end);
        };
        // As much as lets the whole text fit; when nothing does, as much as fits on one line,
        // and the next widest word is cut too.
        const std::size_t last = whole.size() - 1;
        // largestHolding needs its test to hold at 0. This holds in both branches: `enough` covers
        // the first, and the check above ensures the ellipsis alone fits the width for the second.
        // When cutting this word alone cannot make the text fit, it is cut to one line and the
        // loop moves on to the next widest word.
        const bool enough = fits(withCut(0));
        const std::size_t kept =
            enough
                ? largestHolding(last, [&](std::size_t n) { return fits(withCut(n)); })
                : largestHolding(last, [&](std::size_t n) { return stringWidth(cut(n)) <= width; });
        result = withCut(kept);
        if (enough) break;
    }
    return result;
}

std::vector<int> Font::lineBreaks(std::u32string_view text, float width) const {
    const auto spans = lineSpans(text, width);
    std::vector<int> breaks;
    // The first span is skipped because it always starts the text.
    for (std::size_t i = 1; i < spans.size(); ++i)
        breaks.push_back(spans[i].begin);
    return breaks;
}

int Font::lineCount(std::u32string_view text, float width) const {
    return int(lineSpans(text, width).size());
}

float Font::heightForWidth(std::u32string_view text, float width) const {
    return float(lineCount(text, width)) * lineHeight();
}

int Font::caretIndexAt(std::u32string_view line, float x) const {
    float left = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const float advance = characterWidth(line[i]);
        // The caret goes before a character when x lies left of that character's midpoint. With
        // advances of 10, x = 4 gives 0 and x = 6 gives 1.
        if (x < left + advance / 2) return int(i);
        left += advance;
    }
    return int(line.size());
}

} // namespace kit
