#pragma once

// Fixed-frequency one-pole filter of the modulation effect.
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

} // namespace ovsp_meshtide
