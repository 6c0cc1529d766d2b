#include "controls/PopupShadow.h"

#include "controls/EditorTheme.h"

namespace zorvalinth {

void drawPopupShadow(kit::Canvas& canvas, float x, float y, float w, float h, float s) {
    constexpr float kSpread = 8;
    constexpr float kRadius = 5;
    constexpr float kBlur = 16;
    canvas.setColor(kit::Color(theme::kShadow));
    canvas.dropShadow(x - kSpread * s, y - kSpread * s, w + 2 * kSpread * s, h + 2 * kSpread * s,
                      (kRadius + kSpread) * s, kBlur * s);
}

} // namespace zorvalinth
