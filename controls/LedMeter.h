// A two-column LED meter of the output peaks, 4 dB per LED.
#pragma once

#include "controls/ScaledFrame.h"

#include <array>

namespace zorvalinth {

struct MeterSource;

// Polls its source in refresh(), which the owner calls every editor tick, and redraws only when
// a count changed. Ignores the mouse. Main thread only.
class LedMeter : public ScaledFrame {
public:
    static constexpr int kLeds = 11;

    LedMeter();

    // Where the peaks are read; null shows no level. Written directly by the owner.
    const MeterSource* source = nullptr;

    void refresh();
    // LEDs lit by a linear peak: 11 at full scale and above, one fewer per 4 dB below it.
    [[nodiscard]] static int litFor(float peak) noexcept;
    [[nodiscard]] int lit(int channel) const noexcept { return lit_[std::size_t(channel)]; }
    [[nodiscard]] static float naturalWidth() { return 8.1f; }
    [[nodiscard]] static float naturalHeight() { return 62.15f; }

    void draw(kit::Canvas& canvas) override;

private:
    std::array<int, 2> lit_{-1, -1};
};

} // namespace zorvalinth
