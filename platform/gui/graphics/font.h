// Fonts of the GUI kit: a face at a size, measured in logical units.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

namespace detail {
class FontFace;
}

/// One line of a laid-out text: characters [begin, end) are drawn; the spaces and the line
/// break after `end` are not. The next line starts at the next span's `begin`.
struct LineSpan {
    int begin = 0;
    int end = 0;
};

/// A font face from TrueType or OpenType bytes at a size in logical units per em, made for a
/// display density `dpiScale` (device pixels per logical unit). It is a cheap value: faces are
/// opened once per process and shared. The canvas rasterises glyphs at size x its own density
/// in device pixels, so text stays sharp at any density, while every measurement below is in
/// logical units and does not depend on the density.
class Font {
public:
    /// The kit's default face (the embedded regular weight).
    explicit Font(float size = 12.0f, float dpiScale = 1.0f);
    /// A face read from `data`, which must stay valid for the rest of the process (embedded
    /// font records do). Unreadable data gives a font that measures and draws nothing.
    Font(float size, const unsigned char* data, std::size_t dataSize, float dpiScale = 1.0f);

    [[nodiscard]] float size() const { return size_; }
    [[nodiscard]] float dpiScale() const { return dpiScale_; }
    [[nodiscard]] Font withSize(float size) const;
    [[nodiscard]] Font withDpiScale(float dpiScale) const;
    [[nodiscard]] bool isValid() const;

    /// Distance between baselines of consecutive lines.
    [[nodiscard]] float lineHeight() const;
    [[nodiscard]] float ascent() const;
    [[nodiscard]] float descent() const;
    /// Height of capital letters above the baseline.
    [[nodiscard]] float capitalHeight() const;

    [[nodiscard]] float characterWidth(char32_t c) const;
    [[nodiscard]] float stringWidth(std::u32string_view text) const;
    [[nodiscard]] float stringWidth(std::string_view utf8) const;

    /// `utf8` as it is when it fits in `width`, else its longest start (without trailing
    /// spaces) that fits followed by an ellipsis; just the ellipsis, or nothing, in a box too
    /// narrow for more.
    [[nodiscard]] std::string shortened(std::string_view utf8, float width) const;

    /// Word-wrapped lines of `text` in `width`: lines break at '\n', and before a word that
    /// would pass the width (after the spaces in front of it, which may hang past the edge); a
    /// word wider than the whole width breaks after its last '/' that fits (a path keeps its
    /// folder names whole), else between characters. A width of 0 or less wraps only at '\n'.
    /// Always at least one line.
    [[nodiscard]] std::vector<LineSpan> lineSpans(std::u32string_view text, float width) const;
    /// `text` as it is when it wraps in `width` into at most `maxLines` lines; else with its
    /// words wider than a line (long names, paths) cut in their middle, the widest first, an
    /// ellipsis in place of what is cut, until it does: its start and its end stay readable.
    /// Each cut keeps as much of its word as the lines allow. Text without such words, or
    /// still too long once each is cut to a line, is left as far as it got.
    [[nodiscard]] std::u32string fitted(std::u32string_view text, float width, int maxLines) const;
    /// Index of the first character of each line after the first.
    [[nodiscard]] std::vector<int> lineBreaks(std::u32string_view text, float width) const;
    [[nodiscard]] int lineCount(std::u32string_view text, float width) const;
    /// Height of the text wrapped in `width`: line count x line height.
    [[nodiscard]] float heightForWidth(std::u32string_view text, float width) const;

    /// Index of the caret position in `line` nearest to `x` (0 = before the first character).
    [[nodiscard]] int caretIndexAt(std::u32string_view line, float x) const;

    /// The shared face (the canvas draws through it).
    [[nodiscard]] const std::shared_ptr<detail::FontFace>& face() const { return face_; }

private:
    Font(std::shared_ptr<detail::FontFace> face, float size, float dpiScale);

    std::shared_ptr<detail::FontFace> face_;
    float size_ = 12.0f;
    float dpiScale_ = 1.0f;
};

} // namespace kit
