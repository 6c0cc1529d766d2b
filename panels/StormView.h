// The storm backdrop behind the Genetics and About pages.
#pragma once

#include "editor/ScaledFrame.h"

namespace zorvalinth {

struct MeterSource;
struct MidiActivity;

// Main thread only.
class StormView : public ScaledFrame {
public:
    StormView(const MeterSource& meters, const MidiActivity& activity)
        : ScaledFrame("storm_view"), meters_(meters), activity_(activity) {}

    // Eye-candy level copied from the web backdrop: 0 off, 1 reduced, 2 full.
    void setLevel(int level) noexcept { level_ = level; }
    [[nodiscard]] int level() const noexcept { return level_; }

private:
    [[maybe_unused]] const MeterSource& meters_;
    [[maybe_unused]] const MidiActivity& activity_;
    int level_ = 2;
};

} // namespace zorvalinth
