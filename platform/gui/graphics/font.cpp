#include "platform/gui/graphics/font.h"

#include "platform/gui/graphics/detail/font_face.h"
#include "platform/gui/graphics/utf.h"
#include "resources/fonts/embedded_fonts.h"

#include <algorithm>

namespace kit {
namespace {

bool isSpace(char32_t c) {
    return c == ' ' || c == '\t';
}

} // namespace

Font::Font(float size, float dpiScale)
    : Font(size, zorvalinth::resources::Quicksand_Regular_ttf.data,
           zorvalinth::resources::Quicksand_Regular_ttf.size, dpiScale) {}

Font::Font(float size, const unsigned char* data, std::size_t dataSize, float dpiScale)
    : Font(detail::FontFace::get(data, dataSize), size, dpiScale) {}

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
    constexpr char32_t kEllipsis = U'\u2026';
    const float room = width - characterWidth(kEllipsis);
    if (room < 0) return {};
    float used = 0;
    std::size_t kept = 0;
    while (kept < text.size() && used + characterWidth(text[kept]) <= room)
        used += characterWidth(text[kept++]);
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
            if (i > lineStart && !isSpace(text[std::size_t(i - 1)])) spacesBegin = i;
            if (spacesBegin >= 0) spacesEnd = i + 1;
            lineWidth += advance;
            continue;
        }
        if (wrap && i > lineStart && lineWidth + advance > width) {
            if (spacesBegin > lineStart) {
                lines.push_back({lineStart, spacesBegin});
                lineStart = spacesEnd;
            } else {
                const int end = afterSeparator > lineStart ? afterSeparator : i;
                lines.push_back({lineStart, end});
                lineStart = end;
            }
            lineWidth =
                stringWidth(text.substr(std::size_t(lineStart), std::size_t(i - lineStart)));
            spacesBegin = spacesEnd = afterSeparator = -1;
        }
        if (c == '/') afterSeparator = i + 1;
        lineWidth += advance;
    }
    lines.push_back({lineStart, trimmedEnd(count)});
    return lines;
}

std::vector<int> Font::lineBreaks(std::u32string_view text, float width) const {
    const auto spans = lineSpans(text, width);
    std::vector<int> breaks;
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
        if (x < left + advance / 2) return int(i);
        left += advance;
    }
    return int(line.size());
}

} // namespace kit
