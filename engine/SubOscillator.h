#pragma once

namespace zorvalinth::dsp {

// Square (or pulse) one or two octaves below operator 1, clocked by operator 1's phase wraps,
// band-limited at each edge by a two-sample polynomial step and morphable into a triangle.
// Runs per oversampled sample on the audio thread.
struct SubOscillator {
    enum Type { OctaveDown = 0, TwoOctavesDown = 1, TwoOctavePulse = 2 };

    double sampleRate = 48000.0; // oversampled rate
    bool toggleA = false;        // divide by two
    bool toggleB = false;        // divide by four
    int activeType = 0;          // latched at each clock
    int type = 0;                // requested
    float level = 0.0f;          // naive output, +1 or -1
    float carry = 0.0f;          // naive level plus the residual of the last edge
    float lowpassHz = 20000.0f;
    float lowpassCoef = 0.072804f; // e^(-2 pi 20000 / 48000)
    float lowpassState = 0.0f;
    float warp = 0.0f;
    float warpTarget = 0.0f;
    float position = 0.0f; // 0..1 within the sub period
    bool pulseShape = false;
    float scale = 0.99925f;
    float offset = -0.00225f;
    float levelSmoothed = 0.0f;
    float levelTarget = 0.0f;
    float smoothCoef = 0.0041580101f; // 1 - e^(-1/240): 5 ms at 48 kHz
    float outputScale = 0.57735027f;  // 1/sqrt(3) until prepared

    void prepare(double rate) noexcept;
    void reset() noexcept;

    // clocked: operator 1 wrapped during this sample; fraction: how far into the sample the wrap
    // lies (new phase / increment); masterPhase: operator 1's new phase in cycles.
    [[nodiscard]] float process(bool clocked, float fraction, float masterPhase) noexcept {
        float residual = 0.0f;
        float correction = 0.0f;
        if (clocked) {
            const bool a = toggleA;
            activeType = type;
            toggleA = !a;
            if (a) toggleB = !toggleB;
            float naive;
            if (activeType == OctaveDown)
                naive = a ? -1.0f : 1.0f;
            else if (activeType == TwoOctavesDown)
                naive = toggleB ? 1.0f : -1.0f;
            else
                naive = (a && !toggleB) ? 1.0f : -1.0f;
            const float step = naive - level;
            level = naive;
            if (step != 0.0f) {
                const float b =
                    fraction < 0.0f ? 0.0f : (fraction > 0.999999f ? 0.999999f : fraction);
                residual = (2.0f * b - b * b - 1.0f) * step * 0.5f;
                correction = b * b * step * 0.5f;
            }
        }
        warp += (warpTarget - warp) * smoothCoef;
        float y = correction + carry;
        carry = residual + level;
        if (warp != 0.0f) y += (triangle() * 1.7320508f - y) * warp;
        advancePosition(masterPhase);
        lowpassState = y + (lowpassState - y) * lowpassCoef;
        levelSmoothed += (levelTarget - levelSmoothed) * smoothCoef;
        return (lowpassState * scale + offset) * levelSmoothed * outputScale;
    }

private:
    [[nodiscard]] float triangle() const noexcept;
    void advancePosition(float masterPhase) noexcept;
};

} // namespace zorvalinth::dsp
