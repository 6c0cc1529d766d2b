/*
 * Custom-drawn widgets for the sample page, each a kit::Frame that paints itself in draw from its
 * own state. Mouse handlers change hover, press or drag state and call redraw so the next frame
 * shows it. ArcKnob holds a value kept in 0..1 by setValue and shows it as an arc over a
 * 270-degree sweep. ScrollList moves a taller child Rows frame under a mask to scroll. PlasmaView
 * calls redraw from its own draw, so it is drawn again every frame.
 */
#include "tools/kitshot/sample_controls.h"

#include "platform/gui/graphics/path.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kitshot {
namespace {

constexpr kit::Color kAccent{0xffffc44du};
constexpr kit::Color kText{0xffdcdcdcu};
constexpr kit::Color kMuted{0xff8c8c8cu};
constexpr kit::Color kControl{0xff141414u};
constexpr kit::Color kControlHover{0xff232323u};
constexpr float kPi = std::numbers::pi_v<float>;

// 0..1 to the knob's 270-degree sweep, 0 at the lower left, clockwise.
float knobAngle(float value) {
    // With y growing downward, value 0 gives 0.75π (lower left), 0.5 gives 1.5π (straight up), and
    // 1 gives 2.25π (lower right).
    return 0.75f * kPi + value * 1.5f * kPi;
}

} // namespace

void Card::draw(kit::Canvas& canvas) {
    canvas.setColor(0xa0000000u);
    // The shadow sits 4 pixels below the card, so it shows mostly under the bottom edge.
    canvas.dropShadow(0, 4, width(), height(), 8, 14);
    canvas.setColor(0xff1c1c1cu);
    canvas.fillRoundedRect(0, 0, width(), height(), 8);
    canvas.setColor(0xff3c3c3cu);
    canvas.roundedRectBorder(0, 0, width(), height(), 8, 1);
    canvas.setColor(kMuted);
    canvas.text(title_, kit::Font(11, dpiScale()), kit::Justification::Left, 12, 6, width() - 24,
                18);
}

ArcKnob::ArcKnob(std::string label, float value)
    : Frame("knob"), label_(std::move(label)), value_(value) {}

void ArcKnob::setValue(float value) {
    // Every change through drag, wheel or double-click passes here. The constructor stores its
    // value unclamped.
    value_ = std::clamp(value, 0.0f, 1.0f);
    redraw();
}

void ArcKnob::draw(kit::Canvas& canvas) {
    // The dial is a d-by-d square centred across the width, with 16 pixels kept below it for the
    // label drawn at y = d.
    const float d = std::min(width(), height() - 16);
    const float x = (width() - d) / 2;
    const float start = knobAngle(0);
    const float end = knobAngle(value_);
    canvas.setColor(0xff2a2a2au);
    // Arcs take their middle angle and half their span, as the value arc below does. The track is
    // centred straight up with a half span of 0.75π, which is the full sweep.
    canvas.arc(x, 0, d, 4, knobAngle(0.5f), 0.75f * kPi);
    canvas.setColor(dragging_ ? kAccent.interpolate(0xffffffffu, 0.45f) : kAccent);
    // Skipped at 0, where the span would be empty. For value 0.5 the middle is 1.125π and the half
    // span 0.375π, covering 0.75π to 1.5π.
    if (value_ > 0) canvas.arc(x, 0, d, 4, (start + end) / 2, (end - start) / 2);
    canvas.setColor(hovered_ ? kControlHover : kControl);
    canvas.circle(x + d * 0.2f, d * 0.2f, d * 0.6f);
    canvas.setColor(0x90ffffffu);
    canvas.ring(x + d * 0.2f, d * 0.2f, d * 0.6f, 1);
    // The 5-pixel dot rides 0.2·d from the centre, inside the knob body of radius 0.3·d, at the
    // value's angle.
    const float dotRadius = d * 0.2f;
    const kit::Point centre{x + d / 2 + dotRadius * std::cos(end),
                            d / 2 + dotRadius * std::sin(end)};
    canvas.circle(centre.x - 2.5f, centre.y - 2.5f, 5);
    canvas.setColor(kText);
    canvas.text(label_, kit::Font(12, dpiScale()), kit::Justification::Center, 0, d, width(), 16);
}

