#include "platform/ovsp/ovsp_meshtide_shifter.h"

#include "platform/ovsp/ovsp_convert.h"
#include "platform/ovsp/ovsp_denormal.h"
#include "platform/ovsp/ovsp_phase.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <utility>

namespace ovsp_meshtide {

namespace {
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// Pole parameters of the six sections; 15 x g is each first-order corner in Hz. Sections 0-2
// form chain I and 3-5 chain Q, 90 degrees apart from 20 Hz to 10 kHz.
constexpr float kPoles[6][2] = {{798.4578f, 0.3609f},  {179.6242f, 2.7412f}, {11.1573f, 44.7581f},
                                {1.2524f, 2770.1113f}, {5.5671f, 364.7914f}, {22.3423f, 89.6271f}};
} // namespace

void HilbertSection::setPoles(float a, float b) noexcept {
    b0 = a2 = a * b;
    b1 = a1 = -(a + b);
    b2 = 1.0f;
}

float HilbertSection::process(float x) noexcept {
    // Poles close to 1 ring down slowly after the input stops: keep the state out of the
    // subnormal range.
    const float w = ovsp_flush(x - a1 * w1 - a2 * w2);
    const float y = b0 * w + b1 * w1 + b2 * w2;
    w2 = w1;
    w1 = w;
    return y;
}

FreqShifter::FreqShifter() {
    for (int k = 0; k < 128; ++k) {
        shiftTable[k] = static_cast<float>(k) / 128.0f;
        shiftTable[128 + k] = static_cast<float>(127 - k) / 128.0f;
    }
    for (int k = 0; k < 256; ++k)
        shiftTable[256 + k] = -shiftTable[k];
    computeHilbert();
    shiftIncrement = shiftRate / sampleRate;
}

void FreqShifter::computeHilbert() noexcept {
    const auto coefficient = [this](float g) {
        const float x = 15.0f * std::numbers::pi_v<float> * g / sampleRate;
        return (1.0f - x) / (1.0f + x);
    };
    for (int s = 0; s < 6; ++s) {
        hilbert[s].setPoles(coefficient(kPoles[s][0]), coefficient(kPoles[s][1]));
        hilbert[s].w1 = hilbert[s].w2 = 0.0f;
    }
}

void FreqShifter::setSampleRate(float rate) noexcept {
    settlePending();
    sampleRate = rate;
    computeHilbert();
    shiftIncrement = shiftRate / rate;
}

void FreqShifter::clear() noexcept {
    for (HilbertSection& s : hilbert)
        s.w1 = s.w2 = 0.0f;
    feedbackState = 0.0f;
    dcAccumulator = 0.0f;
}

void FreqShifter::setDepth(float amount) noexcept {
    settlePending();
    shiftDepth = amount;
}

void FreqShifter::setAmount(float amount) noexcept {
    settlePending();
    shiftAmount = amount;
}

void FreqShifter::setRate(float hz) noexcept {
    settlePending();
    shiftRate = hz;
    shiftIncrement = hz / sampleRate;
}

float FreqShifter::shiftHz(float amount) noexcept {
    // Exponential from 0.02 Hz to 1000 Hz either way, with a dead zone around the middle.
    if (amount > 0.51f) return 0.02f * std::pow(50000.0f, (amount - 0.51f) / 0.49f);
    if (amount < 0.49f) return -0.02f * std::pow(50000.0f, (0.49f - amount) / 0.49f);
    return 0.0f;
}

// An unswept shift turns the oscillator at a steady rate, up or down, which has a shortcut; a
// swept one has it follow the sweep frame by frame.
void FreqShifter::passSilence(std::int64_t frames) noexcept {
    const float radiansPerHz = kTwoPi / sampleRate;
    const float steady = shiftHz(std::clamp(shiftAmount, 0.0f, 1.0f)) * radiansPerHz;
    if (shiftDepth == 0.0f) {
        shiftPhase = ovsp_phase_after(shiftPhase, shiftIncrement, frames, 1.0f);
        oscillatorPhase = ovsp_phase_after(oscillatorPhase, steady, frames, kTwoPi);
        return;
    }
    pendingSilence += frames;
    const std::int64_t whole = pendingSilence - pendingSilence % kRestChunk;
    pendingSilence -= whole;
    passSweptSilence(whole, radiansPerHz);
}

void FreqShifter::settlePending() noexcept {
    if (pendingSilence == 0) return;
    const std::int64_t frames = std::exchange(pendingSilence, 0);
    passSweptSilence(frames, kTwoPi / sampleRate);
}

// The oscillator turns on the sweep's phase after each frame's step: over a chunk of n frames, by
// about the integral of its turn from half a step before the first to half a step after the
// last, taken by Simpson's rule. The sweep is a slow triangle, smooth within a chunk but at its
// corners and the clamps, where the rule errs by less than the frames' own rounding adds up to.
void FreqShifter::passSweptSilence(std::int64_t frames, float radiansPerHz) noexcept {
    const auto increment = static_cast<double>(shiftIncrement);
    constexpr auto kTurn = static_cast<double>(kTwoPi);
    for (std::int64_t done = 0; done < frames; done += kRestChunk) {
        const auto n = static_cast<double>(std::min<std::int64_t>(kRestChunk, frames - done));
        const auto at = [&](double steps) {
            const double p = static_cast<double>(shiftPhase) + steps * increment;
            return radiansPerFrameAt(static_cast<float>(p - std::floor(p)), radiansPerHz);
        };
        const double turned = static_cast<double>(oscillatorPhase) +
                              n * (at(0.5) + 4.0 * at(0.5 * n + 0.5) + at(n + 0.5)) / 6.0;
        // Rounded chunk by chunk, so that where the calls cut the silence changes nothing.
        const double wrapped = turned - kTurn * std::floor(turned / kTurn);
        oscillatorPhase = static_cast<float>(wrapped);
        if (oscillatorPhase >= kTwoPi) oscillatorPhase = 0.0f;
        shiftPhase =
            ovsp_phase_after(shiftPhase, shiftIncrement, static_cast<std::int64_t>(n), 1.0f);
    }
    lastAmountBits = 0xffffffffu; // the next frame works its shift out afresh
}

float FreqShifter::sweepAt(float phase) const noexcept {
    const float position = phase * 511.0f;
    const int i = std::clamp(ovsp_to_int(position), 0, 511);
    const float f = position - static_cast<float>(i);
    return (1.0f - f) * shiftTable[i] + f * shiftTable[(i + 1) & 511];
}

double FreqShifter::radiansPerFrameAt(float phase, float radiansPerHz) const noexcept {
    const float amount =
        std::clamp((sweepAt(phase) * shiftDepth * 0.5f + 1.0f) * shiftAmount, 0.0f, 1.0f);
    return static_cast<double>(shiftHz(amount) * radiansPerHz);
}

float FreqShifter::sweep() noexcept {
    shiftPhase += shiftIncrement;
    if (shiftPhase >= 1.0f) shiftPhase -= 1.0f;
    return sweepAt(shiftPhase);
}

// The sweep does not hear the oscillator: its amounts come first, in a loop without calls, so
// that no sweep state spills around the calls for the shifts.
void FreqShifter::oscillatorPhases(float* phases, int n, float radiansPerHz) noexcept {
    float amounts[kChunk];
    for (int k = 0; k < n; ++k)
        amounts[k] = std::clamp((sweep() * shiftDepth * 0.5f + 1.0f) * shiftAmount, 0.0f, 1.0f);
    for (int k = 0; k < n; ++k) {
        // Unswept, or held at an end of its range, the shift repeats: its power is worked out
        // once.
        if (const auto bits = std::bit_cast<std::uint32_t>(amounts[k]); bits != lastAmountBits) {
            lastAmountBits = bits;
            lastShiftHz = shiftHz(amounts[k]);
        }
        oscillatorPhase += lastShiftHz * radiansPerHz;
        if (oscillatorPhase >= kTwoPi)
            oscillatorPhase -= kTwoPi;
        else if (oscillatorPhase < 0.0f)
            oscillatorPhase += kTwoPi;
        phases[k] = oscillatorPhase;
    }
}

// The sweep and the oscillator's phases do not hear the signal, so a chunk's phases are worked
// out first: the frame loop then makes one call (the phase's cosine and sine), which the
// processor overlaps with the feedback chain, instead of three around which the state spills.
void FreqShifter::process(const float* inL, const float* inR, float* outL, float* outR,
                          int frames) noexcept {
    settlePending();
    const float radiansPerHz = kTwoPi / sampleRate;
    float phases[kChunk];
    for (int start = 0; start < frames; start += kChunk) {
        const int count = std::min(kChunk, frames - start);
        oscillatorPhases(phases, count, radiansPerHz);
        mix(inL + start, inR + start, outL + start, outR + start, phases, count);
    }
}

void FreqShifter::mix(const float* inL, const float* inR, float* outL, float* outR,
                      const float* phases, int frames) noexcept {
    for (int n = 0; n < frames; ++n) {
        const float cosine = std::cos(phases[n]);
        const float sine = std::sin(phases[n]);

        const float l = inL[n];
        const float r = inR[n];
        const float x = (l + r) * 0.5f + feedbackState * shiftRegen;
        float i = x;
        float q = x;
        for (int k = 0; k < 3; ++k) {
            i = hilbert[k].process(i);
            q = hilbert[3 + k].process(q);
        }
        const float c = cosine * i;
        const float s2 = sine * q;
        const float y = c + s2;

        // The feedback is the differentiated (DC-free) output through a soft parabolic limiter.
        const float previous = dcAccumulator;
        dcAccumulator = ovsp_flush(previous * kShiftBlockerPole + y);
        const float delta = std::clamp(dcAccumulator - previous, -1.0f, 1.0f);
        feedbackState = ovsp_flush(shiftLimit(delta));

        outL[n] = (1.0f - shiftWet) * l + shiftWet * y;
        outR[n] = (1.0f - shiftWet) * r + shiftWet * (biDirectional ? c - s2 : y);
    }
}

} // namespace ovsp_meshtide
