#include "editor/PresetDisplay.h"

#include "controls/EditorFonts.h"
#include "controls/EditorTheme.h"

#include <algorithm>
#include <string_view>

namespace zorvalinth {
namespace {

constexpr std::uint32_t kDivider = 0xff2a2a2a;
constexpr std::uint32_t kArrowHover = 0xffe8e8e8;
// The touched view: a margin inside each divider (itself one unit wide), and the ":" between
// the name and the value.
constexpr float kTouchedMargin = 5;
constexpr float kColonGap = 12;
// The name's box keeps clear of the arrows and the star on both sides, so that it stays
// centred whether or not the star shows.
constexpr float kNameInset = 46;
// A failure's two lines fill the display's height.
constexpr float kFailureFontSize = 11;

// A rounded five-pointed star in a 24 x 24 box, outlined or filled.
kit::Svg makeStar(bool filled) {
    const std::string svg =
        std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\" "
                    "viewBox=\"0 0 24 24\"><path d=\"M12 2.5l2.94 5.96 6.58.96-4.76 4.64 1.12 "
                    "6.55L12 17.52l-5.88 3.09 1.12-6.55-4.76-4.64 6.58-.96z\" fill=\"") +
        (filled ? "#ffffff" : "none") +
        "\" stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" "
        "stroke-linejoin=\"round\"/></svg>";
    return kit::Svg(reinterpret_cast<const unsigned char*>(svg.data()), svg.size());
}

} // namespace

PresetDisplay::PresetDisplay()
    : ScaledFrame("preset_display"), starOutline_(makeStar(false)), starFilled_(makeStar(true)) {}

void PresetDisplay::setName(std::string name) {
    name_ = std::move(name);
    redraw();
}

void PresetDisplay::setFavorite(bool favorite, bool available) {
    if (favorite == favorite_ && available == favoriteAvailable_) return;
    favorite_ = favorite;
    favoriteAvailable_ = available;
    redraw();
}

void PresetDisplay::showFailure(ovclap::FailureLines lines) {
    failureLines_ = std::move(lines);
    failure_ = true;
    showTouchedView();
    redraw();
}

std::string PresetDisplay::failureText() const {
    if (!failureShown()) return {};
    return failureLines_.sentence();
}

kit::Font PresetDisplay::failureFont() const {
    return makeFont(ovclap::FontWeight::Regular, kFailureFontSize * scale(), dpiScale());
}

float PresetDisplay::failureRoom() const {
    return std::max(width() - 2 * (kArrowWidth + 1 + kTouchedMargin) * scale(), 0.0f);
}

std::array<std::string, 2> PresetDisplay::failureRows() const {
    const kit::Font font = failureFont();
    const float room = failureRoom();
    const ovclap::FailureLines& l = failureLines_;
    // The entry's room beside what failed, and beside why.
    const float byLead = room - font.stringWidth(l.lead + " \"\":");
    const float byReason = room - font.stringWidth("\"\": " + l.reason);
    const float entry = font.stringWidth(l.subject);
    if (!l.firstOfSeveral && (entry <= byLead || (entry > byReason && byLead >= byReason)))
        return {font.shortened(l.lead + " \"" + font.shortened(l.subject, byLead) + "\":", room),
                font.shortened(l.reason, room)};
    return {font.shortened(l.lead + ":", room),
            font.shortened("\"" + font.shortened(l.subject, byReason) + "\": " + l.reason, room)};
}

void PresetDisplay::showTouched(const std::string& name, const std::string& value) {
    const bool changed = name != touchedName_ || value != touchedValue_ || failure_;
    failure_ = false;
    touchedName_ = name;
    touchedValue_ = value;
    if (showTouchedView() || changed) redraw();
}

bool PresetDisplay::showTouchedView() {
    if (touchedShown_) return false;
    touchedShown_ = true;
    touchedFade_.setTarget(true);
    return true;
}

