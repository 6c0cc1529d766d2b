#include "editor/AboutPanel.h"

#include "controls/EditorFonts.h"
#include "editor/SupportMail.h"
#include "editor/SystemHelpers.h"

#include <algorithm>

namespace zorvalinth {
namespace {

constexpr float kBlockHeight = 336.0f;
constexpr float kLinkBlockWidth = 260.0f;
constexpr float kLinksTop = 192.0f;
constexpr float kRowHeight = 34.0f;
constexpr float kIconSize = 24.0f;
constexpr float kIconGap = 10.0f;
constexpr char kCredits[2][64] = {"Sound and code by the Ostrova team",
                                  "Thanks to everyone who tested the early builds"};
constexpr char kNotice[] = "Made by Ostrova. Thank you for playing.";

} // namespace

AboutPanel::AboutPanel(std::string hostLabel)
    : Panel("About"), openLink(openUrl),
      hostLabel_(std::move(hostLabel)), links_{{{"Product Page",
                                                 "https://ostrova.audio/products/zorvalinth"},
                                                {"Ostrova Discord", "https://discord.gg/ostrova"},
                                                {"Email Support", supportMailUrl(hostLabel_)}}} {}

float AboutPanel::top() const {
    return (height() / scale() - kBlockHeight) / 2.0f;
}

float AboutPanel::left() const {
    return (width() / scale() - kLinkBlockWidth) / 2.0f;
}

int AboutPanel::linkAt(kit::Point point) const {
    const float x = point.x / scale();
    const float y = point.y / scale();
    if (x < left() || x >= left() + kLinkBlockWidth) return -1;
    for (int i = 0; i < 3; ++i) {
        const float rowTop = top() + kLinksTop + kRowHeight * float(i);
        if (y >= rowTop && y < rowTop + kRowHeight) return i;
    }
    return -1;
}

void AboutPanel::setHover(int row) {
    if (row == hoverLink_) return;
    hoverLink_ = row;
    setCursor(row >= 0 ? kit::MouseCursor::Pointing : kit::MouseCursor::Arrow);
    redraw();
}

void AboutPanel::mouseMove(const kit::MouseEvent& event) {
    setHover(linkAt(event.position));
}

void AboutPanel::mouseExit(const kit::MouseEvent&) {
    setHover(-1);
}

void AboutPanel::mouseDown(const kit::MouseEvent& event) {
    const int row = linkAt(event.position);
    if (row >= 0 && openLink) openLink(links_[std::size_t(row)].url);
}

void AboutPanel::draw(kit::Canvas& canvas) {
    const float s = scale();
    const float w = width() / s;
    const float t = top();
    const float dpi = dpiScale();
    canvas.setColor(kit::Color(0xb4000000));
    canvas.fillRoundedRect((w - 400.0f) / 2.0f * s, (t - 28.0f) * s, 400.0f * s, 392.0f * s,
                           12.0f * s);
    const kit::Font light = makeFont(ovclap::FontWeight::Light, 15.0f * s, dpi);
    const kit::Font regular = makeFont(ovclap::FontWeight::Regular, 15.0f * s, dpi);
    canvas.setColor(kit::Color(0xffdcdcdc));
    canvas.text("Version 1.0.0", light, kit::Justification::Center, 0, (t + 74.0f) * s, w * s,
                18.0f * s);
    canvas.setColor(kit::Color(0xff8c8c8c));
    for (int i = 0; i < 2; ++i)
        canvas.text(kCredits[i], regular, kit::Justification::Center, 0,
                    (t + 120.0f + 22.0f * float(i)) * s, w * s, 22.0f * s);
    for (int i = 0; i < 3; ++i) {
        const std::string& label = links_[std::size_t(i)].label;
        const float labelWidth = regular.stringWidth(label) / s;
        const float iconX = left() + (kLinkBlockWidth - (labelWidth + kIconGap + kIconSize)) / 2.0f;
        const float textX = iconX + kIconSize + kIconGap;
        canvas.setColor(kit::Color(i == hoverLink_ ? 0xffe8e8e8 : 0xff8c8c8c));
        canvas.text(label, regular, kit::Justification::Left, textX * s,
                    (t + kLinksTop + kRowHeight * float(i)) * s,
                    std::max(0.0f, left() + kLinkBlockWidth - textX) * s, kRowHeight * s);
    }
    const kit::Font small = makeFont(ovclap::FontWeight::Light, 13.0f * s, dpi);
    canvas.setColor(kit::Color(0xff8c8c8c));
    canvas.text(kNotice, small, kit::Justification::Center, 0, (t + 318.0f) * s, w * s, 18.0f * s);
}

} // namespace zorvalinth
