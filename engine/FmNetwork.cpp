#include "engine/FmNetwork.h"

#include <algorithm>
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

namespace {

// Incoming edges of each operator: {source operator, edge bit}.
struct Edge {
    int from;
    std::uint8_t bit;
};
constexpr Edge kIncoming[4][3] = {
    {},
    {{0, 0x01}},
    {{0, 0x02}, {1, 0x08}},
    {{0, 0x04}, {1, 0x10}, {2, 0x20}},
};
constexpr int kIncomingCount[4] = {0, 1, 2, 3};

} // namespace

void FmNetworkPlan::runBlock(FmOperator ops[4], float (*outputs)[kMaxBlock], int n) const noexcept {
    std::int64_t contribution[3][kMaxBlock];
    std::int64_t modulation[kMaxBlock];
    for (int i = 0; i < 4; ++i) {
        FmOperator& op = ops[i];
        float* out = outputs[i];
        if (!(active & (1u << i))) {
            op.phase += op.increment * static_cast<std::uint32_t>(n);
            std::fill_n(out, n, 0.0f);
            continue;
        }
        std::fill_n(modulation, n, 0);
        for (int k = 0; k < kIncomingCount[i]; ++k) {
            const Edge edge = kIncoming[i][k];
            if ((edges & edge.bit) && (active & (1u << edge.from)))
                for (int s = 0; s < n; ++s)
                    modulation[s] += contribution[edge.from][s];
        }
        if (i == 3 && feedbackScale > 0.0) {
            for (int s = 0; s < n; ++s) {
                const std::int64_t self = roundHalfAway(
                    (static_cast<double>(op.history1) + op.history2) * 0.5 * feedbackScale);
                out[s] = op.process(static_cast<std::uint32_t>(modulation[s] + self));
                op.history2 = op.history1;
                op.history1 = out[s];
            }
            continue;
        }
        for (int s = 0; s < n; ++s)
            out[s] = op.process(static_cast<std::uint32_t>(modulation[s]));
        if (i < 3 && (edges & kOutgoingEdges[i]))
            for (int s = 0; s < n; ++s)
                contribution[i][s] = roundHalfAway(modulationScale[i] * out[s]);
    }
    if (!(active & 0x08) || feedbackScale <= 0.0) { // history still follows operator 4
        FmOperator& op = ops[3];
        op.history2 = n >= 2 ? outputs[3][n - 2] : op.history1;
        op.history1 = outputs[3][n - 1];
    }
}

void runFmNetwork(FmOperator ops[4], std::uint16_t routingWord, float depth, float outputs[4],
                  float feedback) noexcept {
    float block[4][FmNetworkPlan::kMaxBlock];
    FmNetworkPlan::make(ops, routingWord, depth, feedback, 0x0F).runBlock(ops, block, 1);
    for (int i = 0; i < 4; ++i)
        outputs[i] = block[i][0];
}

} // namespace zorvalinth::dsp