void PresetDisplay::clearTouched() {
    if (!touchedShown_) return;
    touchedShown_ = false;
    touchedFade_.setTarget(false);
    redraw();
}

int PresetDisplay::zoneAt(kit::Point p) const {
    const float s = scale();
    const float w = width();
    if (p.x < 0 || p.x >= w || p.y < 0 || p.y >= height()) return 0;
    if (p.x < kArrowWidth * s) return 1;
    if (p.x >= w - kArrowWidth * s) return 4;
    if (favoriteAvailable_ && p.x >= w - (kArrowWidth + kStarWidth) * s) return 3;
    return 2;
}

HelpEntry PresetDisplay::helpAt(kit::Point point) const {
    switch (zoneAt(point)) {
    case 1:
    case 4:
        return {"Step", "Steps through every preset in the order the browser lists them, "
                        "skipping favorites. Step past the last one and you wrap around to the "
                        "first."};
    case 2:
        return {"Preset", "Click to open the preset browser. Touch or drag any control and this "
                          "shows that control's name and value until you let go."};
    case 3:
        return {"Favorite", "Marks the current preset as a favorite."};
    default:
        return {};
    }
}

void PresetDisplay::mouseEnter(const kit::MouseEvent& event) {
    hovered_ = true;
    hoverZone_ = zoneAt(event.position);
    setCursor(kit::MouseCursor::Pointing);
    redraw();
}

void PresetDisplay::mouseMove(const kit::MouseEvent& event) {
    const int zone = zoneAt(event.position);
    if (zone == hoverZone_) return;
    hoverZone_ = zone;
    redraw();
}

void PresetDisplay::mouseExit(const kit::MouseEvent&) {
    hovered_ = false;
    hoverZone_ = 0;
    setCursor(kit::MouseCursor::Arrow);
    redraw();
}

void PresetDisplay::mouseDown(const kit::MouseEvent& event) {
    switch (zoneAt(event.position)) {
    case 1:
        if (onStep) onStep(-1);
        break;
    case 4:
        if (onStep) onStep(1);
        break;
    case 3:
        if (onFavoriteClicked) onFavoriteClicked();
        break;
    default:
        if (onNameClicked) onNameClicked();
        break;
    }
}

void PresetDisplay::draw(kit::Canvas& canvas) {
    const float s = scale();
    const float w = width();
    const float h = height();
    const float radius = std::max(4 * s, 1 / dpiScale());
    canvas.setColor(kit::Color(theme::kControl));
    canvas.fillRoundedRect(0, 0, w, h, radius);
    canvas.setColor(kit::Color(hovered_ ? theme::kGlyphHover : theme::kOutline));
    canvas.roundedRectBorder(0, 0, w, h, radius, s);
    canvas.setColor(kit::Color(kDivider));
    canvas.fillRect(kArrowWidth * s, 0, s, h);
    canvas.fillRect(w - kArrowWidth * s, 0, s, h);
    drawArrows(canvas);

    const float touched = touchedFade_.value();
    if (touched < 1) {
        if (favoriteAvailable_) drawStar(canvas, 1 - touched);
        // A name too long for its box ends in an ellipsis, as in the browser's columns.
        const kit::Font font = makeFont(ovclap::FontWeight::Regular, 13 * s, dpiScale());
        const float box = std::max(w - 2 * kNameInset * s, 0.0f);
        canvas.setColor(kit::Color(theme::kTextBright).withAlphaFactor(1 - touched));
        canvas.text(font.shortened(name_, box), font, kit::Justification::Center, kNameInset * s, 0,
                    box, h);
    }
    if (touched > 0 && failure_) drawFailure(canvas, touched);
    if (touched > 0 && !failure_) drawTouched(canvas, touched);
    if (touchedFade_.isRunning()) redraw();
}

