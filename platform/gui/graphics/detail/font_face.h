// A font file opened with FreeType and shared with cairo; internal to the kit.
#pragma once

#include <cairo/cairo.h>

#include <array>
#include <cstddef>
#include <memory>
#include <unordered_map>

typedef struct FT_FaceRec_* FT_Face;

namespace kit::detail {

/// One glyph of a face: its index and its advance in ems.
struct Glyph {
    unsigned index = 0;
    float advance = 0;
};

/// A face shared by every Font made from the same bytes; it lives for the rest of the process.
/// Vertical metrics are in ems (multiply by the font size).
class FontFace {
public:
    /// The face of a font file in memory; the bytes must outlive the process's use of fonts. A
    /// file FreeType cannot read gives an invalid face that measures and draws nothing.
    static std::shared_ptr<FontFace> get(const unsigned char* data, std::size_t size);

    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    [[nodiscard]] bool isValid() const { return face_ != nullptr; }
    [[nodiscard]] float ascent() const { return ascent_; }
    [[nodiscard]] float descent() const { return descent_; }
    [[nodiscard]] float lineHeight() const { return lineHeight_; }
    [[nodiscard]] float capitalHeight() const { return capitalHeight_; }

    [[nodiscard]] const Glyph& glyph(char32_t c);

    /// cairo's font at `pixelSize` device pixels per em, optionally turned a quarter turn
    /// counter-clockwise; owned by the face.
    [[nodiscard]] cairo_scaled_font_t* scaledFont(float pixelSize, bool rotated);

private:
    explicit FontFace(FT_Face face);

    FT_Face face_ = nullptr;
    cairo_font_face_t* cairoFace_ = nullptr;
    float ascent_ = 0;
    float descent_ = 0;
    float lineHeight_ = 0;
    float capitalHeight_ = 0;
    std::array<Glyph, 128> ascii_{};
    std::array<bool, 128> asciiLoaded_{};
    std::unordered_map<char32_t, Glyph> glyphs_;
    std::unordered_map<long long, cairo_scaled_font_t*> scaledFonts_;
};

} // namespace kit::detail
