// SVG pictures for the canvas, rendered by librsvg and cached per size.
#pragma once

#include "platform/gui/graphics/color.h"

#include <cstddef>
#include <memory>
#include <optional>

namespace kit {

namespace detail {
struct SvgDocument;
struct SvgRaster;
} // namespace detail

/// Where a picture goes in a box wider or taller than its aspect ratio allows; it is always
/// centred vertically.
enum class SvgAlignment { Center, Left };

/// An SVG picture parsed once from its bytes, drawn into boxes of any size with its aspect
/// ratio kept. A fill tint paints every filled area of the picture in one colour and a stroke
/// tint every stroke (coverage and opacity stay the picture's own); `currentColor` in the file
/// takes the current colour set here. The raster is kept until the size or the look changes.
/// Unparsable bytes give an invalid picture that draws nothing.
class Svg {
public:
    Svg();
    Svg(const unsigned char* data, std::size_t size);
    ~Svg();
    Svg(const Svg&) = delete;
    Svg& operator=(const Svg&) = delete;
    Svg(Svg&&) noexcept;
    Svg& operator=(Svg&&) noexcept;

    [[nodiscard]] bool isValid() const;
    /// Size from the file (its width and height, else its view box), in logical units.
    [[nodiscard]] float intrinsicWidth() const;
    [[nodiscard]] float intrinsicHeight() const;

    void setFillTint(std::optional<Color> tint);
    void setStrokeTint(std::optional<Color> tint);
    void setCurrentColor(Color color);
    void setAlignment(SvgAlignment alignment) { alignment_ = alignment; }
    [[nodiscard]] SvgAlignment alignment() const { return alignment_; }

    /// Device-pixel rectangle the picture takes in a box (x, y, width, height) of device pixels.
    struct Placement {
        double x, y, width, height;
    };
    [[nodiscard]] Placement place(double x, double y, double width, double height) const;

    [[nodiscard]] const detail::SvgDocument* document() const { return document_.get(); }
    [[nodiscard]] detail::SvgRaster& raster() { return *raster_; }
    [[nodiscard]] const std::optional<Color>& fillTint() const { return fillTint_; }
    [[nodiscard]] const std::optional<Color>& strokeTint() const { return strokeTint_; }
    [[nodiscard]] const Color& currentColor() const { return currentColor_; }

private:
    std::shared_ptr<const detail::SvgDocument> document_;
    std::unique_ptr<detail::SvgRaster> raster_;
    std::optional<Color> fillTint_;
    std::optional<Color> strokeTint_;
    Color currentColor_{0xff000000u};
    SvgAlignment alignment_ = SvgAlignment::Center;
};

} // namespace kit
