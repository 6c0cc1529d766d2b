#pragma once

#include "core/GestureLoop.h"
#include "core/ParameterRig.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zvtest {

using namespace zorvalinth;

inline constexpr double kRate = 48000.0;
inline constexpr uint32_t kMacro1 = 6000;
inline constexpr uint32_t kMacro2 = 6001;

// A gesture recorder with a host transport that it advances block by block.
struct Recorder {
    ParameterRig rig;
    GestureLoop loop{rig};
    double tempo = 120.0;
    double beatsPerBar = 4.0;
    bool rolling = false;
    double songPosition = 0.0; // beats

    void block(uint32_t frames = 512, double rate = kRate) {
        const double barStart = std::floor(songPosition / beatsPerBar) * beatsPerBar;
        loop.process(frames, rate, tempo, rolling, songPosition, barStart, beatsPerBar);
        if (rate > 0.0) songPosition += frames / rate * tempo / 60.0;
    }
    // Points of lane k that hold a value.
    int recorded(int k) const {
        const GestureSnapshot s = loop.snapshot();
        return static_cast<int>(std::count_if(s.lanes[static_cast<size_t>(k)].begin(),
                                              s.lanes[static_cast<size_t>(k)].end(),
                                              [](float p) { return !std::isnan(p); }));
    }
    float override(uint32_t id) { return rig.find(id)->gestureOverride.load(); }
};

} // namespace zvtest
