#pragma once

#include "engine/Tuning.h"

#include <cstdint>

namespace zorvalinth::dsp {

// The tuning table loaded from a tuning file, as the engine controller took it from the
// parameter store's exchange. Keys 0..127 only (the voices check the range).
class TableTuning final : public Tuning {
public:
    static constexpr int kKeys = 128;

    TableTuning() noexcept {
        for (int k = 0; k < kKeys; ++k) {
            semitones_[k] = k - 69;
            valid_[k] = 1;
        }
    }

    [[nodiscard]] double semitones(int key, int) const noexcept override { return semitones_[key]; }
    [[nodiscard]] bool isPlayable(int key, int) const noexcept override { return valid_[key] != 0; }

    // Takes a published table: the pitch of each key in semitones from A4 and its playable flag.
    void assign(bool isActive, const double* semitones, const std::uint8_t* valid) noexcept {
        active = isActive;
        for (int k = 0; k < kKeys; ++k) {
            semitones_[k] = semitones[k];
            valid_[k] = valid[k];
        }
    }

    bool active = false;

private:
    double semitones_[kKeys];
    std::uint8_t valid_[kKeys];
};

} // namespace zorvalinth::dsp
