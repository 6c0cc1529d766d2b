#include "installer/ui/Toast.h"

#include "installer/ui/InstallerFonts.h"
#include "platform/gui/graphics/clock.h"

#include <algorithm>

namespace ovinstaller {
namespace {

constexpr int kFadeFrameMs = 16;
constexpr std::uint32_t kPlate = 0xff262626;
constexpr std::uint32_t kInk = 0xffe0e0e0;

} // namespace

Toast::Toast() {
    setIgnoresMouseEvents(true, false);
    setVisible(false);
}

void Toast::show(std::string text) {
    text_ = std::move(text);
    shownAtNs_ = kit::steadyNs();
    setVisible(true);
    redraw();
    // Nothing moves until the fade, which then redraws frame by frame.
    startAfter(std::int64_t(kShowSeconds * 1e9), kFadeFrameMs);
}

void Toast::setFontSize(float size) {
    fontSize_ = size;
    redraw();
}

float Toast::opacity() const {
    if (!isVisible()) return 0;
    const double fading = double(kit::steadyNs() - shownAtNs_) * 1e-9 - kShowSeconds;
    return float(std::clamp(1 - fading / kFadeSeconds, 0.0, 1.0));
}

void Toast::timerCallback() {
    if (opacity() > 0) {
        redraw();
        return;
    }
    stop();
    setVisible(false);
}

void Toast::draw(kit::Canvas& canvas) {
    const float alpha = opacity();
    if (alpha <= 0 || text_.empty()) return;
    const kit::Font font = regularFont(fontSize_, canvas.dpiScale());
    const float plateWidth = std::min(width(), font.stringWidth(text_) + 2 * height());
    canvas.setColor(kit::Color(kPlate).withAlpha(alpha));
    canvas.fillRoundedRect((width() - plateWidth) / 2, 0, plateWidth, height(), height() / 2);
    canvas.setColor(kit::Color(kInk).withAlpha(alpha));
    canvas.text(text_, font, kit::Justification::Center, 0, 0, width(), height());
}

} // namespace ovinstaller
