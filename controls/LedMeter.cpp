/*
 * Turns the two channels' peak levels into counts of lit LEDs and paints them as two columns.
 * refresh() reads the source's atomic peaks and redraws only when a count changed. Because lit_
 * starts at -1, the first refresh always redraws.
 */
#include "controls/LedMeter.h"

#include "controls/EditorTheme.h"
#include "core/MeterSource.h"
#include "platform/gui/graphics/canvas.h"

#include <algorithm>
#include <cmath>

namespace zorvalinth {
namespace {

constexpr float kLed = 2.1f;
constexpr float kColumn = 6;
constexpr float kRow = 5.65f;
constexpr std::uint32_t kUpper = 0xffffc44d;
constexpr std::uint32_t kLower = 0xff3fadae;
constexpr std::uint32_t kUnlit = 0xff2a2a2a;

} // namespace

LedMeter::LedMeter() : ScaledFrame("led_meter") {
    setIgnoresMouseEvents(true, false);
}

int LedMeter::litFor(float peak) noexcept {
    // Zero, negative and NaN peaks light nothing.
    if (!(peak > 0)) return 0;
    // Single precision throughout: a peak of 0.1f is then exactly -20 dB and lights 6, where
    // the widened value would sit a hair above the LED's edge and light 7.
    const float leds = float(kLeds) - std::floor(-20.0f * std::log10(peak) * 0.25f);
    // Peaks above full scale give more than 11 and clamp to 11; 0.5, about -6 dB, gives 11 -
    // floor(1.5) = 10.
    return int(std::clamp(leds, 0.0f, float(kLeds)));
}

void LedMeter::refresh() {
    std::array<int, 2> now{0, 0};
    if (source) {
        for (std::size_t c = 0; c < 2; ++c)
            now[c] = litFor(source->peaks[c].load(std::memory_order_relaxed));
    }
    if (now == lit_) return;
    lit_ = now;
    redraw();
}

void LedMeter::draw(kit::Canvas& canvas) {
    const float s = scale();
    const float d = kLed * s;
    for (int c = 0; c < 2; ++c) {
        for (int k = 0; k < kLeds; ++k) {
            const int n = kLeds - 1 - k; // row from the top
            // Counting rows from the top, the first is drawn in the destructive colour, the next
            // two in the upper colour and the rest in the lower one.
            const std::uint32_t colour = k >= lit_[std::size_t(c)] ? kUnlit
                                         : n == 0                  ? theme::kDestructive
                                         : n <= 2                  ? kUpper
                                                                   : kLower;
            canvas.setColor(kit::Color(colour));
            canvas.circle(kColumn * s * float(c), kRow * s * float(n) + (kRow * s - d) / 2, d);
        }
    }
}

} // namespace zorvalinth
