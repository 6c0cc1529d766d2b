// A frame that shows an SVG picture.
#pragma once

#include "platform/gui/graphics/svg.h"
#include "platform/gui/ui/frame.h"

namespace kit {

/// Draws its Svg fitted into its bounds (see Svg for tints and alignment).
class SvgFrame : public Frame {
public:
    explicit SvgFrame(std::string name = {}) : Frame(std::move(name)) {}
    SvgFrame(const unsigned char* data, std::size_t size, std::string name = {});

    /// Replaces the picture.
    void load(const unsigned char* data, std::size_t size);
    [[nodiscard]] const Svg& svg() const { return svg_; }

    void setFillTint(std::optional<Color> tint);
    void setStrokeTint(std::optional<Color> tint);
    void setCurrentColor(Color color);
    void setAlignment(SvgAlignment alignment);

    void draw(Canvas& canvas) override;

private:
    Svg svg_;
};

} // namespace kit
