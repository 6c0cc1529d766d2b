#include "platform/ovsp/ovsp_Grindel.h"

#include "platform/ovsp/ovsp_convert.h"
#include "platform/ovsp/ovsp_denormal.h"
#include "platform/ovsp/ovsp_fuzz_table.h"
#include "platform/ovsp/ovsp_grindel_knobs.h"
#include "platform/ovsp/ovsp_phase.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <type_traits>

namespace {

// The degrade quantiser's fixed point.
constexpr float kFractionScale = 1 << ovsp_grindel::kDegradeFractionBits;

float knobValue(float value) noexcept {
    return value > 0.0f ? std::min(value, 1.0f) : 0.0f;
}

// The blocker's leaky recursion (pole 0.995) would settle on the smallest subnormal instead of 0
// when the flush-to-zero mode is off; flush its state.
float blockDc(ovsp_filter_dc_blocker& blocker, float x) noexcept {
    (void)blocker.process(x);
    blocker.y1 = ovsp_flush(blocker.y1);
    return blocker.y1;
}

// The left and the right channel side by side.
typedef float ChannelPair __attribute__((vector_size(8)));

// blockDc on both channels' blockers at once, with the same bits.
ChannelPair blockDcPair(ChannelPair& x1, ChannelPair& y1, ChannelPair x) noexcept {
    y1 = ovsp_flush_lanes(ovsp_filter_dc_blocker::step(x, x1, y1));
    return y1;
}

} // namespace

ovsp_Grindel::ovsp_Grindel() : sineTable(ovsp_sine_table()), fuzzTable_(ovsp_fuzz_table()) {
    tubeCoupling.setCorner(kTubeCouplingHz, rate);
}

const char* ovsp_Grindel::modeName(int a) noexcept {
    if (a < 0 || a >= kAlgorithmCount) return "-";
    return ovsp_grindel::kAlgorithmLabels[static_cast<std::size_t>(a)].name;
}

const char* ovsp_Grindel::knobName(int a, int knob) noexcept {
    return ovsp_grindel::knobLabel(a, knob);
}

void ovsp_Grindel::setSampleRate(float newRate) noexcept {
    ovsp_block::setSampleRate(newRate);
    rate = newRate;
    tubeCoupling.setCorner(kTubeCouplingHz, newRate);
    if (ringFrequency > 0.0f) ringIncrement = ringFrequency * 512.0f / rate;
    noiseFilter.setSampleRate(newRate);
    // The band pass is unstable at or above Nyquist, which very low host rates would reach.
    noiseFilter.setFrequency(std::min(noiseFilter.getFrequency(), 0.45f * rate));
}

void ovsp_Grindel::reset() noexcept {
    fuzzBlocker.x1 = fuzzBlocker.y1 = 0.0f;
    octaverBlocker.x1 = octaverBlocker.y1 = 0.0f;
    rectifyBlocker.x1 = rectifyBlocker.y1 = 0.0f;
    tubeCoupling.reset();
    fuzzAmount = 0.0f;
    fuzzLevel = 1.0f;
    degradeShift = 0;
    errorBits = 0;
    errorCountdown = 1;
    errorPeriod = 100;
    holdStep = 1.0f;
    holdPhase = 0.0f;
    heldSample = 0.0f;
    ringPhase = 0.0f;
    ringAmount = 0.0f;
    flip = true;
    lastInput = 0.0f;
    rageBuffer.fill(0.0f);
    rageWrite = rageRead = 0;
    rageGain = 1.0f;
    applyKnobs();
}

void ovsp_Grindel::setParameter(int index, float value) noexcept {
    switch (index) {
    case kAlgorithm:
        algorithm = std::clamp(ovsp_to_int(value), 0, kAlgorithmCount - 1);
        break;
    case kKnob1:
        knob1 = knobValue(value);
        applyKnobs();
        break;
    case kKnob2:
        knob2 = knobValue(value);
        applyKnobs();
        break;
    case kKnob3:
        knob3 = knobValue(value);
        applyKnobs();
        break;
    case kInputGainDb:
        inGain = ovsp_db_to_gain(value);
        break;
    case kOutputGainDb:
        outGain = ovsp_db_to_gain(value);
        break;
    case kWet:
        wet = value;
        applyKnobs();
        break;
    default:
        break;
    }
}

