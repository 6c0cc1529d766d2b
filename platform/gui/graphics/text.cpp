#include "platform/gui/graphics/text.h"

#include "platform/gui/graphics/utf.h"

namespace kit {

Text::Text(std::string_view utf8, Font font, Justification justification, bool multiLine)
    : Text(toUtf32(utf8), std::move(font), justification, multiLine) {}

std::string Text::utf8() const {
    return toUtf8(text_);
}

void Text::setText(std::string_view utf8) {
    text_ = toUtf32(utf8);
}

} // namespace kit
