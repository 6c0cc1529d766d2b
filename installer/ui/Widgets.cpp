#include "installer/ui/Widgets.h"

#include "installer/ui/InstallerFonts.h"
#include "platform/gui/graphics/clock.h"
#include "platform/gui/graphics/utf.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ovinstaller {
namespace {

constexpr std::uint32_t kDisabledInk = 0xff3c3c3c;

kit::Color mix(std::uint32_t a, std::uint32_t b, float t) {
    return kit::Color(a).interpolate(kit::Color(b), t);
}

void setVertical(kit::Canvas& canvas, float top, float bottom, kit::Color topColor,
                 kit::Color bottomColor) {
    canvas.setGradient(kit::Gradient::vertical(top, bottom, topColor, bottomColor));
}

bool releasedInside(const kit::Frame& frame, const kit::MouseEvent& event) {
    return event.isLeftButton() && event.position.x >= 0 && event.position.x < frame.width() &&
           event.position.y >= 0 && event.position.y < frame.height();
}

} // namespace

// ---- SurfaceFrame ----

void SurfaceFrame::setEnabled(bool enabled) {
    enabled_ = enabled;
    pressed_ = false;
    redraw();
}

void SurfaceFrame::setSurfaceBounds(float x, float y, float width, float height, float inset) {
    inset_ = inset;
    setBounds(x - inset, y - inset, width + 2 * inset, height + 2 * inset);
    redraw();
}

void SurfaceFrame::setCornerRadius(float radius) {
    cornerRadius_ = radius;
    redraw();
}

void SurfaceFrame::mouseEnter(const kit::MouseEvent&) {
    hoverChangedAt_ = kit::steadyMs();
    hovered_ = true;
    redraw();
}

void SurfaceFrame::mouseExit(const kit::MouseEvent&) {
    hoverChangedAt_ = kit::steadyMs();
    hovered_ = false;
    redraw();
}

void SurfaceFrame::mouseDown(const kit::MouseEvent& event) {
    if (!enabled_ || !event.isLeftButton()) return;
    pressed_ = true;
    redraw();
}

void SurfaceFrame::mouseUp(const kit::MouseEvent& event) {
    const bool wasPressed = pressed_;
    pressed_ = false;
    redraw();
    if (wasPressed && enabled_ && releasedInside(*this, event) && onClick) onClick();
}

// The eased value of ease-out sine towards hover and ease-in sine back is sin(pi/2 x progress)
// both ways, so reversing mid-way continues from the current look.
void SurfaceFrame::stepHover() {
    const std::int64_t now = kit::steadyMs();
    const float step = float(now - hoverChangedAt_) / kHoverMs;
    hoverChangedAt_ = now;
    hoverProgress_ =
        hovered_ ? std::min(1.0f, hoverProgress_ + step) : std::max(0.0f, hoverProgress_ - step);
    hoverAmount_ = std::sin(std::numbers::pi_v<float> / 2 * hoverProgress_);
}

void SurfaceFrame::paintSurface(kit::Canvas& canvas) {
    const float i = inset_;
    const float w = width() - 2 * i;
    const float h = height() - 2 * i;
    const float radius = std::max(cornerRadius_, 1.0f / canvas.dpiScale());
    if (!enabled_) {
        hoverAmount_ = 0;
        canvas.setColor(0xff18181a);
        canvas.fillRoundedRect(i, i, w, h, radius);
        setVertical(canvas, i, i + h, 0x26ffffff, 0x0dffffff);
        canvas.roundedRectBorder(i, i, w, h, radius, 1);
        return;
    }
    stepHover();
    const float hover = hoverAmount_;
    if (pressed_) {
        setVertical(canvas, i, i + h, 0xff17181a, 0xff1c1d1f);
    } else {
        if (i > 0) {
            canvas.setColor(mix(0x99000000, 0x663fadae, hover));
            canvas.dropShadow(i, i, w, h, cornerRadius_, std::max(i, 1.0f / canvas.dpiScale()));
        }
        setVertical(canvas, i, i + h, mix(0xff29292d, 0xff333438, hover),
                    mix(0xff1f1f22, 0xff28292c, hover));
    }
    canvas.fillRoundedRect(i, i, w, h, radius);
    const float t = pressed_ ? 1.0f : hover;
    setVertical(canvas, i, i + h, mix(0x26ffffff, 0xf23fadae, t), mix(0x0dffffff, 0x803fadae, t));
    canvas.roundedRectBorder(i, i, w, h, radius, 1);
    if ((hovered_ && hoverProgress_ < 1) || (!hovered_ && hoverProgress_ > 0)) redraw();
}

// ---- IconButton ----

IconButton::IconButton(int kind, std::string label) : label_(std::move(label)) {
    const IconData icon = iconForKind(kind);
    icon_ = kit::Svg(icon.data, icon.size);
}

void IconButton::setLabel(std::string label) {
    label_ = std::move(label);
    redraw();
}

void IconButton::setFontSize(float size) {
    fontSize_ = size;
    redraw();
}

void IconButton::draw(kit::Canvas& canvas) {
    paintSurface(canvas);
    const float i = inset();
    const float w = width() - 2 * i;
    const float h = height() - 2 * i;
    const float hover = hoverAmount();
    const kit::Font font = regularFont(fontSize_, canvas.dpiScale());
    const kit::Color labelColor = isEnabled() ? mix(0xffc8c8cc, 0xffffffff, hover) : kDisabledInk;
    const float s = std::trunc(0.6f * h);
    const float gap = 0.3f * s;
    const float content = font.stringWidth(label_) + s + gap;
    canvas.setColor(labelColor);
    if (content + gap > w) {
        canvas.text(label_, font, kit::Justification::Center, i, i, w, h);
        return;
    }
    const float x0 = i + (w - content) / 2;
    const kit::Color iconColor = !isEnabled()  ? kit::Color(kDisabledInk)
                                 : isPressed() ? kit::Color(0xff3fadae)
                                               : mix(0xffa0a0a8, 0xff3fadae, hover);
    icon_.setCurrentColor(iconColor);
    canvas.svg(icon_, x0, i + (h - s) / 2, s, s);
    const float textX = x0 + s + gap;
    canvas.setColor(labelColor);
    canvas.text(label_, font, kit::Justification::Left, textX, i, i + w - textX, h);
}