void ovsp_Grindel::applyKnobs() noexcept {
    switch (static_cast<Algorithm>(algorithm)) {
    case kThru:
        break;
    case kFuzz:
        fuzzAmount = knob1;
        fuzzLevel = 1.0f;
        break;
    case kSaturate:
        saturator.setDrive(ovsp_grindel::saturateDrive(knob1));
        break;
    case kDistort:
        sigmoid.setMix(knob1);
        sigmoid.setDrive(ovsp_grindel::distortDrive(knob2));
        break;
    case kClip:
        clipGain = ovsp_grindel::clipGain(knob1);
        clipLow = -knob2;
        clipHigh = knob3;
        break;
    case kWarp:
        warpFrequency = ovsp_grindel::warpFrequency(knob1);
        break;
    case kDegrade:
        holdStep = ovsp_grindel::holdStep(knob1);
        degradeShift = ovsp_grindel::degradeShift(knob2);
        errorPeriod = ovsp_grindel::errorPeriod(knob3);
        break;
    case kRingmod:
        ringAmount = knob1;
        ringFrequency = ovsp_grindel::ringFrequency(knob2);
        ringIncrement = ringFrequency * 512.0f / rate;
        ringShape = ovsp_grindel::ringShape(knob3);
        break;
    case kXNoise:
        noiseAmount = ovsp_grindel::easeOut(knob1);
        noiseFilter.setFrequency(std::min(ovsp_grindel::noiseFrequency(knob2), 0.45f * rate));
        noiseFilter.setResonance(knob3);
        break;
    case kOctaver:
        octaverDry = ovsp_grindel::easeOut(knob1);
        octaverDown = ovsp_grindel::easeOut(knob2);
        octaverUp = ovsp_grindel::easeOut(knob3);
        break;
    case kWavy:
        wavyAmount = knob1;
        wavyFrequency = ovsp_grindel::wavyFrequency(knob2);
        break;
    case kRectify:
        rectifyRound = knob2;
        rectifySlope = ovsp_grindel::rectifySlope(knob1);
        break;
    case kTubeClip: {
        tubeDrive = ovsp_grindel::tubeDrive(knob1);
        tubeWet = knob3;
        tubeDry = 1.0f - knob3;
        tubeArc = ovsp_grindel::tubeArc(knob2);
        tubeRadius = tubeArc * std::numbers::sqrt2_v<float>;
        tubeKnee = tubeCeiling - (tubeRadius - tubeArc);
        // The curve does not pass through zero (its parabola is centred at -kTubeCentre, not
        // at -sqrt 2): its value at rest is taken off, so silence in stays silence out instead of
        // a constant offset.
        tubeRest = tubeCurve(0.0f);
        break;
    }
    case kNerdRage:
        rageThreshold = ovsp_grindel::rageThreshold(knob1);
        rageDecay = ovsp_grindel::rageDecay(knob2);
        rageLevel = ovsp_grindel::easeOut(knob3);
        break;
    }
}

float ovsp_Grindel::fuzz(float u) noexcept {
    return blockDc(fuzzBlocker, fuzzCurve(u));
}

// Inlined so that the pair loop runs both channels' curves without a call.
[[gnu::always_inline]] inline float ovsp_Grindel::fuzzCurve(float u) const noexcept {
    if (!std::isfinite(u)) u = 0.0f;
    const float v = std::clamp(ovsp_grindel::fuzzDrive(fuzzAmount) * u, -1.0f, 1.0f);
    const float p = 255.0f * v + 256.0f;
    const int i = std::clamp(ovsp_to_int(p), 0, kFuzzTableSize - 2);
    const float f = p - static_cast<float>(i);
    const float w = (1.0f - f) * fuzzTable_[i] + f * fuzzTable_[i + 1];
    // The measured curve does not pass through zero: its value at rest is taken off, so that
    // silence in is silence out, also from a reset on, instead of an offset the blocker would
    // spend thousands of frames taking out.
    return (w - fuzzTable_[kFuzzRest]) * fuzzLevel;
}

float ovsp_Grindel::degrade(float u) noexcept {
    holdPhase += holdStep;
    if (holdPhase >= 1.0f) {
        heldSample = u;
        holdPhase -= 1.0f;
    }
    const int held = ovsp_to_int(static_cast<double>(heldSample) * kFractionScale);
    if (errorCountdown == 0) {
        errorCountdown = errorPeriod;
        errorBits = held;
    } else {
        --errorCountdown;
    }
    // Clearing the low bits of a two's-complement value is the arithmetic shift down and up.
    const std::uint32_t mask = ~0u << std::clamp(degradeShift, 0, 31);
    const auto bits =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(held | errorBits) & mask);
    return static_cast<float>(bits) / kFractionScale;
}

