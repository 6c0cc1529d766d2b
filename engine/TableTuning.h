#pragma once

#include "core/Tuning.h"
#include "core/TuningMap.h"

namespace zorvalinth::dsp {

// The tuning table loaded from a tuning file, as the engine controller took it from the
// parameter store's exchange. Keys 0..127 only (the voices check the range).
class TableTuning final : public Tuning {
public:
    [[nodiscard]] double semitones(int key, int) const noexcept override {
        return map.semitones[static_cast<std::size_t>(key)];
    }
    [[nodiscard]] bool isPlayable(int key, int) const noexcept override {
        return map.valid[static_cast<std::size_t>(key)] != 0;
    }

    TuningMap map;
    bool active = false;
};

} // namespace zorvalinth::dsp
