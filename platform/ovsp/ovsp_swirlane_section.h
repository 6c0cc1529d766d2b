#pragma once

#include "platform/ovsp/ovsp_denormal.h"
#include "platform/ovsp/ovsp_filter_rbj.h"
#include "platform/ovsp/ovsp_swirlane_parts.h"

#include <cstdint>

namespace ovsp_swirlane {

// One phaser: 6 or 12 first-order all-passes sharing one coefficient, negative feedback
// through an 11 kHz low-pass, an 18 kHz output low-pass, mixed half and half with its input.
// Its corners are those of a 44.1 kHz design at any host rate. When switched off it glides out
// and then passes its input untouched, clearing its state before it is next used.
struct PhaserSection {
    static constexpr int kTableSize = 4001;

    PhaserSection();

    // Sweep position -1..1 along the notch frequency curve (values outside are held at the ends).
    void setSweep(float position) noexcept;
    void setSampleRate(float rate) noexcept;
    void reset() noexcept;
    [[nodiscard]] float process(float x) noexcept;
    // What a switched-on section does before each sample: clears what it held when it went idle.
    void wake() noexcept;
    // What process does to the wet share's glide over `frames` frames of silence; the signal
    // state stays as it is.
    void passSilence(std::int64_t frames) noexcept;

    struct Stage {
        float x1 = 0.0f, y1 = 0.0f;
    };

    Stage stage[12];
    float coefficient = 0.0f; // shared by every all-pass stage
    double lpB0 = 0.0, lpB1 = 0.0, lpA1 = 0.0;
    double lpOmega = 0.0, lpK = 0.0;
    float lpX1 = 0.0f, lpY1 = 0.0f;
    float lpCutoff = 18000.0f;
    float lpSampleRate = 44100.0f;
    ovsp_filter_rbj_low_pass feedbackFilter;  // 11 kHz
    float riseTime = 0.01f, fallTime = 0.01f; // s
    float riseCoefficient, fallCoefficient;
    float amount = 0.0f; // wet share, glides toward amountTarget
    float lastTarget = 0.0f;
    float lastFrequency = 0.0f; // Hz of the current all-pass coefficient
    float regen = 0.0f;         // 0..0.9
    float lastOutput = 0.0f;    // all-pass chain output, the feedback source
    float amountTarget = 0.5f;  // 0.5 on, 0 off
    bool twelveStages = false;
    bool clearPending = false;
    float frequencyTable[kTableSize]; // notch frequency in Hz along the sweep

private:
    void clearSignal() noexcept;
    // One frame of the wet share's glide toward its target; false, leaving the input untouched,
    // while the section is off and faded out.
    [[nodiscard]] bool glide() noexcept;
};

inline bool PhaserSection::glide() noexcept {
    if (amountTarget == 0.0f && amount == 0.0f) {
        lastTarget = 0.0f;
        clearPending = true;
        return false;
    }
    wake();
    // Flushed so that a fade-out reaches exactly 0 (and the section goes idle) even without
    // the processor's flush-to-zero mode.
    amount = ovsp_flush((amount - amountTarget) *
                            (amountTarget > amount ? riseCoefficient : fallCoefficient) +
                        amountTarget);
    return true;
}

inline float PhaserSection::process(float x) noexcept {
    if (!glide()) return x;
    float v = x - feedbackFilter.step(regen * lastOutput);
    for (int k = twelveStages ? 11 : 5; k >= 0; --k) {
        Stage& s = stage[k];
        const float y = coefficient * v + s.x1 - coefficient * s.y1;
        s.x1 = v;
        s.y1 = y;
        v = y;
    }
    lastOutput = v;
    lpY1 = ovsp_flush(static_cast<float>(lpB1 * lpX1 + lpB0 * v - lpA1 * lpY1));
    lpX1 = v;
    return (1.0f - amount) * x + amount * lpY1;
}

// Once the glide stands still, further frames change nothing.
inline void PhaserSection::passSilence(std::int64_t frames) noexcept {
    for (; frames > 0; --frames) {
        const float before = amount;
        if (!glide() || amount == before) return;
    }
}

inline void PhaserSection::wake() noexcept {
    if (clearPending) {
        clearSignal();
        clearPending = false;
    }
    lastTarget = amountTarget;
}

} // namespace ovsp_swirlane
