#include "engine/FmNetwork.h"

#include <numbers>

namespace zorvalinth::dsp {

float sineTable[kSineTableSize + 2];

void buildSineTable(float* out) noexcept {
    for (int i = 0; i < kSineTableSize + 2; ++i)
        out[i] = static_cast<float>(std::sin(2.0 * std::numbers::pi * i / kSineTableSize));
}

namespace {
const bool sineTableBuilt = (buildSineTable(sineTable), true);
} // namespace

void runFmNetwork(FmOperator ops[4], std::uint16_t routingWord, float depth, float outputs[4],
                  float feedback) noexcept {
    const unsigned e = routingWord & 0xFFu;
    constexpr double kScale = 4294967296.0;
    std::int64_t contribution[3] = {0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        std::int64_t m = 0;
        switch (i) {
        case 1:
            if (e & 0x01) m = contribution[0];
            break;
        case 2:
            if (e & 0x02) m += contribution[0];
            if (e & 0x08) m += contribution[1];
            break;
        case 3:
            if (e & 0x04) m += contribution[0];
            if (e & 0x10) m += contribution[1];
            if (e & 0x20) m += contribution[2];
            if (feedback > 0.0f) {
                const FmOperator& op = ops[3];
                m += roundHalfAway((static_cast<double>(op.history1) + op.history2) * 0.5 *
                                   op.amplitude * feedback * kScale);
            }
            break;
        default:
            break;
        }
        outputs[i] = ops[i].process(static_cast<std::uint32_t>(m));
        if (i < 3 && (e & kOutgoingEdges[i]))
            contribution[i] =
                roundHalfAway(static_cast<double>(ops[i].amplitude) * depth * kScale * outputs[i]);
    }
    ops[3].history2 = ops[3].history1;
    ops[3].history1 = outputs[3];
}

} // namespace zorvalinth::dsp