// ---- FormatRow ----

void FormatRow::setName(std::string name) {
    name_ = std::move(name);
    redraw();
}

void FormatRow::setStatus(std::string status) {
    status_ = std::move(status);
    redraw();
}

void FormatRow::setFontSize(float size) {
    fontSize_ = size;
    redraw();
}

void FormatRow::setNeedsUpdate(bool needsUpdate) {
    needsUpdate_ = needsUpdate;
    redraw();
}

void FormatRow::setSelected(bool selected) {
    selected_ = selected;
    redraw();
}

void FormatRow::draw(kit::Canvas& canvas) {
    paintSurface(canvas);
    const float i = inset();
    const float c = height() - 2 * i;
    const float d = c / 2;
    const float at = i + c / 4;
    if (selected_ && isEnabled()) {
        canvas.setColor(0x7386cf7a);
        canvas.fadeCircle(at + d / 2 - 0.8f * d, at + d / 2 - 0.8f * d, 1.6f * d, 0.8f * d);
        canvas.setColor(0xff86cf7a);
        canvas.circle(at, at, d);
    } else if (selected_) {
        canvas.setColor(0x4d86cf7a);
        canvas.circle(at, at, d);
    } else {
        canvas.setColor(isEnabled() ? 0x59ffffff : kDisabledInk);
        canvas.ring(at, at, d, 0.1f * d);
    }
    const kit::Font font = regularFont(fontSize_, canvas.dpiScale());
    if (!name_.empty()) {
        canvas.setColor(isEnabled() ? 0xffe0e0e0 : kDisabledInk);
        canvas.text(name_, font, kit::Justification::Left, i + c, i, width() - 2 * i - c, c);
    }
    if (!status_.empty()) {
        canvas.setColor(!isEnabled() ? kDisabledInk : needsUpdate_ ? 0xffd3c55f : 0xff8c8c8c);
        canvas.text(status_, font, kit::Justification::Right, i + c, i, width() - 2 * i - c - c / 4,
                    c);
    }
}

// ---- CloseButton ----

void CloseButton::draw(kit::Canvas& canvas) {
    canvas.setColor(pressed_ ? 0xff3fadae : 0xffe0e0e0);
    const float s = std::min(width(), height());
    const float stroke = std::max(0.06f * s, 1.0f);
    canvas.ring(0, 0, s, stroke);
    const float a = 0.33f * s;
    const float b = s - a;
    canvas.line({a, a}, {b, b}, stroke);
    canvas.line({b, a}, {a, b}, stroke);
}

void CloseButton::mouseDown(const kit::MouseEvent& event) {
    if (!event.isLeftButton()) return;
    pressed_ = true;
    redraw();
}

void CloseButton::mouseUp(const kit::MouseEvent& event) {
    const bool wasPressed = pressed_;
    pressed_ = false;
    redraw();
    if (wasPressed && releasedInside(*this, event) && onClick) onClick();
}

// ---- Label ----

Label::Label() {
    setIgnoresMouseEvents(true, false);
}

void Label::setText(std::string text) {
    text_ = std::move(text);
    redraw();
}

void Label::setColor(std::uint32_t argb) {
    color_ = argb;
    redraw();
}

void Label::setFontSize(float size) {
    fontSize_ = size;
    redraw();
}

void Label::setJustification(int justification) {
    justification_ = justification;
    redraw();
}

void Label::setBackground(std::uint32_t argb) {
    background_ = argb;
    redraw();
}

void Label::draw(kit::Canvas& canvas) {
    if (background_ != 0) {
        canvas.setColor(background_);
        canvas.fillRect(0, 0, width(), height());
    }
    if (text_.empty()) return;
    canvas.setColor(color_);
    canvas.text(text_, regularFont(fontSize_, canvas.dpiScale()), justificationOf(justification_),
                0, 0, width(), height());
}

// ---- TextBlock ----

TextBlock::TextBlock() {
    setIgnoresMouseEvents(true, false);
    text_.setJustification(justificationOf(17));
    text_.setMultiLine(true);
}

void TextBlock::setText(const std::string& utf8) {
    text_.setText(kit::toUtf32(utf8));
    redraw();
}

void TextBlock::setColor(std::uint32_t argb) {
    color_ = argb;
    redraw();
}

void TextBlock::setFontSize(float size) {
    fontSize_ = size;
    redraw();
}

void TextBlock::setJustification(int justification) {
    text_.setJustification(justificationOf(justification));
    redraw();
}

float TextBlock::heightForWidth(float width, float dpiScale) const {
    if (text_.text().empty() || width <= 0) return 0;
    const kit::Font font = regularFont(fontSize_, dpiScale);
    return float(font.lineBreaks(text_.text(), width).size() + 1) * font.lineHeight();
}

void TextBlock::draw(kit::Canvas& canvas) {
    if (text_.text().empty()) return;
    text_.setFont(regularFont(fontSize_, canvas.dpiScale()));
    canvas.setColor(color_);
    canvas.text(text_, 0, 0, width(), height());
}

} // namespace ovinstaller
