// The whole look of the preset browser: font factory, sizes and colours in one plain record.
#pragma once

#include "platform/gui/graphics/font.h"

#include <cstdint>
#include <functional>

namespace ovclap {

enum class FontWeight : std::int32_t { Ultralight = 0, Light = 1, Regular = 2, Semibold = 3 };

// The browser's theme: each colour of its default look once, by the part it plays. The
// BrowserStyle fields below take their defaults from these slots.
namespace theme {

// Teal: selected rows, chips and tabs, actions, drag and drop.
inline constexpr std::uint32_t kAccent = 0xff2a7b7c;
// The accent under the pointer.
inline constexpr std::uint32_t kAccentHover = 0xff338e8f;
// Favourites and authors.
inline constexpr std::uint32_t kAmber = 0xffffc44d;
// Destructive actions.
inline constexpr std::uint32_t kDanger = 0xffb4202a;
inline constexpr std::uint32_t kDangerHover = 0xffcf2a36;
// Text and bright glyphs.
inline constexpr std::uint32_t kText = 0xffffffff;
// Idle icons and tab labels.
inline constexpr std::uint32_t kSoftText = 0xffbdbdbd;
// Unset stars, disabled icons.
inline constexpr std::uint32_t kDimGlyph = 0xff4a4a4a;
inline constexpr std::uint32_t kFolderGlyph = 0xff6e6e6e;
// The browser panel.
inline constexpr std::uint32_t kPanel = 0xff1c1c1c;
// Panel and tab outlines.
inline constexpr std::uint32_t kOutline = 0xff3c3c3c;
inline constexpr std::uint32_t kHoverOutline = 0xff6a6a6a;
inline constexpr std::uint32_t kDivider = 0xff2a2a2a;
// Buttons, chips, tag buttons, hovered rows.
inline constexpr std::uint32_t kControl = 0xff2c2c2c;
inline constexpr std::uint32_t kControlHover = 0xff3a3a3a;
inline constexpr std::uint32_t kFieldOutline = 0xff333333;
inline constexpr std::uint32_t kTab = 0xff141414;
inline constexpr std::uint32_t kTabHover = 0xff232323;
// Dimming behind dialogs and the panel.
inline constexpr std::uint32_t kBackdrop = 0x99000000;
inline constexpr std::uint32_t kShadow = 0xc8000000;

// A slot with another opacity (0 clear .. 255 opaque).
constexpr std::uint32_t withAlpha(std::uint32_t argb, std::uint32_t alpha) {
    return (alpha << 24) | (argb & 0x00ffffffu);
}

} // namespace theme

// Sizes are unscaled units (a frame multiplies them by its scale); colours are 0xAARRGGBB words.
// The browser holds one copy by value and its child frames read that copy at every draw, layout
// and hit test. Nothing clamps a value: a size of 0 makes its part vanish.
struct BrowserStyle {
    // (weight, size already scaled, display density) -> font. Empty: the kit's default face.
    std::function<kit::Font(FontWeight weight, float size, float dpi)> fontFactory;

    // Panel and tabs.
    float panelWidthRatio = 0.9f;
    float panelRadius = 8;
    float shadowBlur = 30;
    float margin = 14;
    float dividerWidth = 1;
    float tabHeight = 22;
    float tabWidth = 64;
    float tabRadius = 5;
    float tabGap = 6;

    // Folder column rows.
    float rowHeight = 22;
    float rowFontSize = 14;
    float rowRadius = 3;
    float textInset = 9;
    float folderIconWidth = 11;
    float folderIconAspect = 1.28f;
    float folderIconRadius = 1.5f;
    float iconTextGap = 7;
    float starSize = 12;
    std::uint32_t favoriteColor = theme::kAmber;
    std::uint32_t starColor = theme::kDimGlyph;
    std::uint32_t starHoverColor = theme::kSoftText;
    float columnScrollBarWidth = 3;
    float columnScrollBarRadius = 1.5f;

    // Column scrolling.
    float scrollSeconds = 0.35f;
    float scrollBarHeight = 7;
    float scrollBarGap = 8;
    float scrollBarRadius = 3.5f;

    // Detail column.
    float bannerAspect = 6.4f;
    float titleFontSize = 22;
    float titleHeight = 24;
    float labelFontSize = 9;
    float labelHeight = 13;
    float fieldFontSize = 14;
    float fieldHeight = 27;
    float notesHeight = 75;
    float fieldRadius = 3;
    float sectionGap = 6;
    float tagTopGap = 6;
    float tagChipHeight = 17;
    float chipRadius = 8;
    float chipGap = 5;
    float chipPadding = 8;
    float chipFontSize = 10;
    float tagButtonSize = 15;
    float tagButtonRadius = 3;
    float tagButtonPlusSize = 7;
    std::uint32_t tagButtonColor = theme::kControl;
    std::uint32_t tagButtonHoverColor = theme::kControlHover;
    std::uint32_t tagButtonActiveColor = theme::kAccent;
    std::uint32_t tagButtonPlusColor = theme::kText;

