#pragma once

// Fixed-frequency filters of the modulation effect.
namespace ovsp_meshtide {

// First-order low- or high-pass by the bilinear transform, prewarped to its corner frequency.
struct OnePoleFilter {
    OnePoleFilter(float hz, bool isHighPass) noexcept;

    // Clears the state and recomputes the coefficients for the new rate.
    void setSampleRate(float rate) noexcept;
    void clear() noexcept { x1 = y1 = 0.0f; }
    [[nodiscard]] float process(float x) noexcept;

    float b0 = 1.0f, b1 = 0.0f, a1 = 0.0f;
    float x1 = 0.0f, y1 = 0.0f;
    float frequency;
    float sampleRate = 44100.0f;
    bool highPass;

private:
    void computeCoefficients() noexcept;
};

// RBJ high-pass biquad; the fed-back output carries an alternating 1e-12 offset so that a
// decaying tail never turns denormal.
struct HighPassBiquad {
    HighPassBiquad(float hz, float quality) noexcept;

    void setSampleRate(float rate) noexcept;
    [[nodiscard]] float process(float x) noexcept;

    float a1 = 0.0f, a2 = 0.0f, b0 = 1.0f, b1 = 0.0f, b2 = 0.0f;
    float x1 = 0.0f, x2 = 0.0f;
    float y1 = 0.0f, y2 = 0.0f;
    float frequency;
    float q;
    float offset = 1e-12f;
    float sampleRate = 44100.0f;

private:
    void computeCoefficients() noexcept;
};

} // namespace ovsp_meshtide
