#include "core/ModRouting.h"

#include <array>

namespace zorvalinth {
namespace {

constexpr std::array<std::pair<uint32_t, uint32_t>, 6> kOperatorPairs{
    {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}}};

bool inRange(uint32_t id, uint32_t first, uint32_t last) {
    return id >= first && id <= last;
}

} // namespace

bool sourceMayTarget(uint8_t source, uint32_t id) noexcept {
    switch (source) {
    case 1:
        return !inRange(id, 4000, 4015); // Env 1 onto envelope 1
    case 2:
        return !inRange(id, 4016, 4031);
    case 3:
        return !inRange(id, 7000, 7015); // LFO 1 onto LFO 1
    case 4:
        return !inRange(id, 7016, 7031);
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