void ArcKnob::mouseEnter(const kit::MouseEvent&) {
    hovered_ = true;
    setCursor(kit::MouseCursor::Pointing);
    redraw();
}

void ArcKnob::mouseExit(const kit::MouseEvent&) {
    hovered_ = false;
    setCursor(kit::MouseCursor::Arrow);
    redraw();
}

void ArcKnob::mouseDown(const kit::MouseEvent& event) {
    // A double-click resets the knob to the middle and starts no drag.
    if (event.clickCount == 2) {
        setValue(0.5f);
        return;
    }
    dragging_ = true;
    // Drags are measured from the last event's y, not from where the press began.
    lastY_ = event.position.y;
    setCursor(kit::MouseCursor::Grabbing);
    redraw();
}

void ArcKnob::mouseUp(const kit::MouseEvent&) {
    dragging_ = false;
    // After a drag the cursor goes back to pointing if the mouse is still over the knob.
    setCursor(hovered_ ? kit::MouseCursor::Pointing : kit::MouseCursor::Arrow);
    redraw();
}

void ArcKnob::mouseDrag(const kit::MouseEvent& event) {
    // Moving up raises the value. 200 pixels span the whole range, or 600 with Shift, so 50 pixels
    // up adds 0.25.
    const float step = event.isShiftDown() ? 1.0f / 600 : 1.0f / 200;
    setValue(value_ + (lastY_ - event.position.y) * step);
    lastY_ = event.position.y;
}

bool ArcKnob::mouseWheel(const kit::MouseEvent& event) {
    setValue(value_ + event.wheelDeltaY * 0.02f);
    return true;
}

PushButton::PushButton(std::string label, bool toggle)
    : Frame("button"), label_(std::move(label)), toggle_(toggle) {}

void PushButton::draw(kit::Canvas& canvas) {
    // A toggle that is on and a button held down look the same.
    const bool lit = on_ || pressed_;
    canvas.setGradient(
        kit::Gradient::vertical(0, height(), lit ? 0xff3a8f90u : 0xff2c2c2cu,
                                lit ? 0xff2a7b7cu : (hovered_ ? 0xff262626u : 0xff1e1e1eu)));
    canvas.fillRoundedRect(0, 0, width(), height(), 5);
    canvas.setColor(hovered_ ? 0xff6a6a6au : 0xff3c3c3cu);
    canvas.roundedRectBorder(0, 0, width(), height(), 5, 1);
    canvas.setColor(lit ? 0xffffffffu : kText);
    canvas.text(label_, kit::Font(12, dpiScale()), kit::Justification::Center, 0, 0, width(),
                height());
}

void PushButton::mouseEnter(const kit::MouseEvent&) {
    hovered_ = true;
    setCursor(kit::MouseCursor::Pointing);
    redraw();
}

void PushButton::mouseExit(const kit::MouseEvent&) {
    hovered_ = false;
    setCursor(kit::MouseCursor::Arrow);
    redraw();
}

void PushButton::mouseDown(const kit::MouseEvent& event) {
    // Only the left button arms the click. Any other button clears pressed_, so its release does
    // nothing.
    pressed_ = event.isLeftButton();
    redraw();
}

void PushButton::mouseUp(const kit::MouseEvent& event) {
    if (!pressed_) return;
    pressed_ = false;
    // A release outside the button cancels the click. A toggle flips before onClick, so the
    // handler sees the new state.
    if (localBounds().contains(event.position)) {
        if (toggle_) on_ = !on_;
        if (onClick) onClick();
    }
    redraw();
}

LedMeter::LedMeter(float left, float right) : Frame("meter"), levels_{left, right} {
    setIgnoresMouseEvents(true, false);
}

