#include "engine/FeedbackLanes.h"

#include "engine/SampleLoops.h"

#include <cstdint>

namespace zorvalinth::dsp {

namespace {

constexpr int kMaxSamples = VoiceBlock::kMaxSamples;

// Operator 4 of each lane, field by field, so that the loops over the lanes of a sample
// vectorise. Spare lanes hold zeros: no feedback, no warp, a silent operator.
template <int Width> struct Lanes {
    std::uint32_t phase[Width] = {};
    std::uint32_t increment[Width] = {};
    float history1[Width] = {};
    float history2[Width] = {};
    float warp[Width] = {};
    double scale[Width] = {};
    bool anyRounder = false; // some lane warps toward a squarer wave (sine of the position)
    bool anySharper = false; // some lane warps toward a triangle (arcsine of the position)
};

// sineAt of each lane's quarter-period position: index and fraction apart from the table reads.
template <int Width> [[gnu::always_inline]] inline void sines(const float* x, float* out) noexcept {
    int index[Width];
    float fraction[Width];
    float low[Width];
    float high[Width];
    for (int l = 0; l < Width; ++l) {
        const float h = x[l] * (0.25f * kSineTableSize);
        index[l] = static_cast<int>(h);
        fraction[l] = h - static_cast<float>(index[l]);
    }
    for (int l = 0; l < Width; ++l) {
        low[l] = sineTable[index[l]];
        high[l] = sineTable[index[l] + 1];
    }
    for (int l = 0; l < Width; ++l)
        out[l] = low[l] + (high[l] - low[l]) * fraction[l];
}

// The warp of each lane's position f: both warps are computed where any lane needs them, and
// the lane's own is selected.
template <int Width> void warp(const Lanes<Width>& k, float* f) noexcept {
    float rounder[Width] = {};
    float sharper[Width] = {};
    if (k.anyRounder) sines<Width>(f, rounder);
    if (k.anySharper) {
        for (int l = 0; l < Width; ++l)
            sharper[l] = 1.0f - f[l];
        squareRoots(sharper, Width);
    }
    for (int l = 0; l < Width; ++l) {
        const float w = k.warp[l];
        const float up = w * rounder[l] + (1.0f - w) * f[l];
        const float down = -w * FmOperator::arcsineWarp(f[l], sharper[l]) + (1.0f + w) * f[l];
        f[l] = selectFloat(w > 0.0f, up, selectFloat(w < 0.0f, down, f[l]));
    }
}

// One sample of every lane: FmOperator::process with the feedback of FmNetworkPlan::feedBack,
// stage by stage.
template <int Width>
void step(Lanes<Width>& k, const std::uint32_t* modulation, float* out) noexcept {
    float f[Width];
    float sign[Width];
    for (int l = 0; l < Width; ++l) {
        const double self = (static_cast<double>(k.history1[l]) + k.history2[l]) * 0.5 * k.scale[l];
        const std::uint32_t p = (k.phase[l] + modulation[l]) + wrappedRound(self);
        k.phase[l] += k.increment[l];
        const QuarterPosition at = quarterPosition(p);
        f[l] = at.position;
        sign[l] = at.sign;
    }
    if (k.anyRounder || k.anySharper) warp(k, f);
    sines<Width>(f, out);
    for (int l = 0; l < Width; ++l) {
        out[l] *= sign[l];
        k.history2[l] = k.history1[l];
        k.history1[l] = out[l];
    }
}

// One voice's operator 4 and the samples it waits on.
struct Lane {
    FmOperator* op;
    double scale; // FmNetworkPlan::feedbackScale
    const std::uint32_t* modulation;
    float* out;
};

// The waiting feedback of `count` voices (at most Width) over n samples.
template <int Width> void runLanes(const Lane* lanes, int count, int n) noexcept {
    Lanes<Width> k;
    std::uint32_t modulation[kMaxSamples][Width];
    float out[kMaxSamples][Width];
    for (int s = 0; s < n; ++s)
        for (int l = count; l < Width; ++l)
            modulation[s][l] = 0;
    for (int l = 0; l < count; ++l) {
        const FmOperator& op = *lanes[l].op;
        k.phase[l] = op.phase;
        k.increment[l] = op.increment;
        k.history1[l] = op.history1;
        k.history2[l] = op.history2;
        k.warp[l] = op.warp;
        k.scale[l] = lanes[l].scale;
        k.anyRounder = k.anyRounder || op.warp > 0.0f;
        k.anySharper = k.anySharper || op.warp < 0.0f;
        for (int s = 0; s < n; ++s)
            modulation[s][l] = lanes[l].modulation[s];
    }
    for (int s = 0; s < n; ++s)
        step<Width>(k, modulation[s], out[s]);
    for (int l = 0; l < count; ++l) {
        FmOperator& op = *lanes[l].op;
        op.phase = k.phase[l];
        op.history1 = k.history1[l];
        op.history2 = k.history2[l];
        for (int s = 0; s < n; ++s)
            lanes[l].out[s] = out[s][l];
    }
}

} // namespace

void FeedbackLanes::run(Voice* const* voices, int count) noexcept {
    // Lanes for the voices whose waiting sources are the whole block; a voice alone runs its own.
    Voice* together[kMaxVoices];
    int width = 0;
    int n = 0;
    for (int v = 0; v < count; ++v) {
        Voice& voice = *voices[v];
        const Voice::FeedbackWait& wait = voice.feedbackWait_;
        if (wait.count == 0) continue;
        if (wait.from() == 0 && (width == 0 || wait.to() == n)) {
            n = wait.to();
            together[width++] = &voice;
        } else {
            voice.completeSources();
        }
    }
    if (width <= 1) {
        if (width == 1) together[0]->completeSources();
        return;
    }
    Lane columns[kMaxVoices];
    for (int l = 0; l < width; ++l) {
        Voice& voice = *together[l];
        columns[l] = {&voice.ops[3], voice.network_.feedbackScale, voice.feedbackWait_.modulation,
                      voice.feedbackWait_.outputs[3]};
    }
    if (width <= 4)
        runLanes<4>(columns, width, n);
    else
        runLanes<8>(columns, width, n);
    for (int l = 0; l < width; ++l)
        together[l]->mixWaitingSources();
}

} // namespace zorvalinth::dsp