    // Action icons.
    float iconSize = 22;
    float iconGap = 6;
    std::uint32_t iconColor = theme::kSoftText;
    std::uint32_t iconHoverColor = theme::kText;
    std::uint32_t iconDisabledColor = theme::kDimGlyph;

    // Dialog.
    float dialogWidth = 340;
    float dialogPadding = 16;
    float dialogTitleFontSize = 10;
    float dialogTitleHeight = 16;
    float dialogMessageFontSize = 13;
    float dialogMessageHeight = 20;
    float buttonWidth = 84;
    float buttonHeight = 24;
    float buttonRadius = 5;
    float buttonGap = 8;
    float buttonFontSize = 12;
    std::uint32_t dialogBackdropColor = theme::kBackdrop;
    std::uint32_t buttonColor = theme::kControl;
    std::uint32_t buttonHoverColor = theme::kControlHover;
    std::uint32_t actionColor = theme::kAccent;
    std::uint32_t actionHoverColor = theme::kAccentHover;
    std::uint32_t dangerColor = theme::kDanger;
    std::uint32_t dangerHoverColor = theme::kDangerHover;
    std::uint32_t buttonTextColor = theme::kText;

    // Dragging.
    float dragThreshold = 4;
    float dropOutlineWidth = 1.5f;
    std::uint32_t ghostColor = theme::withAlpha(theme::kControl, 0xf0);
    std::uint32_t ghostBorderColor = theme::kAccent;
    std::uint32_t dropOutlineColor = theme::kAccent;
    std::uint32_t dropFillColor = theme::withAlpha(theme::kAccent, 0x33);

    // Tag cloud.
    float cloudMinFontSize = 10;
    float cloudMaxFontSize = 24;
    float cloudMargin = 10;
    float resultsWidthRatio = 0.3333f;
    float cloudPerspective = 0.35f;

    // Colours shared by several frames.
    std::uint32_t panelColor = theme::kPanel;
    std::uint32_t panelBorderColor = theme::kOutline;
    std::uint32_t shadowColor = theme::kShadow;
    std::uint32_t backdropColor = theme::kBackdrop;
    std::uint32_t dividerColor = theme::kDivider;
    std::uint32_t textColor = theme::kText;
    std::uint32_t textHoverColor = theme::kText;
    std::uint32_t textSelectedColor = theme::kText;
    std::uint32_t rowHoverColor = theme::kControl;
    std::uint32_t rowSelectedColor = theme::kAccent;
    std::uint32_t folderIconColor = theme::kFolderGlyph;
    std::uint32_t folderIconSelectedColor = theme::kText;
    std::uint32_t columnScrollThumbColor = theme::withAlpha(theme::kText, 0x50);
    std::uint32_t scrollTrackColor = theme::withAlpha(theme::kText, 0x22);
    std::uint32_t scrollThumbColor = theme::withAlpha(theme::kText, 0x66);
    std::uint32_t scrollThumbHoverColor = theme::withAlpha(theme::kText, 0xaa);
    std::uint32_t titleColor = theme::kText;
    std::uint32_t mutedTextColor = theme::withAlpha(theme::kText, 0xbf);
    std::uint32_t fieldColor = 0x00000000;
    std::uint32_t fieldBorderColor = theme::kFieldOutline;
    std::uint32_t fieldTextColor = theme::kText;
    std::uint32_t chipColor = theme::kControl;
    std::uint32_t chipHoverColor = theme::kControlHover;
    std::uint32_t chipSelectedColor = theme::kAccent;
    std::uint32_t chipTextColor = theme::kText;
    std::uint32_t chipSelectedTextColor = theme::kText;
    std::uint32_t authorColor = theme::kAmber;
    std::uint32_t haloColor = theme::kAccent;
    std::uint32_t tabColor = theme::kTab;
    std::uint32_t tabHoverColor = theme::kTabHover;
    std::uint32_t tabSelectedColor = theme::kAccent;
    std::uint32_t tabBorderColor = theme::kOutline;
    std::uint32_t tabHoverBorderColor = theme::kHoverOutline;
    std::uint32_t tabTextColor = theme::kSoftText;
    std::uint32_t tabHoverTextColor = theme::kText;
    std::uint32_t tabSelectedTextColor = theme::kText;
};

// The only way a browser frame obtains a font: the style's factory when set, else the kit's
// default face at `size` (already scaled) for display density `dpi`.
[[nodiscard]] kit::Font makeStyleFont(const BrowserStyle& style, FontWeight weight, float size,
                                      float dpi);

} // namespace ovclap
