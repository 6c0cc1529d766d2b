#include "presets/BrowserDrawing.h"

#include <algorithm>
#include <string>

namespace ovclap {
namespace {

constexpr const char* kStarPath =
    "M11.525 2.295a.53.53 0 0 1 .95 0l2.31 4.679a2.123 2.123 0 0 0 1.595 1.16l5.166.756a.53.53 "
    "0 0 1 .294.904l-3.736 3.638a2.123 2.123 0 0 0-.611 1.878l.882 5.14a.53.53 0 0 "
    "1-.771.56l-4.618-2.428a2.122 2.122 0 0 0-1.973 0L6.396 21.01a.53.53 0 0 "
    "1-.77-.56l.881-5.139a2.122 2.122 0 0 0-.611-1.879L2.16 9.795a.53.53 0 0 1 "
    ".294-.906l5.165-.755a2.122 2.122 0 0 0 1.597-1.16z";

std::string strokeDocument(const std::string& body, const char* fill = "none") {
    return std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\" "
                       "viewBox=\"0 0 24 24\" fill=\"") +
           fill +
           "\" stroke=\"currentColor\" stroke-width=\"2\" stroke-linecap=\"round\" "
           "stroke-linejoin=\"round\">" +
           body + "</svg>";
}

std::string iconDocument(BrowserIcon icon) {
    switch (icon) {
    case BrowserIcon::StarFilled:
        return strokeDocument(std::string("<path d=\"") + kStarPath + "\"/>", "currentColor");
    case BrowserIcon::StarOutline:
        return strokeDocument(std::string("<path d=\"") + kStarPath + "\"/>");
    case BrowserIcon::NewFolder:
        return strokeDocument("<path d=\"M3 6.5A1.5 1.5 0 0 1 4.5 5H9l2 2.5h8.5A1.5 1.5 0 0 1 21 "
                              "9v9.5a1.5 1.5 0 0 1-1.5 1.5h-15A1.5 1.5 0 0 1 3 18.5z\"/>"
                              "<path d=\"M12 11v6M9 14h6\"/>");
    case BrowserIcon::Save:
        return strokeDocument("<path d=\"M5 3h11l5 5v11a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2V5a2 2 0 "
                              "0 1 2-2z\"/><path d=\"M7 3v5h8V3\"/><path d=\"M7 21v-7h10v7\"/>");
    case BrowserIcon::Delete:
        return strokeDocument("<path d=\"M4 6h16\"/><path d=\"M9 6V4h6v2\"/>"
                              "<path d=\"M6 6l1 14a1 1 0 0 0 1 1h8a1 1 0 0 0 1-1l1-14\"/>"
                              "<path d=\"M10 10.5v6M14 10.5v6\"/>");
    case BrowserIcon::Rename:
        return strokeDocument("<path d=\"M16.5 3.5a2.12 2.12 0 0 1 3 3L8 18l-4 1 1-4z\"/>"
                              "<path d=\"M14.5 5.5l3 3\"/>");
    case BrowserIcon::Dice:
        return strokeDocument(
            "<rect x=\"2.5\" y=\"9.5\" width=\"11\" height=\"11\" rx=\"2\"/>"
            "<path d=\"M10 9.5V5.5a2 2 0 0 1 2-2h7a2 2 0 0 1 2 2v7a2 2 0 0 1-2 2h-5.5\"/>"
            "<path d=\"M5.5 12.5h.01M10.5 17.5h.01M8 15h.01M15.5 7h.01M17.5 11h.01\"/>");
    }
    return {};
}

} // namespace

kit::Svg makeBrowserIcon(BrowserIcon icon) {
    const std::string document = iconDocument(icon);
    return kit::Svg(reinterpret_cast<const unsigned char*>(document.data()), document.size());
}

void drawIcon(kit::Canvas& canvas, kit::Svg& svg, kit::Color color, float x, float y, float width,
              float height) {
    svg.setFillTint(color);
    svg.setStrokeTint(color);
    canvas.svg(svg, x, y, width, height);
}

void drawFolderIcon(kit::Canvas& canvas, const BrowserStyle& style, float x, float y,
                    float rowHeight, float s) {
    const float w = style.folderIconWidth * s;
    const float h = style.folderIconAspect != 0 ? w / style.folderIconAspect : 0;
    const float t = 0.26f * h;
    const float top = y + (rowHeight - h) / 2;
    const float radius = style.folderIconRadius * s; // the canvas keeps at least one pixel
    canvas.fillRoundedRect(x, top, 0.46f * w, 2 * t, radius);
    canvas.fillRoundedRect(x, top + t, w, h - t, radius);
}

void drawPanelBox(kit::Canvas& canvas, const BrowserStyle& style, kit::Color backdrop,
                  const kit::Bounds& box, float s) {
    const float radius = style.panelRadius * s;
    canvas.setColor(backdrop);
    canvas.fill();
    canvas.setColor(style.shadowColor);
    canvas.dropShadow(box.x, box.y, box.width, box.height, radius,
                      std::max(1.0f, style.shadowBlur * s));
    canvas.setColor(style.panelColor);
    canvas.fillRoundedRect(box.x, box.y, box.width, box.height, radius);
    canvas.setColor(style.panelBorderColor);
    canvas.roundedRectBorder(box.x, box.y, box.width, box.height, radius, s);
}

void drawFieldBox(kit::Canvas& canvas, const BrowserStyle& style, const kit::Bounds& box, float s) {
    const float radius = style.fieldRadius * s;
    if ((style.fieldColor >> 24) != 0) {
        canvas.setColor(style.fieldColor);
        canvas.fillRoundedRect(box.x, box.y, box.width, box.height, radius);
    }
    canvas.setColor(style.fieldBorderColor);
    canvas.roundedRectBorder(box.x, box.y, box.width, box.height, radius, s);
}

} // namespace ovclap
