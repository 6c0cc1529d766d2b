#pragma once

class ovsp_filter_rbj;

// Building blocks of the phaser: the sweep generator and the sweep smoother.
namespace ovsp_swirlane {

// Frames per control tick: the generators, smoothers and all-pass coefficients move once a tick.
inline constexpr int kTickFrames = 8;

// Clears a biquad's history and restarts the anti-denormal offset.
void clearBiquad(ovsp_filter_rbj& filter) noexcept;

// A corner frequency of the phaser's 44.1 kHz design at the host rate: the same frequency, or
// below the Nyquist frequency of a rate too low to hold it.
[[nodiscard]] float cornerAt(float hz, float sampleRate) noexcept;

// Square or triangle generator, advanced once per 8-sample control tick: `rate` is eight times
// its frequency in Hz.
struct SweepLfo {
    void setRate(float newRate, float sampleRate) noexcept;
    void advance() noexcept;

    float rate = 0.08f;
    float phase = 0.0f; // 0..1
    float increment = 0.08f / 44100.0f;
    float value = 0.0f;
    int shape = 0; // 0 square (+1, -1), 1 triangle from -1 up to 0 and back
};

// One-pole glide of a sweep position, stepped once per control tick.
struct SweepSmoother {
    SweepSmoother() noexcept { setSampleRate(44100.0f); }

    void setSampleRate(float sampleRate) noexcept;
    float step(float newTarget) noexcept;

    float riseTime = 0.00175f, fallTime = 0.00175f; // s
    float riseCoefficient = 0.0f, fallCoefficient = 0.0f;
    float current = 0.0f;
    float target = 0.0f;
};

} // namespace ovsp_swirlane