float ovsp_Grindel::ringmod(float u) noexcept {
    ringPhase += ringIncrement;
    if (ringPhase >= 512.0f) ringPhase -= 512.0f;
    const float carrier = std::clamp(ovsp_sine_at(sineTable, ringPhase) * ringShape, -1.0f, 1.0f);
    return (carrier * ringAmount + 1.0f - ringAmount) * u;
}

float ovsp_Grindel::octaver(float u) noexcept {
    // The half-wave gate toggles on each rising zero crossing: every other cycle passes, an
    // octave down.
    if (u > 0.0f && lastInput < 0.0f) flip = !flip;
    const float half = u > 0.0f && flip ? u : 0.0f;
    lastInput = u;
    return blockDc(octaverBlocker, std::fabs(u) * octaverUp + half * octaverDown + u * octaverDry);
}

float ovsp_Grindel::rectify(float u) noexcept {
    return blockDc(rectifyBlocker, ovsp_grindel::rectify(u, rectifySlope, rectifyRound));
}

float ovsp_Grindel::tubeCurve(float v) const noexcept {
    float m = tubeWet;
    constexpr float c = ovsp_grindel::kTubeCentre;
    float d = v > -c ? 0.5f * (v + c) * (v + c) - 1.0f : -1.0f;
    if (d < 0.0f) {
        d = -d;
        m = -m;
    }
    float shaped;
    if (d < tubeKnee) {
        shaped = d;
    } else if (d > tubeKnee + tubeArc) {
        shaped = tubeCeiling;
    } else {
        const float e = d - tubeKnee - tubeArc;
        shaped =
            std::sqrt(std::max(tubeRadius * tubeRadius - e * e, 0.0f)) + tubeCeiling - tubeRadius;
    }
    return m * shaped;
}

float ovsp_Grindel::tubeClip(float u) noexcept {
    return tubeCoupling.process(tubeCurve(u * tubeDrive) - tubeRest) + u * tubeDry;
}

float ovsp_Grindel::nerdRage(float u) noexcept {
    // Loud input is recorded and passed; quiet input plays the recording backward, inverted,
    // fading by the decay on every pass.
    if (u * u > rageThreshold) {
        rageBuffer[rageWrite] = u;
        rageWrite = rageWrite + 1 == kRageLength ? 0 : rageWrite + 1;
        rageGain = 1.0f;
        rageRead = rageWrite;
        return u * rageLevel;
    }
    const float y = -rageBuffer[rageRead] * rageGain * rageLevel;
    if (--rageRead < 0) {
        rageRead = rageWrite;
        rageGain *= rageDecay;
    }
    return y;
}

float ovsp_Grindel::shape(float u, std::uint32_t& noise) noexcept {
    switch (static_cast<Algorithm>(algorithm)) {
    case kFuzz:
        return fuzz(u);
    case kSaturate:
        return saturator.curve(u);
    case kDistort:
        return sigmoid.curve(u);
    case kClip:
        return ovsp_grindel::clip(u, clipGain, clipLow, clipHigh);
    case kWarp:
        return static_cast<float>(std::sin(static_cast<double>(u) * warpFrequency));
    case kDegrade:
        return degrade(u);
    case kRingmod:
        return ringmod(u);
    case kXNoise: {
        noise *= 16807u;
        const float n =
            static_cast<float>(static_cast<std::int32_t>(noise)) * (1.0f / 2147483648.0f);
        return (noiseFilter.process(n) * noiseAmount + 1.0f) * u;
    }
    case kOctaver:
        return octaver(u);
    case kWavy:
        return std::sin(u * wavyFrequency) * wavyAmount + u;
    case kRectify:
        return rectify(u);
    case kTubeClip:
        return tubeClip(u);
    case kNerdRage:
        return nerdRage(u);
    case kThru:
        break;
    }
    return u;
}

float ovsp_Grindel::sample(float x, std::uint32_t& noise) noexcept {
    return shape(x * inGain, noise) * outGain * wet + (1.0f - wet) * x;
}

