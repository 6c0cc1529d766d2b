// ParameterRig: the host state chunk, saved whole and restored only once read and checked whole.

#include "core/ParameterRig.h"
#include "core/StateChunk.h"

#include <algorithm>
#include <cmath>

namespace zorvalinth {
namespace {

// A host input stream over bytes in memory: each read hands out up to what is left.
struct MemoryInput {
    clap_istream_t stream{this, &MemoryInput::read};
    const std::vector<uint8_t>& bytes;
    size_t at = 0;

    static int64_t read(const clap_istream_t* s, void* buffer, uint64_t size) {
        auto& self = *static_cast<MemoryInput*>(s->ctx);
        const size_t n = static_cast<size_t>(std::min<uint64_t>(size, self.bytes.size() - self.at));
        std::copy_n(self.bytes.data() + self.at, n, static_cast<uint8_t*>(buffer));
        self.at += n;
        return static_cast<int64_t>(n);
    }
};

} // namespace

bool ParameterRig::saveState(const clap_ostream_t& stream) const {
    const std::vector<uint8_t> chunk = writeStateChunk(*this);
    return writeAll(stream, chunk.data(), chunk.size());
}

std::vector<uint8_t> ParameterRig::saveStateToBytes() const {
    return writeStateChunk(*this);
}

bool ParameterRig::loadState(const clap_istream_t& stream) {
    std::optional<StateChunk> chunk = readStateChunk(stream, *this);
    if (!chunk) return false;
    applyState(std::move(*chunk));
    return true;
}

bool ParameterRig::loadStateFromBytes(const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return false;
    MemoryInput input{.bytes = bytes};
    return loadState(input.stream);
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