void LedMeter::draw(kit::Canvas& canvas) {
    constexpr int kLeds = 12;
    // LEDs fill from the bottom. Each gets pitch − 2 pixels of height, leaving a 2-pixel gap, and
    // the two channel columns are split by a 2-pixel gap.
    const float pitch = height() / kLeds;
    const float columnWidth = (width() - 2) / 2;
    for (int channel = 0; channel < 2; ++channel) {
        for (int led = 0; led < kLeds; ++led) {
            const float position = float(led + 1) / kLeds;
            // LED i lights when (i+1)/12 ≤ level. A level of 0.5 lights six, and 0.49 lights five.
            const bool lit = position <= levels_[channel];
            // Of the 12 positions, the top two (above 0.85) take the first colour, 8/12 to 10/12
            // take the accent, and the lower seven take the last colour.
            kit::Color color = position > 0.85f   ? 0xffe04040u
                               : position > 0.65f ? kAccent
                                                  : 0xff40c070u;
            canvas.setColor(lit ? color : color.withAlphaFactor(0.15f));
            canvas.fillRoundedRect(float(channel) * (columnWidth + 2),
                                   height() - float(led + 1) * pitch, columnWidth, pitch - 2, 1);
        }
    }
}

void ShapeGallery::draw(kit::Canvas& canvas) {
    canvas.setColor(0xff40c070u);
    canvas.triangle({10, 50}, {40, 10}, {70, 50});
    canvas.setColor(0xff4a90d9u);
    canvas.roundedTriangle({85, 50}, {115, 10}, {145, 50}, 6);

    kit::Path outline;
    outline.moveTo({165, 10});
    outline.lineTo({235, 10});
    // The right end bulges out toward the control point at x = 265 and comes back to x = 235.
    outline.quadraticTo({265, 30}, {235, 50});
    outline.lineTo({165, 50});
    outline.close();
    canvas.setGradient(kit::Gradient::vertical(10, 50, 0xffff8a2au, 0xff2a7b7cu));
    canvas.fill(outline);

    canvas.setColor(kText);
    canvas.quadratic({10, 110}, {60, 50}, {110, 110}, 3);
    const kit::Point zigzag[] = {{125, 100}, {145, 70}, {165, 100}, {185, 70}, {205, 100}};
    canvas.setColor(kAccent);
    canvas.polyline(zigzag, 2.5f, kit::LineCap::Flat);
    canvas.setColor(0xff82c3d9u);
    canvas.line({220, 70}, {260, 105}, 4);

    // Additive blending makes the three overlapping circles sum their colours where they meet.
    canvas.setBlendMode(kit::BlendMode::Add);
    const kit::Color glows[] = {0xc0ff4040u, 0xc040ff40u, 0xc04040ffu};
    for (int i = 0; i < 3; ++i) {
        canvas.setColor(glows[i]);
        canvas.fadeCircle(20 + float(i) * 22, 122, 56, 20);
    }
    // Restored so that later shapes cover rather than add.
    canvas.setBlendMode(kit::BlendMode::Alpha);
    canvas.setColor(kAccent);
    canvas.ring(130, 125, 50, 3);
    canvas.circle(147, 142, 16);

    canvas.setColor(kMuted);
    // The rotated label fills an 18-pixel strip 22 pixels in from the right edge, over the full
    // height.
    canvas.rotatedText(kit::Text("VERTICAL", kit::Font(12, dpiScale())), width() - 22, 0, 18,
                       height());
}

void ImageView::draw(kit::Canvas& canvas) {
    canvas.setColor(0xffffffffu);
    canvas.image(image_, 0, 0, width(), height());
}

PlasmaView::PlasmaView() : Frame("plasma") {
    shader_.setFunction([](const kit::ShaderPixel& p) {
        // p.values[0][0] shifts the phase on top of the time.
        const float t = p.time * 0.6f + p.values[0][0];
        const float v = std::sin(p.x * 3.1f + t) + std::sin(p.y * 4.3f - t * 1.3f) +
                        std::sin((p.x + p.y) * 2.7f + t * 0.7f);
        // The sum of three sines lies in −3..3, so sin(v·π/3) covers −1..1 and s covers 0..1. Red
        // then runs 0.15..1 and blue 0.75..0.2.
        const float s = 0.5f + 0.5f * std::sin(v * kPi / 3);
        return kit::Color(0.15f + 0.85f * s, 0.35f + 0.3f * s, 0.75f - 0.55f * s, 1.0f);
    });
}

