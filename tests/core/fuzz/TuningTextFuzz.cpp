// libFuzzer target: any bytes given to the tuning-file parser, its keyboard mapping and
// functional formulas included. A refused text must give the identity map, no name and a reason;
// an accepted one a finite pitch within -128..128 semitones for every key, valid flags of 0 or 1,
// a name of at most 256 bytes, and the same result when parsed again.

#include "core/TuningFileLoader.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zorvalinth;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const TuningLoadResult result = parseTuningText(text, "fallback");
    if (!result.ok) {
        check(!result.error.empty() && result.name.empty());
        for (int key = 0; key < 128; ++key)
            check(result.map.semitones[key] == key - 69 && result.map.valid[key] == 1);
        return 0;
    }
    check(result.error.empty() && !result.name.empty() && result.name.size() <= 256);
    for (int key = 0; key < 128; ++key) {
        const double semitones = result.map.semitones[key];
        check(std::isfinite(semitones) && semitones >= -128.0 && semitones <= 128.0);
        check(result.map.valid[key] <= 1);
    }
    const TuningLoadResult again = parseTuningText(text, "fallback");
    check(again.ok && again.name == result.name && again.map.semitones == result.map.semitones &&
          again.map.valid == result.map.valid);
    return 0;
}
