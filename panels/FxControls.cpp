/*
 * Draws and handles two small scaled controls and the glyph helpers that effect blocks share.
 * FxPowerToggle paints the power glyph, lit by its on_ flag, and a press only calls onToggle, so
 * the owner must call setOn to change what it shows. FxInlineRadio splits its width into equal
 * slots, one per option, and paints each slot as centred text or through a glyph painter. A press
 * maps its x to a slot and moves the selection before calling onSelect. Its setters redraw only
 * when a value changes.
 */
#include "panels/FxControls.h"

#include "controls/DotGroup.h"
#include "controls/EditorFonts.h"
#include "controls/EditorTheme.h"
#include "core/ParameterState.h"
#include "platform/gui/graphics/canvas.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zorvalinth {
namespace {

constexpr float kControlPowerDiameter = 10.5f;
constexpr float kPowerStroke = 1.6f;
constexpr float kPowerHalfExtent = std::numbers::pi_v<float> - 0.7f; // a 1.4-radian opening
constexpr std::uint32_t kRadioSelected = 0xff00d9d9;
constexpr std::uint32_t kDotLabel = 0x99ffffff;

} // namespace

void drawPowerGlyph(kit::Canvas& canvas, float x, float y, float scale) {
    const float d = kControlPowerDiameter * scale;
    const float stroke = kPowerStroke * scale;
    canvas.arc(x, y, d, stroke, std::numbers::pi_v<float> / 2, kPowerHalfExtent);
    // The stem runs down the middle of the glyph's box, from one scaled unit above its top to 0.42
    // of the diameter. At scale 2 that is d = 21 and stroke 3.2, so the stem spans y - 2 to y +
    // 8.82.
    canvas.line({x + d / 2, y - scale}, {x + d / 2, y + 0.42f * d}, stroke);
}

// ---- FxPowerToggle ----

void FxPowerToggle::setOn(bool on) {
    // An unchanged value returns early and skips the redraw.
    if (on == on_) return;
    on_ = on;
    redraw();
}

void FxPowerToggle::draw(kit::Canvas& canvas) {
    const float d = kControlPowerDiameter * scale();
    canvas.setColor(kit::Color(on_ ? theme::kAccent : theme::kGlyphIdle));
    // Centres the glyph's d-by-d box in the frame.
    drawPowerGlyph(canvas, (width() - d) / 2, (height() - d) / 2, scale());
}

void FxPowerToggle::mouseDown(const kit::MouseEvent& event) {
    (void)event;
    // The press does not flip on_; the lit state changes only when the owner calls setOn.
    if (onToggle) onToggle();
}

// ---- FxInlineRadio ----

FxInlineRadio::FxInlineRadio(std::vector<std::string> options)
    : ScaledFrame("fx_inline_radio"), options_(std::move(options)) {}

void FxInlineRadio::setSelected(int index) {
    if (index == selected_) return;
    selected_ = index;
    redraw();
}

void FxInlineRadio::setTextSize(float size) {
    if (size == textSize_) return;
    textSize_ = size;
    redraw();
}

void FxInlineRadio::setGlyphPainter(std::function<void(kit::Canvas&, int, kit::Bounds)> painter) {
    glyphPainter_ = std::move(painter);
    redraw();
}

int FxInlineRadio::optionAt(float x) const {
    const int n = int(options_.size());
    if (n == 0 || width() <= 0) return -1;
    const float slot = width() / float(n);
    // trunc rounds toward zero and the clamp catches presses past either end. With width 120 and
    // three options the slot is 40: x = 85 gives 2, x = -5 gives trunc(-0.125) = 0, and x = 130
    // gives 3, which is clamped to 2.
    return std::clamp(int(std::trunc(x / slot)), 0, n - 1);
}

