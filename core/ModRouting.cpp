#include "core/ModRouting.h"

#include "core/ParameterIds.h"

#include <array>

namespace zorvalinth {
namespace {

constexpr std::array<std::pair<uint32_t, uint32_t>, 6> kOperatorPairs{
    {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}}};

// Whether id lies in the 16-id block that starts at first (one envelope or one LFO).
bool inBlock(uint32_t id, param::ParamId first) {
    static_assert(param::kEnvelopeStride == 16 && param::kLfoStride == 16);
    return id >= static_cast<uint32_t>(first) && id < static_cast<uint32_t>(first) + 16;
}

} // namespace

bool sourceMayTarget(uint8_t source, uint32_t id) noexcept {
    switch (source) {
    case 1:
        return !inBlock(id, param::envelopeParam(0, param::kEgAttack1)); // Env 1 onto envelope 1
    case 2:
        return !inBlock(id, param::envelopeParam(1, param::kEgAttack1));
    case 3:
        return !inBlock(id, param::lfoParam(0, param::kLfoRate1)); // LFO 1 onto LFO 1
    case 4:
        return !inBlock(id, param::lfoParam(1, param::kLfoRate1));
    default:
        return true;
    }
}

std::vector<std::pair<uint32_t, uint32_t>> customGraphEdges(uint8_t edges) {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (size_t bit = 0; bit < kOperatorPairs.size(); ++bit)
        if (edges & (1u << bit)) out.push_back(kOperatorPairs[bit]);
    return out;
}

bool hasOutgoingEdge(uint8_t edges, int op) noexcept {
    for (size_t bit = 0; bit < kOperatorPairs.size(); ++bit)
        if ((edges & (1u << bit)) && kOperatorPairs[bit].first == static_cast<uint32_t>(op))
            return true;
    return false;
}

} // namespace zorvalinth