// The ring modulator's carrier turns at a steady rate, which has a shortcut, and so do the
// sample-and-hold and error clocks once they hold silence. The noise, filtered as it is drawn,
// moves frame by frame on silence (0 in), as processPair moves it. The recording plays on
// backward, pass by pass; the other algorithms' blockers settle on silence and then stand still.
void ovsp_Grindel::passSilence(ovsp_Grindel& left, ovsp_Grindel& right,
                               std::int64_t frames) noexcept {
    switch (static_cast<Algorithm>(left.algorithm)) {
    case kRingmod:
        for (ovsp_Grindel* g : {&left, &right})
            g->ringPhase = ovsp_phase_after(g->ringPhase, g->ringIncrement, frames, 512.0f);
        return;
    case kDegrade:
        left.passDegrade(frames);
        right.passDegrade(frames);
        return;
    case kXNoise:
        for (std::int64_t i = 0; i < frames; ++i) {
            static_cast<void>(left.shape(0.0f, left.noiseState));
            static_cast<void>(right.shape(0.0f, left.noiseState));
        }
        return;
    case kNerdRage:
        left.passRage(frames);
        right.passRage(frames);
        return;
    case kThru:
    case kFuzz:
    case kSaturate:
    case kDistort:
    case kClip:
    case kWarp:
    case kOctaver:
    case kWavy:
    case kRectify:
    case kTubeClip:
        left.settleOnSilence(frames);
        right.settleOnSilence(frames);
        return;
    }
}

std::array<float, 10> ovsp_Grindel::settling() const noexcept {
    return {fuzzBlocker.x1,  fuzzBlocker.y1,    octaverBlocker.x1, octaverBlocker.y1,
            lastInput,       rectifyBlocker.x1, rectifyBlocker.y1, tubeCoupling.x1,
            tubeCoupling.y1, tubeCoupling.sum};
}

// Once its clock has taken a sample of the silence, the degrader holds 0: from then on its clock's
// phase only steps on (it wraps too often for ovsp_phase_after to gain), and its error bits take
// 0 every errorPeriod + 1 frames.
void ovsp_Grindel::passDegrade(std::int64_t frames) noexcept {
    for (; frames > 0 && (heldSample != 0.0f || errorPeriod < 0 || errorCountdown < 0); --frames)
        static_cast<void>(degrade(0.0f));
    if (frames <= 0) return;
    float phase = holdPhase;
    for (std::int64_t i = 0; i < frames; ++i) {
        phase += holdStep;
        if (phase >= 1.0f) phase -= 1.0f;
    }
    holdPhase = phase;
    if (frames <= errorCountdown) {
        errorCountdown -= static_cast<int>(frames);
        return;
    }
    const std::int64_t sinceError = frames - errorCountdown - 1; // after the frame that took 0
    errorBits = 0;
    errorCountdown = errorPeriod - static_cast<int>(sinceError % (errorPeriod + 1));
}

// A blocker's output falls by a constant factor a frame until the flush takes it to 0, within
// some thousands of frames; from then on a frame changes nothing.
void ovsp_Grindel::settleOnSilence(std::int64_t frames) noexcept {
    for (; frames > 0; --frames) {
        const std::array<float, 10> before = settling();
        static_cast<void>(shape(0.0f, noiseState));
        if (std::memcmp(before.data(), settling().data(), sizeof before) == 0) return;
    }
}

// Silence stays under the threshold: each frame reads one sample further back, and each pass
// through the recording (rageWrite + 1 frames after the first) plays at rageDecay times the
// last one's gain. Once a pass leaves the gain as it was, the passes left move the position only.
void ovsp_Grindel::passRage(std::int64_t frames) noexcept {
    const std::int64_t pass = rageWrite + 1;
    while (frames > rageRead) {
        frames -= rageRead + 1;
        rageRead = rageWrite;
        const float gain = rageGain * rageDecay;
        if (gain == rageGain) frames %= pass;
        rageGain = gain;
    }
    rageRead -= static_cast<int>(frames);
}

float ovsp_Grindel::process(float in) noexcept {
    return sample(in, noiseState);
}