void FxInlineRadio::draw(kit::Canvas& canvas) {
    const int n = int(options_.size());
    if (n == 0) return;
    const float slot = width() / float(n);
    // The font follows both the option text size and the frame's scale.
    const kit::Font font = makeFont(ovclap::FontWeight::Regular, textSize_ * scale(), dpiScale());
    for (int i = 0; i < n; ++i) {
        // The colour is set before any glyph painter runs, so the painter draws in the option's
        // colour.
        canvas.setColor(kit::Color(i == selected_ ? kRadioSelected : theme::kGlyphIdle));
        const kit::Bounds r{float(i) * slot, 0, slot, height()};
        if (glyphPainter_)
            glyphPainter_(canvas, i, r);
        else
            canvas.text(options_[std::size_t(i)], font, kit::Justification::Center, r.x, r.y,
                        r.width, r.height);
    }
}

void FxInlineRadio::mouseDown(const kit::MouseEvent& event) {
    const int index = optionAt(event.position.x);
    // A miss (-1) or a press on the current option returns without redrawing or calling onSelect.
    if (index < 0 || index == selected_) return;
    // selected_ is set before onSelect runs, so the callback already sees selected() equal to
    // index.
    selected_ = index;
    redraw();
    if (onSelect) onSelect(index);
}

// ---- drawing helpers ----

void drawDotGroupCaption(kit::Canvas& canvas, const DotGroup* group, const ParameterState* state,
                         const char* caption, float scale, float dpiScale, bool reversed,
                         float labelRoom) {
    if (!group || !group->isVisible()) return;
    const kit::Bounds g = group->bounds();
    const float s = scale;
    if (state) {
        const std::vector<std::string>& labels = state->descriptor->choices;
        const int c = group->count();
        const int shown = std::min(c, int(labels.size()));
        const kit::Font font = makeFont(ovclap::FontWeight::Regular, 8 * s, dpiScale);
        canvas.setColor(kit::Color(kDotLabel));
        // Labels start four units to the right of the dot band, one row every 16 units from the
        // group's top.
        const float left = g.x + (DotGroup::kBand + 4) * s;
        const float labelWidth = labelRoom * s;
        // Only min(dots, labels) rows are tried. With 5 dots, 3 labels and reversed, rows 0 and 1
        // map to indices 4 and 3 and are skipped, and row 2 gets label 2.
        for (int j = 0; j < shown; ++j) {
            // Reversed, dot j names choice c - 1 - j, which a group with more dots than
            // labels puts past the labels' end: that dot gets no label.
            const int index = reversed ? c - 1 - j : j;
            if (index < 0 || index >= int(labels.size())) continue;
            canvas.text(labels[std::size_t(index)], font, kit::Justification::Left, left,
                        g.y + 16 * s * float(j), labelWidth, 16 * s);
        }
    }
    // The caption is drawn even without a state, in a 44-by-15 box two units below the group.
    canvas.setColor(kit::Color(theme::kTextBright));
    canvas.text(caption, makeFont(ovclap::FontWeight::Regular, 12 * s, dpiScale),
                kit::Justification::Center, g.x, g.y + g.height + 2 * s, 44 * s, 15 * s);
}

void drawWaveGlyph(kit::Canvas& canvas, int index, kit::Bounds b, float stroke, float scale) {
    const float a = 7 * scale;
    // u and l are the wave's top and bottom, a apart and centred in b; c is the midline.
    const float u = b.y + (b.height - a) / 2;
    const float l = u + a;
    const float c = u + a / 2;
    const float x0 = b.x;
    const float xm = b.x + b.width / 2;
    const float x1 = b.x + b.width;
    const float w = stroke * scale;
    if (index == 0) {
        // Gives one period across the slot: it rises at x0, stays high to xm, drops, and stays low
        // to x1, where it rises again.
        const kit::Point square[] = {{x0, l}, {x0, u}, {xm, u}, {xm, l}, {x1, l}, {x1, u}};
        canvas.polyline(square, w);
        return;
    }
    // A quadratic's midpoint reaches only half of its control offset, so control points a from the
    // midline put the crests at c - a/2 = u and c + a/2 = l, the same height as the square's
    // edges.
    canvas.quadratic({x0, c}, {x0 + b.width / 4, c - a}, {xm, c}, w);
    canvas.quadratic({xm, c}, {x0 + 3 * b.width / 4, c + a}, {x1, c}, w);
}

} // namespace zorvalinth
