/*
 * Wraps an Svg in a frame. Each setter forwards to the Svg and asks for a redraw, and drawing fits
 * the picture into the frame's local bounds.
 */
#include "platform/gui/ui/svg_frame.h"

namespace kit {

SvgFrame::SvgFrame(const unsigned char* data, std::size_t size, std::string name)
    : Frame(std::move(name)), svg_(data, size) {}

void SvgFrame::load(const unsigned char* data, std::size_t size) {
    // The new picture takes over the tints, current colour and alignment already set, so loading a
    // picture keeps the frame's look.
    Svg loaded(data, size);
    loaded.setFillTint(svg_.fillTint());
    loaded.setStrokeTint(svg_.strokeTint());
    loaded.setCurrentColor(svg_.currentColor());
    loaded.setAlignment(svg_.alignment());
    svg_ = std::move(loaded);
    redraw();
}

void SvgFrame::setFillTint(std::optional<Color> tint) {
    svg_.setFillTint(tint);
    redraw();
}

void SvgFrame::setStrokeTint(std::optional<Color> tint) {
    svg_.setStrokeTint(tint);
    redraw();
}

void SvgFrame::setCurrentColor(Color color) {
    svg_.setCurrentColor(color);
    redraw();
}

void SvgFrame::setAlignment(SvgAlignment alignment) {
    svg_.setAlignment(alignment);
    redraw();
}

void SvgFrame::draw(Canvas& canvas) {
    canvas.svg(svg_, 0, 0, width(), height());
}

} // namespace kit
