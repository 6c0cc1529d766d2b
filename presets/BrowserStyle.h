// The whole look of the preset browser: font factory, sizes and colours in one plain record.
#pragma once

#include "platform/gui/graphics/font.h"

#include <cstdint>
#include <functional>

namespace ovclap {

enum class FontWeight : std::int32_t { Ultralight = 0, Light = 1, Regular = 2, Semibold = 3 };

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
    std::uint32_t favoriteColor = 0xffffc44d;
    std::uint32_t starColor = 0xff4a4a4a;
    std::uint32_t starHoverColor = 0xffbdbdbd;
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
    std::uint32_t tagButtonColor = 0xff2c2c2c;
    std::uint32_t tagButtonHoverColor = 0xff3a3a3a;
    std::uint32_t tagButtonActiveColor = 0xff2a7b7c;
    std::uint32_t tagButtonPlusColor = 0xffffffff;

    // Action icons.
    float iconSize = 22;
    float iconGap = 6;
    std::uint32_t iconColor = 0xffbdbdbd;
    std::uint32_t iconHoverColor = 0xffffffff;
    std::uint32_t iconDisabledColor = 0xff4a4a4a;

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
    std::uint32_t dialogBackdropColor = 0x99000000;
    std::uint32_t buttonColor = 0xff2c2c2c;
    std::uint32_t buttonHoverColor = 0xff3a3a3a;
    std::uint32_t actionColor = 0xff2a7b7c;
    std::uint32_t actionHoverColor = 0xff338e8f;
    std::uint32_t dangerColor = 0xffb4202a;
    std::uint32_t dangerHoverColor = 0xffcf2a36;
    std::uint32_t buttonTextColor = 0xffffffff;

    // Dragging.
    float dragThreshold = 4;
    float dropOutlineWidth = 1.5f;
    std::uint32_t ghostColor = 0xf02c2c2c;
    std::uint32_t ghostBorderColor = 0xff2a7b7c;
    std::uint32_t dropOutlineColor = 0xff2a7b7c;
    std::uint32_t dropFillColor = 0x332a7b7c;

    // Tag cloud.
    float cloudMinFontSize = 10;
    float cloudMaxFontSize = 24;
    float cloudMargin = 10;
    float resultsWidthRatio = 0.3333f;
    float cloudPerspective = 0.35f;

    // Colours shared by several frames.
    std::uint32_t panelColor = 0xff1c1c1c;
    std::uint32_t panelBorderColor = 0xff3c3c3c;
    std::uint32_t shadowColor = 0xc8000000;
    std::uint32_t backdropColor = 0x99000000;
    std::uint32_t dividerColor = 0xff2a2a2a;
    std::uint32_t textColor = 0xffffffff;
    std::uint32_t textHoverColor = 0xffffffff;
    std::uint32_t textSelectedColor = 0xffffffff;
    std::uint32_t rowHoverColor = 0xff2c2c2c;
    std::uint32_t rowSelectedColor = 0xff2a7b7c;
    std::uint32_t folderIconColor = 0xff6e6e6e;
    std::uint32_t folderIconSelectedColor = 0xffffffff;
    std::uint32_t columnScrollThumbColor = 0x50ffffff;
    std::uint32_t scrollTrackColor = 0x22ffffff;
    std::uint32_t scrollThumbColor = 0x66ffffff;
    std::uint32_t scrollThumbHoverColor = 0xaaffffff;
    std::uint32_t titleColor = 0xffffffff;
    std::uint32_t mutedTextColor = 0xbfffffff;
    std::uint32_t fieldColor = 0x00000000;
    std::uint32_t fieldBorderColor = 0xff333333;
    std::uint32_t fieldTextColor = 0xffffffff;
    std::uint32_t chipColor = 0xff2c2c2c;
    std::uint32_t chipHoverColor = 0xff3a3a3a;
    std::uint32_t chipSelectedColor = 0xff2a7b7c;
    std::uint32_t chipTextColor = 0xffffffff;
    std::uint32_t chipSelectedTextColor = 0xffffffff;
    std::uint32_t authorColor = 0xffffc44d;
    std::uint32_t haloColor = 0xff2a7b7c;
    std::uint32_t tabColor = 0xff141414;
    std::uint32_t tabHoverColor = 0xff232323;
    std::uint32_t tabSelectedColor = 0xff2a7b7c;
    std::uint32_t tabBorderColor = 0xff3c3c3c;
    std::uint32_t tabHoverBorderColor = 0xff6a6a6a;
    std::uint32_t tabTextColor = 0xffbdbdbd;
    std::uint32_t tabHoverTextColor = 0xffffffff;
    std::uint32_t tabSelectedTextColor = 0xffffffff;
};

// The only way a browser frame obtains a font: the style's factory when set, else the kit's
// default face at `size` (already scaled) for display density `dpi`.
[[nodiscard]] kit::Font makeStyleFont(const BrowserStyle& style, FontWeight weight, float size,
                                      float dpi);

} // namespace ovclap
