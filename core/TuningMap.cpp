#include "core/TuningMap.h"

#include <algorithm>
#include <cmath>

namespace zorvalinth {

void normalizeTuning(TuningFile& tuning) noexcept {
    TuningMap& map = tuning.map;
    for (int k = 0; k < 128; ++k) {
        if (!std::isfinite(map.semitones[k])) {
            map.semitones[k] = k - 69;
            map.valid[k] = 0;
        }
        map.semitones[k] = std::clamp(map.semitones[k], -128.0, 128.0);
        map.valid[k] = map.valid[k] != 0 ? 1 : 0;
    }
    if (tuning.name.size() > kMaxTuningNameBytes) {
        size_t n = kMaxTuningNameBytes;
        while (n > 0 && (static_cast<unsigned char>(tuning.name[n]) & 0xC0) == 0x80)
            --n;
        tuning.name.resize(n);
    }
    if (tuning.path.size() > kMaxTuningPathBytes) tuning.path.clear();
}

} // namespace zorvalinth
