#pragma once

#include "engine/SampleLoops.h"
#include "engine/WideVectors.h"

#include <cstdint>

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
        if (heldSteps_ != 0) takeHeldSteps();
        Edge edge;
        if (clocked) edge = clock(fraction);
        warp += (warpTarget - warp) * smoothCoef;
        float y = edge.correction + carry;
        carry = edge.residual + level;
        if (warp != 0.0f) y += (triangle() * 1.7320508f - y) * warp;
        advancePosition(masterPhase);
        lowpassState = y + (lowpassState - y) * lowpassCoef;
        levelSmoothed += (levelTarget - levelSmoothed) * smoothCoef;
        return (lowpassState * scale + offset) * levelSmoothed * outputScale;
    }

    static constexpr int kMaxBlock = 128;

    // n samples (at most kMaxBlock) clocked by operator 1, whose phase is `phase` before the
    // block and advances by `increment` per sample; the output is added to both sides. The same
    // samples as n calls of process, each stage over the whole block: the dividers stretch by
    // stretch between operator 1's wraps, then the smoothers, the low-pass and the output.
    void processBlock(std::uint32_t phase, std::uint32_t increment, float* left, float* right,
                      int n) noexcept;

    // One sub oscillator's block for processLanes: processBlock's arguments.
    struct Lane {
        SubOscillator* sub;
        std::uint32_t phase;
        std::uint32_t increment;
        float* left;
        float* right;
    };
    static constexpr int kMaxLanes = 8;
    // processBlock of `count` (at most kMaxLanes) sub oscillators, n samples each, their
    // low-passes side by side, one vector lane each (a low-pass alone waits on its previous
    // sample). Wide takes AVX2's vectors where the processor has them; both give the same bits.
    static void processLanes(const Lane* lanes, int count, int n,
                             VectorWidth vectors = VectorWidth::Wide) noexcept;

private:
    // What a clock leaves of the band-limited step: the share of this sample and of the next.
    struct Edge {
        float residual = 0.0f;
        float correction = 0.0f;
    };
    // A wrap of operator 1 `fraction` into the sample: the dividers move on, the type latches.
    Edge clock(float fraction) noexcept {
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
        if (step == 0.0f) return {};
        const float b = fraction < 0.0f ? 0.0f : (fraction > 0.999999f ? 0.999999f : fraction);
        return {(2.0f * b - b * b - 1.0f) * step * 0.5f, b * b * step * 0.5f};
    }
    // Silent for good (level and its target 0) and no triangle: nothing is heard, whatever the
    // dividers do, but the low-pass must still follow them for when the level rises.
    [[nodiscard]] bool unheard() const noexcept {
        return levelSmoothed == 0.0f && levelTarget == 0.0f && warp == 0.0f &&
               warpTarget * smoothCoef == 0.0f;
    }
    // The low-pass inputs of the block into y; held as for lowpass. False when nothing is to be
    // heard: the dividers, the position and the low-pass moved on without samples.
    [[nodiscard]] bool lowpassInputs(std::uint32_t phase, std::uint32_t increment, float* y, int n,
                                     bool& held) noexcept;
    // The low-passed y through the level smoother and output scaling, added to both sides.
    void addOutput(const float* y, float* left, float* right, int n) noexcept;
    // The low-pass inputs of samples [from, to), which start at a clock (or the block) and hold
    // no other: the naive level with the edge's residuals, the triangle mixed in by warps (when
    // not null). Moves the dividers and the position on.
    void runStretch(std::uint32_t phase, std::uint32_t increment, int from, int to,
                    const float* warps, float* y) noexcept;
    // runStretch of an unheard sub: the low-pass takes the stretch's inputs, which are not
    // stored, up to the held level, whose steps wait in heldSteps_ for the next other input or
    // for the sub to be heard; the position is left to the caller.
    void skipStretch(std::uint32_t phase, std::uint32_t increment, int from, int to) noexcept;
    // The low-pass state after `count` steps at level x (-1 or +1) from `state`.
    [[nodiscard]] float settle(float state, float x, int count) const noexcept;
    void takeHeldSteps() noexcept;
    // Clocks the dividers when operator 1 wraps in sample `from`, which begins a stretch;
    // returns its low-pass input and leaves in carry the next one's.
    [[nodiscard]] float startStretch(std::uint32_t phase, std::uint32_t increment,
                                     int from) noexcept;
    // The triangle (pulse-type when pulse) mixed into y[from, to) by warps, at the positions
    // that operator 1's phase before each sample gives within the sub period.
    static void mixTriangle(bool pulse, std::uint32_t phase, std::uint32_t increment, float periods,
                            float span, const float* warps, float* y, int from, int to) noexcept;
    // The low-pass over y in place; held: y holds between the dividers' edges (no warp), where
    // a settled low-pass is a fill.
    void lowpass(float* y, int n, bool held) noexcept;
    [[nodiscard]] float triangle() const noexcept { return triangleAt(position, pulseShape); }

    // Where the low-pass comes to rest under a held level: a step is monotonic in the state and
    // keeps a resting state, so every state in [low, high] rests on `value` within `steps`, as
    // the end of the range farther from it does. A rest never reached has a NaN value and
    // steps no count reaches.
    struct Rest {
        float low, high, value;
        int steps;
    };
    // The rests of the low-pass with coefficient coef, [level > 0][approached from above].
    struct Settling {
        float coef = -1.0f;
        Rest rests[2][2] = {};
    };
    Settling settling_;
    int heldSteps_ = 0; // low-pass steps at the held level that an unheard sub has not yet taken
    static Settling settlingOf(float coef) noexcept;

    // The triangle (or pulse-type triangle) at position p of the sub period; every piece is
    // computed and selected, so that loops over it vectorise.
    [[nodiscard]] static float triangleAt(float p, bool pulseShape) noexcept {
        return pulseShape ? pulseTriangle(p) : plainTriangle(p);
    }
    [[nodiscard]] static float plainTriangle(float p) noexcept {
        return selectFloat(
            p < 0.25f, 4.0f * p,
            selectFloat(p < 0.5f, 1.0f - 4.0f * (p - 0.25f),
                        selectFloat(p < 0.75f, -4.0f * (p - 0.5f), 4.0f * (p - 0.75f) - 1.0f)));
    }
    [[nodiscard]] static float pulseTriangle(float p) noexcept {
        return selectFloat(p < 0.125f, 8.0f * p,
                           selectFloat(p < 0.25f, 1.0f - 8.0f * (p - 0.125f),
                                       selectFloat(p < 0.625f, -(p - 0.25f) / 0.375f,
                                                   (p - 0.625f) / 0.375f - 1.0f)));
    }

    // Position within the sub period is (offset + operator 1's phase in cycles) x span; the
    // offset counts the operator-1 periods the dividers have passed.
    [[nodiscard]] float positionOffset() const noexcept {
        if (activeType == OctaveDown) return toggleA ? 0.0f : 1.0f;
        const int n = 2 * (toggleB ? 0 : 1) + (toggleA ? 1 : 0);
        return static_cast<float>(activeType == TwoOctavesDown ? n : (n + 2) % 4); // (n - 2) mod 4
    }
    [[nodiscard]] float positionSpan() const noexcept {
        return activeType == OctaveDown ? 0.5f : 0.25f;
    }

    void advancePosition(float masterPhase) noexcept {
        position = (positionOffset() + masterPhase) * positionSpan();
        pulseShape = activeType == TwoOctavePulse;
    }
};

} // namespace zorvalinth::dsp
