#pragma once

#include "engine/WideVectors.h"

#include <cstdint>

namespace zorvalinth::dsp {

// One noise source of a voice, at the oversampled rate. Color tilts White and Pink and sets the
// density, clock, chance or pitch of the other types. Audio thread, per sample.
struct NoiseGenerator {
    enum Type { White = 0, Pink, Velvet, Digital, Crackle, Metal };
    static constexpr std::uint32_t kDefaultSeed = 0x9E3779B9u;

    float sampleRate = 48000.0f;
    float invSampleRate = 1.0f / 48000.0f;
    int type = White;
    float color = 0.5f;
    bool dirty = true; // coefficients must be recomputed
    std::uint32_t random = kDefaultSeed;
    float pink[3] = {};
    float colorCoef = 1.0f;
    float colorLow = 0.0f;
    float colorHigh = 0.0f;
    int velvetPeriod = 64;
    int velvetCountdown = 0;
    int velvetPosition = 0;
    float velvetSign = 1.0f;
    float velvetGain = 1.0f;
    float digitalRate = 1.0f;
    float digitalPhase = 0.0f;
    std::uint32_t lfsr = 0x50A0A050u;
    std::uint32_t digitalBit = 0;
    float crackleChance = 0.0f;
    float crackleDecay = 0.6f;
    float crackle = 0.0f;
    float metalPhase[6] = {};
    float metalIncrement[6] = {};

    void prepare(double rate) noexcept;
    void seed(std::uint32_t s) noexcept;
    // Type and color for the coming sub-block; marks the coefficients stale when they change.
    void setShape(int newType, float newColor) noexcept;
    [[nodiscard]] float process() noexcept;
    // n samples: the same as n calls of process, with the type chosen once.
    void processBlock(float* out, int n) noexcept;
    // processBlock of two generators, side by side when they have the same type.
    static void processPair(NoiseGenerator& first, NoiseGenerator& second, float* outFirst,
                            float* outSecond, int n) noexcept;
    static constexpr int kMaxLanes = 16;
    // processBlock of `count` (at most kMaxLanes) generators, each into its own `out`. The
    // generators of the first one's type run side by side, one vector lane each (each sample
    // waits on the one before: the filters, draws, decay, clock or phases), unless that type is
    // Velvet, whose blocks are silence but the impulses, or fewer than four generators of a type
    // other than White and Pink share it; the others run alone. Wide takes AVX2's vectors where
    // the processor has them; both give the same bits.
    static void processLanes(NoiseGenerator* const* generators, float* const* out, int count, int n,
                             VectorWidth vectors = VectorWidth::Wide) noexcept;
    [[nodiscard]] float colorFilter(float x) noexcept;

private:
    void updateCoefficients() noexcept;
    template <int Count>
    static void run(NoiseGenerator* const (&generators)[Count], float* const (&out)[Count],
                    int n) noexcept;
    template <int Type, int Count>
    static void fill(NoiseGenerator* const (&generators)[Count], float* const (&out)[Count],
                     int n) noexcept;
    template <int Type> [[nodiscard]] float sample() noexcept;
    // n Velvet samples: silence but the impulses, placed period by period.
    void fillVelvet(float* out, int n) noexcept;
    std::uint32_t next() noexcept;
    float uniform() noexcept;
    float bipolar() noexcept;
};

} // namespace zorvalinth::dsp
