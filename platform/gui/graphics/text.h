// A text block for the canvas: characters, font, placement in a box and line wrapping.
#pragma once

#include "platform/gui/graphics/font.h"

#include <string>
#include <string_view>

namespace kit {

/// Placement of text in its box: horizontal and vertical flags combined with |. Without a
/// horizontal flag text is centred; without a vertical flag it is centred vertically.
enum class Justification : unsigned {
    Center = 0,
    Left = 1,
    Right = 2,
    Top = 4,
    Bottom = 8,
    TopLeft = Top | Left,
    TopRight = Top | Right,
    BottomLeft = Bottom | Left,
    BottomRight = Bottom | Right,
};

constexpr Justification operator|(Justification a, Justification b) {
    return Justification(unsigned(a) | unsigned(b));
}
constexpr bool hasFlag(Justification value, Justification flag) {
    return (unsigned(value) & unsigned(flag)) != 0;
}

/// UTF-32 characters with their font, justification and whether they wrap over several lines
/// (a single-line text ignores '\n' breaks and never wraps).
class Text {
public:
    Text() = default;
    Text(std::u32string text, Font font, Justification justification = Justification::Center,
         bool multiLine = false)
        : text_(std::move(text)), font_(std::move(font)), justification_(justification),
          multiLine_(multiLine) {}
    Text(std::string_view utf8, Font font, Justification justification = Justification::Center,
         bool multiLine = false);

    [[nodiscard]] const std::u32string& text() const { return text_; }
    [[nodiscard]] std::string utf8() const;
    void setText(std::u32string text) { text_ = std::move(text); }
    void setText(std::string_view utf8);

    [[nodiscard]] const Font& font() const { return font_; }
    void setFont(Font font) { font_ = std::move(font); }

    [[nodiscard]] Justification justification() const { return justification_; }
    void setJustification(Justification justification) { justification_ = justification; }

    [[nodiscard]] bool multiLine() const { return multiLine_; }
    void setMultiLine(bool multiLine) { multiLine_ = multiLine; }

private:
    std::u32string text_;
    Font font_;
    Justification justification_ = Justification::Center;
    bool multiLine_ = false;
};

} // namespace kit
