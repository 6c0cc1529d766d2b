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

FmNetworkPlan FmNetworkPlan::make(const FmOperator ops[4], std::uint16_t routingWord, float depth,
                                  float feedback, std::uint8_t audible) noexcept {
    constexpr double kScale = 4294967296.0;
    FmNetworkPlan plan;
    plan.edges = static_cast<std::uint8_t>(routingWord & 0xFFu);
    plan.active = audible & 0x0F;
    for (int i = 0; i < 3; ++i) {
        plan.modulationScale[i] = static_cast<double>(ops[i].amplitude) * depth * kScale;
        if ((plan.edges & kOutgoingEdges[i]) && plan.modulationScale[i] != 0.0)
            plan.active |= static_cast<std::uint8_t>(1u << i);
    }
    if (feedback > 0.0f) {
        plan.feedbackScale = static_cast<double>(ops[3].amplitude) * feedback * kScale;
        if (plan.feedbackScale != 0.0) plan.active |= 0x08;
    }
    return plan;
}

void runFmNetwork(FmOperator ops[4], std::uint16_t routingWord, float depth, float outputs[4],
                  float feedback) noexcept {
    FmNetworkPlan::make(ops, routingWord, depth, feedback, 0x0F).run(ops, outputs);
}

} // namespace zorvalinth::dsp
