// libFuzzer target: any bytes given to the preset reader. Besides not crashing, a loaded sound
// must keep every value inside its range and must survive its own round trip: what it writes
// reads back into a fresh rig that writes the same text.

#include "core/ParameterRig.h"
#include "presets/PresetFile.h"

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
    ParameterRig rig;
    GestureSnapshot gesture;
    if (!applyPresetText(rig, text, &gesture)) return 0;
    for (size_t i = 0; i < rig.size(); ++i) {
        const ParameterState& s = *rig.at(i);
        check(s.plain() >= s.descriptor->minValue && s.plain() <= s.descriptor->maxValue);
    }
    const ovclap::PresetMeta meta{"n", "a", "notes", {"t"}};
    const std::string written = presetFileText(meta, rig, &gesture);
    ParameterRig again;
    GestureSnapshot gestureAgain;
    check(applyPresetText(again, written, &gestureAgain));
    check(presetFileText(meta, again, &gestureAgain) == written);
    return 0;
}