void PlasmaView::draw(kit::Canvas& canvas) {
    canvas.setColor(0xffffffffu);
    canvas.shader(shader_, 0, 0, width(), height());
    // Asking for a redraw from inside draw queues the next frame, so the plasma keeps moving while
    // it is shown.
    redraw(); // animate
}

// Rows paints every row, seen or not. The list's mask hides those scrolled out.
class ScrollList::Rows : public kit::Frame {
public:
    explicit Rows(int count) : Frame("rows"), count_(count) {}
    static constexpr float kRowHeight = 22;
    [[nodiscard]] float contentHeight() const { return float(count_) * kRowHeight; }
    void draw(kit::Canvas& canvas) override {
        const kit::Font font(12, dpiScale());
        for (int row = 0; row < count_; ++row) {
            const float y = float(row) * kRowHeight;
            if (row == selected_) {
                canvas.setColor(0xff2a7b7cu);
                canvas.fillRoundedRect(2, y + 1, width() - 4, kRowHeight - 2, 3);
            }
            canvas.setColor(kText);
            canvas.text("Preset " + std::to_string(row + 1), font, kit::Justification::Left, 10, y,
                        width() - 20, kRowHeight);
        }
    }
    void mouseDown(const kit::MouseEvent& event) override {
        // The row comes from y / 22, so y = 50 picks row 2. Clicks below the last row select the
        // last.
        selected_ = std::clamp(int(event.position.y / kRowHeight), 0, count_ - 1);
        redraw();
    }

private:
    int count_;
    // Starts with the third row selected.
    int selected_ = 2;
};

ScrollList::ScrollList(int rows) : Frame("list"), rows_(std::make_unique<Rows>(rows)) {
    // The mask clips Rows to the list's bounds while it sits above or below them.
    setMasked(true);
    addChild(rows_.get());
}

// Defined here because unique_ptr needs Rows complete where it is destroyed.
ScrollList::~ScrollList() = default;

void ScrollList::resized() {
    // Rows keeps its full content height and the current scroll offset when the list changes size.
    rows_->setBounds(0, -scroll_, width(), rows_->contentHeight());
}

void ScrollList::draw(kit::Canvas& canvas) {
    canvas.setColor(0xff141414u);
    canvas.fillRoundedRect(0, 0, width(), height(), 4);
}

bool ScrollList::mouseWheel(const kit::MouseEvent& event) {
    const float overflow = std::max(0.0f, rows_->height() - height());
    // A positive wheel delta scrolls toward the top by one row per unit. With 20 rows (440 px) in
    // a 200 px list, scroll_ stays within 0..240.
    scroll_ = std::clamp(scroll_ - event.wheelDeltaY * Rows::kRowHeight, 0.0f, overflow);
    rows_->setPosition({0, -scroll_});
    return true;
}

Tooltip::Tooltip(std::string text) : Frame("tooltip"), text_(std::move(text)) {
    setIgnoresMouseEvents(true, false);
    // The tooltip is drawn above its siblings and lets the mouse through.
    setOnTop(true);
}

void Tooltip::draw(kit::Canvas& canvas) {
    canvas.setColor(0xf0232323u);
    canvas.fillRoundedRect(0, 0, width(), height(), 5);
    canvas.setColor(0xff5a5a5au);
    canvas.roundedRectBorder(0, 0, width(), height(), 5, 1);
    canvas.setColor(kText);
    // Text is inset 8 pixels at the sides and 6 at the top and bottom.
    canvas.text(kit::Text(text_, kit::Font(11, dpiScale()), kit::Justification::TopLeft, true), 8,
                6, width() - 16, height() - 12);
}

} // namespace kitshot
