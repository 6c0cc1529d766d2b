#include "core/TuningMap.h"

#include "core/HostText.h"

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
    tuning.name.resize(utf8PrefixLength(tuning.name, kMaxTuningNameBytes));
    if (tuning.path.size() > kMaxTuningPathBytes) tuning.path.clear();
}

} // namespace zorvalinth
