#include "platform/gui/graphics/detail/font_face.h"

#include <cairo/cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <map>
#include <numbers>
#include <utility>

namespace kit::detail {
namespace {

// Process-wide and never torn down: faces are few, and cairo keeps glyph caches of its own that
// would otherwise outlive their FreeType faces at exit.
FT_Library library() {
    static FT_Library instance = [] {
        FT_Library lib = nullptr;
        return FT_Init_FreeType(&lib) == 0 ? lib : nullptr;
    }();
    return instance;
}

using FaceKey = std::pair<const unsigned char*, std::size_t>;

std::map<FaceKey, std::shared_ptr<FontFace>>& registry() {
    static auto* faces = new std::map<FaceKey, std::shared_ptr<FontFace>>();
    return *faces;
}

// Scaled fonts differ by size; beyond this many sizes of one face the cache starts again.
constexpr std::size_t kMaxScaledFonts = 64;

} // namespace

std::shared_ptr<FontFace> FontFace::get(const unsigned char* data, std::size_t size) {
    auto& faces = registry();
    const FaceKey key{data, size};
    if (auto found = faces.find(key); found != faces.end()) return found->second;
    FT_Face face = nullptr;
    if (!library() || !data || size == 0 ||
        FT_New_Memory_Face(library(), data, FT_Long(size), 0, &face) != 0 ||
        !FT_IS_SCALABLE(face)) {
        if (face) FT_Done_Face(face);
        face = nullptr;
    }
    std::shared_ptr<FontFace> shared(new FontFace(face));
    faces.emplace(key, shared);
    return shared;
}

FontFace::FontFace(FT_Face face) : face_(face) {
    if (!face_) return;
    const float em = float(face_->units_per_EM);
    ascent_ = float(face_->ascender) / em;
    descent_ = -float(face_->descender) / em;
    lineHeight_ = std::max(float(face_->height) / em, ascent_ + descent_);
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2));
    capitalHeight_ = os2 && os2->version >= 2 && os2->sCapHeight > 0 ? float(os2->sCapHeight) / em
                                                                     : 0.7f * ascent_;
    cairoFace_ = cairo_ft_font_face_create_for_ft_face(face_, 0);
}

const Glyph& FontFace::glyph(char32_t c) {
    const bool ascii = c < ascii_.size();
    if (ascii && asciiLoaded_[c]) return ascii_[c];
    if (!ascii) {
        if (auto found = glyphs_.find(c); found != glyphs_.end()) return found->second;
    }
    Glyph g;
    if (face_) {
        g.index = FT_Get_Char_Index(face_, FT_ULong(c));
        FT_Fixed advance = 0;
        if (FT_Get_Advance(face_, g.index, FT_LOAD_NO_SCALE, &advance) == 0)
            g.advance = float(advance) / float(face_->units_per_EM);
    }
    if (ascii) {
        asciiLoaded_[c] = true;
        return ascii_[c] = g;
    }
    return glyphs_.emplace(c, g).first->second;
}

cairo_scaled_font_t* FontFace::scaledFont(float pixelSize, bool rotated) {
    if (!cairoFace_) return nullptr;
    const long long key = std::llround(double(pixelSize) * 64.0) * 2 + (rotated ? 1 : 0);
    if (auto found = scaledFonts_.find(key); found != scaledFonts_.end()) return found->second;
    if (scaledFonts_.size() >= kMaxScaledFonts) {
        for (auto& [unused, font] : scaledFonts_)
            cairo_scaled_font_destroy(font);
        scaledFonts_.clear();
    }
    // Glyphs are placed in device pixels by the canvas; the font matrix carries the size and
    // the turn, the device matrix stays the identity.
    cairo_matrix_t fontMatrix;
    cairo_matrix_init_scale(&fontMatrix, pixelSize, pixelSize);
    if (rotated) cairo_matrix_rotate(&fontMatrix, -std::numbers::pi / 2);
    cairo_matrix_t identity;
    cairo_matrix_init_identity(&identity);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    // Unhinted advances keep measured widths proportional to the size at every scale.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_scaled_font_t* font =
        cairo_scaled_font_create(cairoFace_, &fontMatrix, &identity, options);
    cairo_font_options_destroy(options);
    scaledFonts_.emplace(key, font);
    return font;
}

} // namespace kit::detail
