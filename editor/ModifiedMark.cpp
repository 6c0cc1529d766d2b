#include "editor/ModifiedMark.h"

#include "core/GestureLoop.h"
#include "core/ParameterRig.h"
#include "presets/PresetFile.h"
#include "presets/PresetSession.h"

namespace zorvalinth {

ModifiedMark::ModifiedMark(const ParameterRig& rig, const GestureLoop& gestures,
                           const PresetSession& session)
    : rig_(rig), gestures_(gestures), session_(session) {}

ModifiedMark::Inputs ModifiedMark::inputs() const {
    // Counters first (acquire): a change that lands after these reads raises them again and is
    // seen at the next call.
    Inputs in;
    in.values = rig_.valueWriteCount();
    in.gestures = gestures_.revision();
    in.routings = rig_.routingSequence();
    in.names = rig_.namesSequence();
    in.effectOrder = rig_.effectOrder();
    in.edges = rig_.customEdges.load(std::memory_order_relaxed);
    in.audible = rig_.customAudible.load(std::memory_order_relaxed);
    in.modules = rig_.modulesOpen;
    return in;
}

bool ModifiedMark::isModified() {
    const Inputs now = inputs();
    if (known_ && now == seen_ && session_.savedXml == savedSeen_) return modified_;
    const GestureSnapshot loop = gestures_.snapshot();
    modified_ = !presetBodiesMatch(writePresetBody(rig_, &loop), session_.savedXml);
    seen_ = now;
    savedSeen_ = session_.savedXml;
    known_ = true;
    return modified_;
}

} // namespace zorvalinth
