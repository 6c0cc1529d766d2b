#include "editor/AboutPanel.h"

#include "controls/EditorFonts.h"
#include "editor/SupportMail.h"
#include "editor/SystemHelpers.h"
#include "resources/images/embedded_images.h"

#include <algorithm>

namespace zorvalinth {
namespace {

constexpr float kBlockHeight = 336.0f;
constexpr float kLinkBlockWidth = 260.0f;
constexpr float kLinksTop = 192.0f;
constexpr float kRowHeight = 34.0f;
constexpr float kIconSize = 24.0f;
constexpr float kIconGap = 10.0f;
constexpr float kLogoWidth = 286.4f;
constexpr float kLogoHeight = 60.0f;
constexpr std::uint32_t kLogoColour = 0xffffc44d;
constexpr std::uint32_t kLinkIdle = 0xff8c8c8c;
constexpr std::uint32_t kLinkHovered = 0xffe8e8e8;
constexpr char kCredits[2][64] = {"Sound and code by the Ostrova team",
                                  "Thanks to everyone who tested the early builds"};
constexpr char kNotice[] = "Made by Ostrova. Thank you for playing.";

} // namespace

AboutPanel::AboutPanel(std::string hostLabel)
    : Panel("About"), openLink(openUrl),
      hostLabel_(std::move(hostLabel)), links_{{{"Product Page",
                                                 "https://ostrova.audio/products/zorvalinth"},
                                                {"Ostrova Discord", "https://discord.gg/ostrova"},
                                                {"Email Support", supportMailUrl(hostLabel_)}}},
      logo_(resources::logo_svg.data, resources::logo_svg.size, "logo"),
      linkIcons_{
          kit::SvgFrame(resources::link_web_svg.data, resources::link_web_svg.size, "link_icon"),
          kit::SvgFrame(resources::link_discord_svg.data, resources::link_discord_svg.size,
                        "link_icon"),
          kit::SvgFrame(resources::link_email_svg.data, resources::link_email_svg.size,
                        "link_icon")} {
    // Line drawings in one colour: both tints, so strokes and filled marks take it alike.
    logo_.setIgnoresMouseEvents(true, false);
    logo_.setStrokeTint(kit::Color(kLogoColour));
    logo_.setFillTint(kit::Color(kLogoColour));
    addChild(&logo_);
    for (kit::SvgFrame& icon : linkIcons_) {
        icon.setIgnoresMouseEvents(true, false);
        addChild(&icon);
    }
    recolourIcons();
}

AboutPanel::~AboutPanel() {
    for (kit::SvgFrame& icon : linkIcons_)
        removeChild(&icon);
    removeChild(&logo_);
}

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

float AboutPanel::iconLeft(int row) const {
    const float s = scale();
    const kit::Font regular = makeFont(ovclap::FontWeight::Regular, 15.0f * s, dpiScale());
    const float labelWidth = regular.stringWidth(links_[std::size_t(row)].label) / s;
    return left() + (kLinkBlockWidth - (labelWidth + kIconGap + kIconSize)) / 2.0f;
}

void AboutPanel::resized() {
    const float s = scale();
    const float t = top();
    logo_.setBounds((width() / s - kLogoWidth) / 2.0f * s, t * s, kLogoWidth * s, kLogoHeight * s);
    for (int i = 0; i < 3; ++i)
        linkIcons_[std::size_t(i)].setBounds(iconLeft(i) * s,
                                             (t + kLinksTop + kRowHeight * float(i) + 5.0f) * s,
                                             kIconSize * s, kIconSize * s);
}

void AboutPanel::recolourIcons() {
    for (int i = 0; i < 3; ++i) {
        const kit::Color colour(i == hoverLink_ ? kLinkHovered : kLinkIdle);
        linkIcons_[std::size_t(i)].setStrokeTint(colour);
        linkIcons_[std::size_t(i)].setFillTint(colour);
    }
}

void AboutPanel::setHover(int row) {
    if (row == hoverLink_) return;
    hoverLink_ = row;
    setCursor(row >= 0 ? kit::MouseCursor::Pointing : kit::MouseCursor::Arrow);
    recolourIcons();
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
        const float textX = iconLeft(i) + kIconSize + kIconGap;
        canvas.setColor(kit::Color(i == hoverLink_ ? kLinkHovered : kLinkIdle));
        canvas.text(links_[std::size_t(i)].label, regular, kit::Justification::Left, textX * s,
                    (t + kLinksTop + kRowHeight * float(i)) * s,
                    std::max(0.0f, left() + kLinkBlockWidth - textX) * s, kRowHeight * s);
    }
    const kit::Font small = makeFont(ovclap::FontWeight::Light, 13.0f * s, dpi);
    canvas.setColor(kit::Color(0xff8c8c8c));
    canvas.text(kNotice, small, kit::Justification::Center, 0, (t + 318.0f) * s, w * s, 18.0f * s);
}

} // namespace zorvalinth
