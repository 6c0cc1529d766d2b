#pragma once

#include "platform/gui/graphics/font.h"
#include "platform/gui/graphics/text.h"

namespace ovinstaller {

// The installer's two faces (Source Sans Pro, embedded).
[[nodiscard]] kit::Font regularFont(float size, float dpiScale = 1.0f);
[[nodiscard]] kit::Font boldFont(float size, float dpiScale = 1.0f);

// The installer's justification codes: 1 left, 2 right, 16 top, 32 bottom; without a
// horizontal or vertical bit the text is centred that way.
[[nodiscard]] kit::Justification justificationOf(int code);

// The embedded SVG document picked by an icon kind (0..9; any other kind is the folder).
struct IconData {
    const unsigned char* data;
    std::size_t size;
};
[[nodiscard]] IconData iconForKind(int kind);

} // namespace ovinstaller
