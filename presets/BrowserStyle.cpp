#include "presets/BrowserStyle.h"

namespace ovclap {

kit::Font makeStyleFont(const BrowserStyle& style, FontWeight weight, float size, float dpi) {
    if (style.fontFactory) return style.fontFactory(weight, size, dpi);
    return kit::Font(size, dpi);
}

} // namespace ovclap
