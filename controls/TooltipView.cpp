#include "controls/TooltipView.h"

#include "controls/EditorFonts.h"
#include "controls/EditorTheme.h"
#include "controls/PopupShadow.h"
#include "platform/gui/graphics/canvas.h"

#include <algorithm>

namespace zorvalinth {
namespace {

constexpr float kTooltipRadius = 5;
constexpr float kWrapWidth = 250;
constexpr float kBodySize = 11.5f;
constexpr float kChrome = 38; // title row and padding around the paragraph

} // namespace

TooltipView::TooltipView() : ScaledFrame("tooltip") {
    setIgnoresMouseEvents(true, false);
    paragraph_.setJustification(kit::Justification::TopLeft);
    paragraph_.setMultiLine(true);
}

void TooltipView::showAt(HelpEntry entry, kit::Point pointer, float editorWidth,
                         float editorHeight) {
    const float s = scale();
    entry_ = entry;
    paragraph_.setText(entry.text ? entry.text : "");
    const kit::Font body = makeFont(ovclap::FontWeight::Regular, kBodySize * s, dpiScale());
    paragraph_.setFont(body);
    const int lines = body.lineCount(paragraph_.text(), kWrapWidth * s);
    const float content = body.lineHeight() * float(lines) + kChrome * s;

    const float edge = kEdge * s;
    const float x =
        std::clamp(pointer.x + 10 * s, edge, std::max(edge, editorWidth - edge - kInnerWidth * s));
    float y = pointer.y + 20 * s;
    if (y + content > editorHeight - edge) y = pointer.y - 10 * s - content;
    y = std::max(edge, y);
    const float pad = kShadow * s;
    setBounds(x - pad, y - pad, kInnerWidth * s + 2 * pad, content + 2 * pad);
    setVisible(true);
    redraw();
}

void TooltipView::draw(kit::Canvas& canvas) {
    if (!entry_.text) return;
    const float s = scale();
    const float pad = kShadow * s;
    const float w = width();
    const float h = height();
    drawPopupShadow(canvas, pad, pad, w - 2 * pad, h - 2 * pad, s);
    canvas.setColor(kit::Color(theme::kPopupPanel));
    canvas.fillRoundedRect(pad, pad, w - 2 * pad, h - 2 * pad, kTooltipRadius * s);
    canvas.setColor(kit::Color(theme::kPopupOutline));
    canvas.roundedRectBorder(pad, pad, w - 2 * pad, h - 2 * pad, kTooltipRadius * s, s);

    canvas.setColor(kit::Color(theme::kAccent));
    canvas.text(entry_.title ? entry_.title : "",
                makeFont(ovclap::FontWeight::Semibold, 12 * s, dpiScale()),
                kit::Justification::Left, 18 * s, 18 * s, w - 36 * s, 18 * s);
    canvas.setColor(kit::Color(theme::kTextBright));
    canvas.text(paragraph_, 18 * s, 36 * s, w - 36 * s, h - 54 * s);
}

} // namespace zorvalinth
