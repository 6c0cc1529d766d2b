#pragma once

#include "platform/ovsp/ovsp_meshtide_loops.h"

#include <cstdint>

namespace ovsp_meshtide {

// Two cascaded first-order all-passes (a - z^-1) / (1 - a z^-1) as one direct-form-II biquad.
struct HilbertSection {
    void setPoles(float a, float b) noexcept;
    [[nodiscard]] float process(float x) noexcept;

    float a1 = 0.0f, a2 = 0.0f, b0 = 1.0f, b1 = 0.0f, b2 = 0.0f;
    float w1 = 0.0f, w2 = 0.0f;
};

// Single-sideband frequency shifter: a Hilbert pair (chain Q leads chain I by 90 degrees)
// mixed with a quadrature oscillator, with a triangle sweep of the shift and shaped feedback.
// The input is summed to mono; with biDirectional the right output takes the lower sideband.
struct FreqShifter {
    FreqShifter();

    void setSampleRate(float rate) noexcept;
    void clear() noexcept;
    void setDepth(float amount) noexcept;
    void setRate(float hz) noexcept;
    void setAmount(float amount) noexcept;
    void setRegen(float amount) noexcept { shiftRegen = shiftRegenGain(amount); }
    void setWet(float amount) noexcept { shiftWet = amount; }
    void setBiDirectional(bool on) noexcept { biDirectional = on; }
    void process(const float* inL, const float* inR, float* outL, float* outR, int frames) noexcept;
    // The sweep and the oscillator moved on by `frames` frames of silence, as processing would:
    // bit for bit, but for a swept oscillator's phase, which is integrated over chunks of
    // kRestChunk frames (within a few microradians of the frame-by-frame sum, and not hung on how
    // the silence is cut into calls) so that a rest costs next to nothing.
    void passSilence(std::int64_t frames) noexcept;
    // Shift in Hz for an amount 0..1 (0.5 and its dead zone give none).
    [[nodiscard]] static float shiftHz(float amount) noexcept;

    HilbertSection hilbert[6]; // 0-2 chain I, 3-5 chain Q
    float shiftTable[512];
    float shiftWet = 1.0f;
    float shiftRegen = 0.25005f;
    float shiftAmount = 0.5f;
    float oscillatorPhase = 0.0f; // radians
    float feedbackState = 0.0f;
    float dcAccumulator = 0.0f;
    float shiftPhase = 0.0f; // 0..1
    float shiftIncrement;
    float shiftDepth = 0.1f;
    float shiftRate = 0.1f; // Hz
    bool biDirectional = false;
    float sampleRate = 44100.0f;

private:
    static constexpr int kChunk = 8; // frames whose oscillator phases are worked out at once
    static constexpr int kRestChunk = 64;

    // Frames of silence passed on to a swept oscillator and not yet taken into its phase: they
    // wait for a whole chunk, or for a process or a new setting.
    std::int64_t pendingSilence = 0;

    // The last amount's bits and its shift; the start is a NaN, whose shift is 0.
    std::uint32_t lastAmountBits = 0xffffffffu;
    float lastShiftHz = 0.0f;

    void computeHilbert() noexcept;
    [[nodiscard]] float sweep() noexcept;
    // The sweep's value at a phase, and the shift's phase increment there.
    [[nodiscard]] float sweepAt(float phase) const noexcept;
    [[nodiscard]] double radiansPerFrameAt(float phase, float radiansPerHz) const noexcept;
    // Takes the pending silence into the sweep and the oscillator.
    void settlePending() noexcept;
    void passSweptSilence(std::int64_t frames, float radiansPerHz) noexcept;
    // The sweep and the oscillator moved on by n (at most kChunk) frames: the oscillator's phase
    // after each into phases.
    void oscillatorPhases(float* phases, int n, float radiansPerHz) noexcept;
    void mix(const float* inL, const float* inR, float* outL, float* outR, const float* phases,
             int frames) noexcept;
};

} // namespace ovsp_meshtide