void PresetDisplay::drawArrows(kit::Canvas& canvas) {
    const float s = scale();
    const float w = width();
    const float m = height() / 2;
    canvas.setColor(kit::Color(hoverZone_ == 1 ? kArrowHover : theme::kTextSecondary));
    canvas.triangle({13 * s, m - 4 * s}, {13 * s, m + 4 * s}, {9 * s, m});
    canvas.setColor(kit::Color(hoverZone_ == 4 ? kArrowHover : theme::kTextSecondary));
    canvas.triangle({w - 13 * s, m - 4 * s}, {w - 13 * s, m + 4 * s}, {w - 9 * s, m});
}

void PresetDisplay::drawStar(kit::Canvas& canvas, float alpha) {
    const float s = scale();
    const kit::Color colour = kit::Color(favorite_         ? theme::kAccent
                                         : hoverZone_ == 3 ? kArrowHover
                                                           : theme::kTextSecondary)
                                  .withAlphaFactor(alpha);
    kit::Svg& star = favorite_ ? starFilled_ : starOutline_;
    star.setFillTint(colour);
    star.setStrokeTint(colour);
    canvas.svg(star, width() - 40 * s, (height() - 12 * s) / 2, 12 * s, 12 * s);
}

void PresetDisplay::drawTouched(kit::Canvas& canvas, float alpha) {
    const float s = scale();
    const float w = width();
    const float h = height();
    const kit::Font font = makeFont(ovclap::FontWeight::Regular, 13 * s, dpiScale());
    // Between the two dividers, a margin from each: the texts never cover the step arrows.
    const float left = (kArrowWidth + 1 + kTouchedMargin) * s;
    const float right = w - left;
    const float gap = kColonGap * s;
    std::string name = touchedName_;
    std::string value = touchedValue_;
    float nameWidth = font.stringWidth(name);
    float valueWidth = font.stringWidth(value);
    float colon = w / 2; // centred while both sides fit their halves
    if (nameWidth > colon - gap / 2 - left || valueWidth > right - colon - gap / 2) {
        const float room = std::max(right - left - gap, 0.0f);
        if (nameWidth + valueWidth > room) {
            // The value keeps up to half the room, or what the name leaves; the name takes
            // the rest. Each is shortened at its end.
            const float valueRoom = std::max(room / 2, room - nameWidth);
            if (valueWidth > valueRoom) {
                value = font.shortened(value, valueRoom);
                valueWidth = font.stringWidth(value);
            }
            if (nameWidth + valueWidth > room + 0.01f * s) {
                name = font.shortened(name, room - valueWidth);
                nameWidth = font.stringWidth(name);
            }
        }
        colon = left + (right - left - (nameWidth + gap + valueWidth)) / 2 + nameWidth + gap / 2;
    }
    canvas.setColor(kit::Color(theme::kAccent).withAlphaFactor(alpha));
    canvas.text(name, font, kit::Justification::Right, left, 0,
                std::max(colon - gap / 2 - left, 0.0f), h);
    canvas.setColor(kit::Color(theme::kTextSecondary).withAlphaFactor(alpha));
    canvas.text(":", font, kit::Justification::Center, colon - gap / 2, 0, gap, h);
    canvas.text(value, font, kit::Justification::Left, colon + gap / 2, 0,
                std::max(right - colon - gap / 2, 0.0f), h);
}

// What failed in the accent, why beneath it in grey, each line centred between the arrows.
void PresetDisplay::drawFailure(kit::Canvas& canvas, float alpha) {
    const float left = (kArrowWidth + 1 + kTouchedMargin) * scale();
    const float room = failureRoom();
    const kit::Font font = failureFont();
    const float line = font.lineHeight();
    const float top = (height() - 2 * line) / 2;
    const auto [what, why] = failureRows();
    canvas.setColor(kit::Color(theme::kAccent).withAlphaFactor(alpha));
    canvas.text(what, font, kit::Justification::Center, left, top, room, line);
    canvas.setColor(kit::Color(theme::kTextSecondary).withAlphaFactor(alpha));
    canvas.text(why, font, kit::Justification::Center, left, top + line, room, line);
}

} // namespace zorvalinth
