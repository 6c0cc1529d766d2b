// libFuzzer target: any bytes given to the state-chunk reader, the gesture recorder's loop
// section included. A refused chunk must leave the rig exactly as it was; an accepted one must
// leave every value inside its range, every routing depth within -1..1, every loop lane within
// its length and its points within 0..1 or empty, and must survive its own round trip: what it
// saves reloads into a fresh rig that saves the same bytes.

#include "core/GestureLoop.h"
#include "core/ParameterRig.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zorvalinth;
    static const std::vector<uint8_t> fresh = ParameterRig().saveStateToBytes();
    ParameterRig rig;
    GestureSnapshot loop;
    if (!rig.loadStateFromBytes(std::vector<uint8_t>(data, data + size), &loop)) {
        check(rig.saveStateToBytes() == fresh);
        return 0;
    }
    for (size_t i = 0; i < rig.size(); ++i) {
        const ParameterState& s = *rig.at(i);
        check(s.plain() >= s.descriptor->minValue && s.plain() <= s.descriptor->maxValue);
    }
    for (const ModRouting& r : rig.routings())
        check(r.depth >= -1.0 && r.depth <= 1.0);
    for (const std::vector<float>& lane : loop.lanes) {
        check(lane.size() <= static_cast<size_t>(GestureLoop::kLanePoints));
        for (const float point : lane)
            check(std::isnan(point) || (point >= 0.0f && point <= 1.0f));
    }
    const std::vector<uint8_t> saved = rig.saveStateToBytes(&loop);
    ParameterRig again;
    GestureSnapshot loopAgain;
    check(again.loadStateFromBytes(saved, &loopAgain));
    check(again.saveStateToBytes(&loopAgain) == saved);
    return 0;
}
