/*
 * Picks one of four embedded Quicksand faces by weight and wraps its bytes in a kit font at the
 * requested size and density.
 */
#include "controls/EditorFonts.h"

#include "resources/fonts/embedded_fonts.h"

namespace zorvalinth {

kit::Font makeFont(ovclap::FontWeight weight, float size, float dpiScale) {
    using namespace resources;
    // Three weights are tested in turn; every other weight takes the last arm.
    const auto& record = weight == ovclap::FontWeight::Ultralight ? Quicksand_Light_ttf
                         : weight == ovclap::FontWeight::Light    ? Quicksand_Regular_ttf
                         : weight == ovclap::FontWeight::Semibold ? Quicksand_Bold_ttf
                                                                  : Quicksand_Medium_ttf;
    return kit::Font(size, record.data, record.size, dpiScale);
}

} // namespace zorvalinth
