// The web backdrop: an audio-reactive picture behind the pages, kept hidden; it holds the
// eye-candy level.
#pragma once

#include "editor/ScaledFrame.h"

namespace zorvalinth {

struct MeterSource;
struct MidiActivity;

// Main thread only.
class ZorvWeb : public ScaledFrame {
public:
    ZorvWeb(const MeterSource& meters, const MidiActivity& activity)
        : ScaledFrame("zorv_web"), meters_(meters), activity_(activity) {}

    // Eye-candy level: 0 off, 1 reduced, 2 full.
    void setLevel(int level) noexcept { level_ = level; }
    [[nodiscard]] int level() const noexcept { return level_; }

private:
    [[maybe_unused]] const MeterSource& meters_;
    [[maybe_unused]] const MidiActivity& activity_;
    int level_ = 2;
};

} // namespace zorvalinth
