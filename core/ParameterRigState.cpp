// ParameterRig: the host state chunk, saved whole and restored only once read and checked whole.

#include "core/ParameterRig.h"
#include "core/StateChunk.h"
#include "platform/clap/ByteStreams.h"

#include <cmath>

namespace zorvalinth {

bool ParameterRig::saveState(const clap_ostream_t& stream, const GestureSnapshot* gestures) const {
    const std::vector<uint8_t> chunk = writeStateChunk(*this, gestures);
    return writeAll(stream, chunk.data(), chunk.size());
}

std::vector<uint8_t> ParameterRig::saveStateToBytes(const GestureSnapshot* gestures) const {
    return writeStateChunk(*this, gestures);
}

bool ParameterRig::loadState(const clap_istream_t& stream, GestureSnapshot* gestures) {
    std::optional<StateChunk> chunk = readStateChunk(stream, *this);
    if (!chunk) return false;
    if (gestures) *gestures = chunk->gestures.value_or(GestureSnapshot{});
    applyState(std::move(*chunk));
    return true;
}

bool ParameterRig::loadStateFromBytes(const std::vector<uint8_t>& bytes,
                                      GestureSnapshot* gestures) {
    if (bytes.empty()) return false;
    const clap::helpers::ByteSource source(bytes);
    return loadState(*source.stream(), gestures);
}

void ParameterRig::applyState(StateChunk&& chunk) {
    // Instance settings keep their values unless the chunk carries them; everything else that
    // the chunk leaves out is back at its default.
    for (size_t i = 0; i < count_; ++i) {
        ParameterState& s = states_[i];
        const double carried = chunk.values[i];
        if (!std::isnan(carried))
            s.setPlain(s.descriptor->clamp(carried));
        else if (!s.descriptor->isGlobal)
            s.setPlain(s.descriptor->clamp(s.descriptor->defaultValue));
    }
    customNames_ = {chunk.names.begin(), chunk.names.end()};
    ++namesSequence_;
    routings_ = std::move(chunk.routings);
    customEdges.store(chunk.customEdges, std::memory_order_relaxed);
    customAudible.store(chunk.customAudible, std::memory_order_relaxed);
    effectOrder_.store(chunk.effectOrder, std::memory_order_relaxed);
    viewPanel = chunk.viewPanel;
    modulesOpen = chunk.modulesOpen;
    effectsOpen = chunk.effectsOpen;
    visualLevel = chunk.visualLevel;
    if (chunk.tuning == StateChunk::Tuning::Set)
        setExternalTuning(std::move(chunk.tuningFile));
    else if (chunk.tuning == StateChunk::Tuning::Clear)
        clearExternalTuning();
    publishRoutings();
    raiseChangeCounts();
}

} // namespace zorvalinth