// Only the noise ties the two channels together (the right one draws from the left generator);
// the fuzz runs them side by side, every other algorithm each channel over the whole block.
void ovsp_Grindel::processPair(ovsp_Grindel& left, ovsp_Grindel& right, const float* inL,
                               const float* inR, float* outL, float* outR, int frames) noexcept {
    if (left.algorithm == kFuzz && right.algorithm == kFuzz) {
        fuzzPair(left, right, inL, inR, outL, outR, frames);
        return;
    }
    if (left.algorithm != kXNoise && right.algorithm != kXNoise) {
        left.processChannel(inL, outL, frames);
        right.processChannel(inR, outR, frames);
        return;
    }
    for (int i = 0; i < frames; ++i) {
        const float l = inL[i];
        const float r = inR[i];
        outL[i] = left.sample(l, left.noiseState);
        outR[i] = right.sample(r, left.noiseState);
    }
}

// The fuzz's DC blockers are a recursion whose latency bounds the loop: the two channels step
// theirs side by side in one vector.
void ovsp_Grindel::fuzzPair(ovsp_Grindel& left, ovsp_Grindel& right, const float* inL,
                            const float* inR, float* outL, float* outR, int frames) noexcept {
    ChannelPair x1 = {left.fuzzBlocker.x1, right.fuzzBlocker.x1};
    ChannelPair y1 = {left.fuzzBlocker.y1, right.fuzzBlocker.y1};
    for (int i = 0; i < frames; ++i) {
        const float l = inL[i];
        const float r = inR[i];
        const ChannelPair w = {left.fuzzCurve(l * left.inGain), right.fuzzCurve(r * right.inGain)};
        const ChannelPair y = blockDcPair(x1, y1, w);
        outL[i] = y[0] * left.outGain * left.wet + (1.0f - left.wet) * l;
        outR[i] = y[1] * right.outGain * right.wet + (1.0f - right.wet) * r;
    }
    left.fuzzBlocker.x1 = x1[0];
    right.fuzzBlocker.x1 = x1[1];
    left.fuzzBlocker.y1 = y1[0];
    right.fuzzBlocker.y1 = y1[1];
}

// The algorithm is chosen once for the block. The saturator and the sigmoid run four frames to a
// vector, and clipping is left to the compiler's vectors: they work on copies of their settings,
// which the stores to `out` cannot change. The others step their state frame by frame.
void ovsp_Grindel::processChannel(const float* in, float* out, int frames) noexcept {
    switch (static_cast<Algorithm>(algorithm)) {
    case kThru:
        return mixBlock(in, out, frames, [](float u) { return u; });
    case kFuzz:
        return mixBlock(in, out, frames, [this](float u) { return fuzz(u); });
    case kSaturate:
        return mixBlock(in, out, frames, [s = saturator](auto u) { return s.curve(u); });
    case kDistort:
        return mixBlock(in, out, frames, [s = sigmoid](auto u) { return s.curve(u); });
    case kClip:
        return mixBlock(in, out, frames, [g = clipGain, lo = clipLow, hi = clipHigh](float u) {
            return ovsp_grindel::clip(u, g, lo, hi);
        });
    case kDegrade:
        return mixBlock(in, out, frames, [this](float u) { return degrade(u); });
    case kRingmod:
        return mixBlock(in, out, frames, [this](float u) { return ringmod(u); });
    case kOctaver:
        return mixBlock(in, out, frames, [this](float u) { return octaver(u); });
    case kRectify:
        return mixBlock(in, out, frames, [this](float u) { return rectify(u); });
    case kTubeClip:
        return mixBlock(in, out, frames, [this](float u) { return tubeClip(u); });
    case kNerdRage:
        return mixBlock(in, out, frames, [this](float u) { return nerdRage(u); });
    case kWarp: // memoryless, but their sines do not run in vectors
    case kWavy:
    case kXNoise: // only where processPair leaves the noise to one channel's generator
        return mixBlock(in, out, frames, [this](float u) { return shape(u, noiseState); });
    }
}

template <class Shape>
void ovsp_Grindel::mixBlock(const float* in, float* out, int frames, Shape curve) noexcept {
    const float gainIn = inGain;
    const float gainOut = outGain;
    const float share = wet;
    int i = 0;
    if constexpr (std::is_invocable_v<Shape, ovsp_distort_lanes>) {
        for (; i + 4 <= frames; i += 4) {
            ovsp_distort_lanes x;
            std::memcpy(&x, in + i, sizeof x);
            const ovsp_distort_lanes y = curve(x * gainIn) * gainOut * share + (1.0f - share) * x;
            std::memcpy(out + i, &y, sizeof y);
        }
    }
    for (; i < frames; ++i) {
        const float x = in[i];
        out[i] = curve(x * gainIn) * gainOut * share + (1.0f - share) * x;
    }
}
