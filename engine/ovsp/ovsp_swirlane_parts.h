#pragma once

// Building blocks of the phaser: a fixed biquad, the sweep generator and the sweep smoother.
namespace ovsp_swirlane {

// RBJ low- or high-pass at a fixed rate of 44.1 kHz (the phaser's filters do not follow the
// host rate). The fed-back output carries an alternating 1e-12 offset against denormals.
struct PhaserBiquad {
    PhaserBiquad(float hz, bool isHighPass) noexcept;

    // Recomputes the coefficients when hz differs from the current frequency by 1e-12 or more.
    void setFrequency(float hz) noexcept;
    void clear() noexcept;
    [[nodiscard]] float process(float x) noexcept;

    float a1 = 0.0f, a2 = 0.0f, b0 = 1.0f, b1 = 0.0f, b2 = 0.0f;
    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
    float frequency = 1000.0f;
    float q = 0.707f;
    float offset = 1e-12f;
    float sampleRate = 44100.0f;
    bool highPass;

private:
    void computeCoefficients() noexcept;
};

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
