#include "engine/NoiseGenerator.h"
#include "engine/WideVectors.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

namespace zorvalinth::dsp {

namespace {
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
constexpr float kMetalHz[6] = {245.0f, 306.0f, 365.0f, 415.0f, 437.0f, 619.0f};
constexpr float kDigitalLevel = 0.577f;

// One step of the xorshift sequence every generator draws from.
constexpr std::uint32_t xorshift(std::uint32_t r) noexcept {
    r ^= r << 13;
    r ^= r >> 17;
    r ^= r << 5;
    return r;
}

// The pink filter's three poles advanced by the white sample w; returns the pink sample.
[[gnu::always_inline]] inline float pinkStep(float& b0, float& b1, float& b2, float w) noexcept {
    b0 = 0.99765f * b0 + 0.099046f * w;
    b1 = 0.963f * b1 + 0.2965164f * w;
    b2 = 0.57f * b2 + 1.0526913f * w;
    return (b0 + b1 + b2 + 0.1848f * w) * 0.11f;
}
} // namespace

void NoiseGenerator::prepare(double rate) noexcept {
    sampleRate = rate > 0.0 ? static_cast<float>(rate) : 1.0f;
    invSampleRate = 1.0f / sampleRate;
    crackleDecay = static_cast<float>(std::exp(std::log(0.6) * 44100.0 / sampleRate));
    pink[0] = pink[1] = pink[2] = 0.0f;
    colorLow = colorHigh = 0.0f;
    velvetCountdown = 0;
    digitalPhase = 0.0f;
    digitalBit = 0;
    crackle = 0.0f;
    dirty = true;
}

void NoiseGenerator::seed(std::uint32_t s) noexcept {
    random = s == 0 ? kDefaultSeed : s;
    lfsr = random | 1u;
    for (float& phase : metalPhase)
        phase = uniform();
}

void NoiseGenerator::setShape(int newType, float newColor) noexcept {
    const int t = std::clamp(newType, 0, static_cast<int>(Metal));
    const float c = std::isfinite(newColor) ? std::clamp(newColor, 0.0f, 1.0f) : 0.5f;
    if (t != type) {
        type = t;
        dirty = true;
    }
    if (std::fabs(c - color) >= 0.0001f) {
        color = c;
        dirty = true;
    }
}

std::uint32_t NoiseGenerator::next() noexcept {
    random = xorshift(random);
    return random;
}

float NoiseGenerator::uniform() noexcept {
    return static_cast<float>(next() >> 8) * (1.0f / 16777216.0f);
}

float NoiseGenerator::bipolar() noexcept {
    return 2.0f * uniform() - 1.0f;
}

void NoiseGenerator::updateCoefficients() noexcept {
    dirty = false;
    const float c = color;
    switch (type) {
    case White:
    case Pink: {
        const float d = 2.0f * std::fabs(c - 0.5f);
        const float corner =
            c < 0.5f ? 18000.0f * std::pow(0.0083333337f, d) : 30.0f * std::pow(200.0f, d);
        colorCoef = 1.0f - std::exp(-kTwoPi * corner * invSampleRate);
        break;
    }
    case Velvet: {
        const float impulseRate = std::pow(60.0f, c) * 200.0f;
        velvetPeriod = std::max(1, static_cast<int>(sampleRate / impulseRate));
        velvetGain = std::min(6.0f, 0.577f / std::sqrt(impulseRate * invSampleRate));
        break;
    }
    case Digital:
        digitalRate = std::exp2(-9.0f * (1.0f - c));
        break;
    case Crackle:
        crackleChance = 3.0f * std::pow(100.0f, c) * invSampleRate;
        break;
    default: {
        const float f = std::exp2(2.0f * c - 1.0f);
        for (int k = 0; k < 6; ++k)
            metalIncrement[k] = f * kMetalHz[k] * invSampleRate;
        break;
    }
    }
}

float NoiseGenerator::colorFilter(float x) noexcept {
    if (color < 0.5f) {
        colorLow += (x - colorLow) * colorCoef;
        return colorLow;
    }
    if (color > 0.5f) {
        colorHigh += (x - colorHigh) * colorCoef;
        return x - colorHigh;
    }
    return x;
}

float NoiseGenerator::process() noexcept {
    float out;
    processBlock(&out, 1);
    return out;
}

void NoiseGenerator::processBlock(float* out, int n) noexcept {
    NoiseGenerator* const generators[1] = {this};
    float* const outputs[1] = {out};
    run(generators, outputs, n);
}

void NoiseGenerator::processPair(NoiseGenerator& first, NoiseGenerator& second, float* outFirst,
                                 float* outSecond, int n) noexcept {
    if (first.dirty) first.updateCoefficients();
    if (second.dirty) second.updateCoefficients();
    if (first.type != second.type) {
        first.processBlock(outFirst, n);
        second.processBlock(outSecond, n);
        return;
    }
    NoiseGenerator* const generators[2] = {&first, &second};
    float* const outputs[2] = {outFirst, outSecond};
    run(generators, outputs, n);
}

namespace {

typedef float NoiseEight __attribute__((vector_size(8 * sizeof(float))));
typedef std::uint32_t NoiseBits __attribute__((vector_size(8 * sizeof(float))));
typedef std::int32_t NoiseInts __attribute__((vector_size(8 * sizeof(float))));

// Eight lanes' draws: the xorshift step and uniform() of each.
[[gnu::always_inline]] inline void advanceEight(NoiseBits& r) noexcept {
    r ^= r << 13;
    r ^= r >> 17;
    r ^= r << 5;
}
[[gnu::always_inline]] inline void uniformEight(const NoiseBits& r, NoiseEight& u) noexcept {
    // Below 2^24: exact as a signed integer, which converts in the vector.
    u = __builtin_convertvector((NoiseInts)(r >> 8), NoiseEight) * (1.0f / 16777216.0f);
}

// White or Pink generators side by side. Columns hold the lanes field by field; an Octet holds
// eight of them in registers. A lane's colour filter is its low-pass or its high-pass (or
// neither), so one state serves it.
template <bool Pink> struct ColourLanes {
    template <int Width> struct Columns {
        std::uint32_t random[Width];
        float pink[3][Width];
        float filter[Width];
        float coef[Width];
        std::uint32_t lowPass[Width];  // all ones where the color is below 0.5
        std::uint32_t highPass[Width]; // all ones where it is above
    };
    struct Octet {
        NoiseBits random;
        NoiseEight pink[3];
        NoiseEight filter;
        NoiseEight coef;
        NoiseBits lowPass;
        NoiseBits highPass;
    };

    template <int Width>
    static void gather(Columns<Width>& c, int l, const NoiseGenerator& g) noexcept {
        c.random[l] = g.random;
        if constexpr (Pink) // White lanes leave the pink filter alone
            for (int i = 0; i < 3; ++i)
                c.pink[i][l] = g.pink[i];
        c.filter[l] = g.color < 0.5f ? g.colorLow : g.colorHigh;
        c.coef[l] = g.colorCoef;
        c.lowPass[l] = g.color < 0.5f ? ~0u : 0u;
        c.highPass[l] = g.color > 0.5f ? ~0u : 0u;
    }
    template <int Width>
    static void scatter(NoiseGenerator& g, const Columns<Width>& c, int l) noexcept {
        g.random = c.random[l];
        if constexpr (Pink)
            for (int i = 0; i < 3; ++i)
                g.pink[i] = c.pink[i][l];
        if (g.color < 0.5f) g.colorLow = c.filter[l];
        if (g.color > 0.5f) g.colorHigh = c.filter[l];
    }

    // Lanes [at, at + 8) of the columns into an octet, or back.
    template <int Width>
    [[gnu::always_inline]] static void load(Octet& o, const Columns<Width>& c, int at) noexcept {
        std::memcpy(&o.random, c.random + at, sizeof o.random);
        if constexpr (Pink)
            for (int i = 0; i < 3; ++i)
                std::memcpy(&o.pink[i], c.pink[i] + at, sizeof o.pink[i]);
        std::memcpy(&o.filter, c.filter + at, sizeof o.filter);
        std::memcpy(&o.coef, c.coef + at, sizeof o.coef);
        std::memcpy(&o.lowPass, c.lowPass + at, sizeof o.lowPass);
        std::memcpy(&o.highPass, c.highPass + at, sizeof o.highPass);
    }
    template <int Width>
    [[gnu::always_inline]] static void store(Columns<Width>& c, const Octet& o, int at) noexcept {
        std::memcpy(c.random + at, &o.random, sizeof o.random);
        if constexpr (Pink)
            for (int i = 0; i < 3; ++i)
                std::memcpy(c.pink[i] + at, &o.pink[i], sizeof o.pink[i]);
        std::memcpy(c.filter + at, &o.filter, sizeof o.filter);
    }

    // One sample of eight lanes into out: the very arithmetic of sample<White> or
    // sample<Pink>, with each lane's low-pass or high-pass stepped as one filter and the result
    // selected.
    [[gnu::always_inline]] static void step(Octet& c, float* out) noexcept {
        advanceEight(c.random);
        NoiseEight u;
        uniformEight(c.random, u);
        const NoiseEight w = 2.0f * u - 1.0f;
        NoiseEight x = w;
        if constexpr (Pink) {
            c.pink[0] = 0.99765f * c.pink[0] + 0.099046f * w;
            c.pink[1] = 0.963f * c.pink[1] + 0.2965164f * w;
            c.pink[2] = 0.57f * c.pink[2] + 1.0526913f * w;
            x = (c.pink[0] + c.pink[1] + c.pink[2] + 0.1848f * w) * 0.11f;
        }
        const NoiseEight f = c.filter + (x - c.filter) * c.coef;
        c.filter = f;
        // x - 0 is x, bit for bit, where no high-pass runs.
        const NoiseBits high = (NoiseBits)(x - (NoiseEight)((NoiseBits)f & c.highPass));
        const NoiseEight sample = (NoiseEight)(((NoiseBits)f & c.lowPass) | (high & ~c.lowPass));
        std::memcpy(out, &sample, sizeof sample);
    }
};

// Whether any lane of a comparison's mask is set.
[[gnu::always_inline]] inline bool anyLane(const NoiseInts& mask) noexcept {
    const auto half = __builtin_shufflevector(mask, mask, 0, 1, 2, 3) |
                      __builtin_shufflevector(mask, mask, 4, 5, 6, 7);
    std::uint64_t words[2];
    std::memcpy(words, &half, sizeof words);
    return (words[0] | words[1]) != 0;
}

// Crackle generators side by side, laid out as ColourLanes. A lane that crackles draws twice
// more; the chance is small, so a sample where no lane crackles takes one draw and no blends.
struct CrackleLanes {
    template <int Width> struct Columns {
        std::uint32_t random[Width];
        float crackle[Width];
        float chance[Width];
        float decay[Width];
    };
    struct Octet {
        NoiseBits random;
        NoiseEight crackle;
        NoiseEight chance;
        NoiseEight decay;
    };

    template <int Width>
    static void gather(Columns<Width>& c, int l, const NoiseGenerator& g) noexcept {
        c.random[l] = g.random;
        c.crackle[l] = g.crackle;
        c.chance[l] = g.crackleChance;
        c.decay[l] = g.crackleDecay;
    }
    template <int Width>
    static void scatter(NoiseGenerator& g, const Columns<Width>& c, int l) noexcept {
        g.random = c.random[l];
        g.crackle = c.crackle[l];
    }
    template <int Width>
    [[gnu::always_inline]] static void load(Octet& o, const Columns<Width>& c, int at) noexcept {
        std::memcpy(&o.random, c.random + at, sizeof o.random);
        std::memcpy(&o.crackle, c.crackle + at, sizeof o.crackle);
        std::memcpy(&o.chance, c.chance + at, sizeof o.chance);
        std::memcpy(&o.decay, c.decay + at, sizeof o.decay);
    }
    template <int Width>
    [[gnu::always_inline]] static void store(Columns<Width>& c, const Octet& o, int at) noexcept {
        std::memcpy(c.random + at, &o.random, sizeof o.random);
        std::memcpy(c.crackle + at, &o.crackle, sizeof o.crackle);
    }

    // Where a lane crackles: its two further draws, the size and the sign of the new crackle.
    [[gnu::always_inline]] static void crackle(Octet& o, const NoiseInts& hit) noexcept {
        NoiseBits r = o.random;
        advanceEight(r);
        NoiseEight u;
        uniformEight(r, u);
        const NoiseEight size = u * 0.7f + 0.3f;
        advanceEight(r);
        // A negative draw keeps the size positive; the sign bit set negates it exactly.
        const NoiseBits crackle = (NoiseBits)size | (~r & 0x80000000u);
        const NoiseBits taken = (NoiseBits)hit;
        o.crackle = (NoiseEight)((crackle & taken) | ((NoiseBits)o.crackle & ~taken));
        o.random = (r & taken) | (o.random & ~taken);
    }

    // One sample of eight lanes into out: the arithmetic of sample<Crackle>.
    [[gnu::always_inline]] static void step(Octet& o, float* out) noexcept {
        advanceEight(o.random);
        NoiseEight u;
        uniformEight(o.random, u);
        const NoiseInts hit = u < o.chance;
        if (anyLane(hit)) [[unlikely]]
            crackle(o, hit);
        std::memcpy(out, &o.crackle, sizeof o.crackle);
        const NoiseEight decayed = o.crackle * o.decay;
        const NoiseBits magnitude = (NoiseBits)decayed & 0x7FFFFFFFu;
        const NoiseInts silent = (NoiseEight)magnitude < 0.0001f;
        o.crackle = (NoiseEight)((NoiseBits)decayed & ~(NoiseBits)silent);
    }
};

// Digital generators side by side, laid out as ColourLanes: every lane computes its clock's
// next bit and takes it where its phase wraps.
struct DigitalLanes {
    template <int Width> struct Columns {
        float phase[Width];
        float rate[Width];
        std::uint32_t lfsr[Width];
        std::uint32_t bit[Width];
    };
    struct Octet {
        NoiseEight phase;
        NoiseEight rate;
        NoiseBits lfsr;
        NoiseBits bit;
    };

    template <int Width>
    static void gather(Columns<Width>& c, int l, const NoiseGenerator& g) noexcept {
        c.phase[l] = g.digitalPhase;
        c.rate[l] = g.digitalRate;
        c.lfsr[l] = g.lfsr;
        c.bit[l] = g.digitalBit;
    }
    template <int Width>
    static void scatter(NoiseGenerator& g, const Columns<Width>& c, int l) noexcept {
        g.digitalPhase = c.phase[l];
        g.lfsr = c.lfsr[l];
        g.digitalBit = c.bit[l];
    }
    template <int Width>
    [[gnu::always_inline]] static void load(Octet& o, const Columns<Width>& c, int at) noexcept {
        std::memcpy(&o.phase, c.phase + at, sizeof o.phase);
        std::memcpy(&o.rate, c.rate + at, sizeof o.rate);
        std::memcpy(&o.lfsr, c.lfsr + at, sizeof o.lfsr);
        std::memcpy(&o.bit, c.bit + at, sizeof o.bit);
    }
    template <int Width>
    [[gnu::always_inline]] static void store(Columns<Width>& c, const Octet& o, int at) noexcept {
        std::memcpy(c.phase + at, &o.phase, sizeof o.phase);
        std::memcpy(c.lfsr + at, &o.lfsr, sizeof o.lfsr);
        std::memcpy(c.bit + at, &o.bit, sizeof o.bit);
    }

    // One sample of eight lanes into out: the arithmetic of sample<Digital>.
    [[gnu::always_inline]] static void step(Octet& o, float* out) noexcept {
        const NoiseEight advanced = o.phase + o.rate;
        const NoiseBits clocked = (NoiseBits)(advanced >= 1.0f);
        const NoiseBits wrapped = (NoiseBits)(advanced - 1.0f);
        o.phase = (NoiseEight)((wrapped & clocked) | ((NoiseBits)advanced & ~clocked));
        const NoiseBits feedback = (NoiseBits)((NoiseInts)o.lfsr >> 31) & 0x1D872B41u;
        const NoiseBits shifted = (o.lfsr << 1) ^ feedback;
        o.bit = ((o.lfsr >> 31) & clocked) | (o.bit & ~clocked);
        o.lfsr = (shifted & clocked) | (o.lfsr & ~clocked);
        // -level is level with the sign bit set.
        const NoiseBits level = std::bit_cast<std::uint32_t>(kDigitalLevel) + NoiseBits{};
        const NoiseEight sample = (NoiseEight)(level | ((o.bit ^ 1u) << 31));
        std::memcpy(out, &sample, sizeof sample);
    }
};

// Metal generators side by side, laid out as ColourLanes: six square waves a lane.
struct MetalLanes {
    template <int Width> struct Columns {
        float phase[6][Width];
        float increment[6][Width];
    };
    struct Octet {
        NoiseEight phase[6];
        NoiseEight increment[6];
    };

    template <int Width>
    static void gather(Columns<Width>& c, int l, const NoiseGenerator& g) noexcept {
        for (int k = 0; k < 6; ++k) {
            c.phase[k][l] = g.metalPhase[k];
            c.increment[k][l] = g.metalIncrement[k];
        }
    }
    template <int Width>
    static void scatter(NoiseGenerator& g, const Columns<Width>& c, int l) noexcept {
        for (int k = 0; k < 6; ++k)
            g.metalPhase[k] = c.phase[k][l];
    }
    template <int Width>
    [[gnu::always_inline]] static void load(Octet& o, const Columns<Width>& c, int at) noexcept {
        for (int k = 0; k < 6; ++k) {
            std::memcpy(&o.phase[k], c.phase[k] + at, sizeof o.phase[k]);
            std::memcpy(&o.increment[k], c.increment[k] + at, sizeof o.increment[k]);
        }
    }
    template <int Width>
    [[gnu::always_inline]] static void store(Columns<Width>& c, const Octet& o, int at) noexcept {
        for (int k = 0; k < 6; ++k)
            std::memcpy(c.phase[k] + at, &o.phase[k], sizeof o.phase[k]);
    }

    // One sample of eight lanes into out: the arithmetic of sample<Metal>.
    [[gnu::always_inline]] static void step(Octet& o, float* out) noexcept {
        NoiseEight sum = {};
        for (int k = 0; k < 6; ++k) {
            const NoiseEight advanced = o.phase[k] + o.increment[k];
            const NoiseBits wraps = (NoiseBits)(advanced >= 1.0f);
            const NoiseBits wrapped = (NoiseBits)(advanced - 1.0f);
            o.phase[k] = (NoiseEight)((wrapped & wraps) | ((NoiseBits)advanced & ~wraps));
            // +1 below half a period, -1 (its sign bit set) above.
            const NoiseBits low = (NoiseBits)(o.phase[k] < 0.5f);
            sum += (NoiseEight)(std::bit_cast<std::uint32_t>(1.0f) | (~low & 0x80000000u));
        }
        const NoiseEight sample = sum * 0.2357f;
        std::memcpy(out, &sample, sizeof sample);
    }
};

// n samples of the lanes, sample after sample into columns[s], on octets held in registers:
// the recursions wait on no store, and two octets' recursions overlap.
template <class Lanes>
[[gnu::always_inline]] inline void stepColumns(typename Lanes::template Columns<8>& c,
                                               float (*columns)[8], int n) noexcept {
    typename Lanes::Octet o;
    Lanes::load(o, c, 0);
    for (int s = 0; s < n; ++s)
        Lanes::step(o, columns[s]);
    Lanes::store(c, o, 0);
}
template <class Lanes>
[[gnu::always_inline]] inline void stepColumns(typename Lanes::template Columns<16>& c,
                                               float (*columns)[16], int n) noexcept {
    typename Lanes::Octet first;
    typename Lanes::Octet second;
    Lanes::load(first, c, 0);
    Lanes::load(second, c, 8);
    for (int s = 0; s < n; ++s) {
        Lanes::step(first, columns[s]);
        Lanes::step(second, columns[s] + 8);
    }
    Lanes::store(c, first, 0);
    Lanes::store(c, second, 8);
}

// Rows i of x become columns: x[l][k] = the old x[k][l].
[[gnu::always_inline]] inline void transposeEight(NoiseEight (&x)[8]) noexcept {
    NoiseEight t[8];
    for (int i = 0; i < 8; i += 2) {
        t[i] = __builtin_shufflevector(x[i], x[i + 1], 0, 8, 1, 9, 4, 12, 5, 13);
        t[i + 1] = __builtin_shufflevector(x[i], x[i + 1], 2, 10, 3, 11, 6, 14, 7, 15);
    }
    NoiseEight u[8];
    for (int i = 0; i < 8; i += 4)
        for (int j = 0; j < 2; ++j) {
            u[i + 2 * j] =
                __builtin_shufflevector(t[i + j], t[i + j + 2], 0, 1, 8, 9, 4, 5, 12, 13);
            u[i + 2 * j + 1] =
                __builtin_shufflevector(t[i + j], t[i + j + 2], 2, 3, 10, 11, 6, 7, 14, 15);
        }
    for (int i = 0; i < 4; ++i) {
        x[i] = __builtin_shufflevector(u[i], u[i + 4], 0, 1, 2, 3, 8, 9, 10, 11);
        x[i + 4] = __builtin_shufflevector(u[i], u[i + 4], 4, 5, 6, 7, 12, 13, 14, 15);
    }
}

// Each of the first `count` lanes of columns[0, n) into its own `out`, eight lanes by eight
// samples at a time through registers.
template <int Width>
[[gnu::always_inline]] inline void copyColumns(const float (*columns)[Width], float* const* out,
                                               int count, int n) noexcept {
    int s = 0;
    for (; s + 8 <= n; s += 8)
        for (int group = 0; group < count; group += 8) {
            NoiseEight x[8];
#pragma GCC unroll 8
            for (int i = 0; i < 8; ++i)
                std::memcpy(&x[i], &columns[s + i][group], sizeof x[i]);
            transposeEight(x);
            for (int l = 0; l < 8; ++l) // a whole loop, so that x stays in registers
                if (group + l < count) std::memcpy(out[group + l] + s, &x[l], sizeof x[l]);
        }
    for (; s < n; ++s)
        for (int l = 0; l < count; ++l)
            out[l][s] = columns[s][l];
}

constexpr int kColumnSamples = 64; // samples drawn before they are copied out

template <class Lanes, int Width>
[[gnu::always_inline]] inline void drawColumns(typename Lanes::template Columns<Width>& c,
                                               float* const* out, int count, int n) noexcept {
    float columns[kColumnSamples][Width];
    float* rows[NoiseGenerator::kMaxLanes];
    std::copy_n(out, count, rows);
    for (int s = 0; s < n; s += kColumnSamples) {
        const int length = std::min(kColumnSamples, n - s);
        stepColumns<Lanes>(c, columns, length);
        copyColumns<Width>(columns, rows, count, length);
        for (int l = 0; l < count; ++l)
            rows[l] += length;
    }
}

#if ZV_WIDE_VECTORS
template <class Lanes, int Width>
ZV_WIDE_TARGET void drawColumnsWide(typename Lanes::template Columns<Width>& c, float* const* out,
                                    int count, int n) noexcept {
    drawColumns<Lanes, Width>(c, out, count, n);
}
#endif

template <class Lanes, int Width>
void drawColumns(typename Lanes::template Columns<Width>& c, float* const* out, int count, int n,
                 VectorWidth vectors) noexcept {
#if ZV_WIDE_VECTORS
    if (vectors == VectorWidth::Wide && hasWideVectors())
        return drawColumnsWide<Lanes, Width>(c, out, count, n);
#endif
    (void)vectors;
    drawColumns<Lanes, Width>(c, out, count, n);
}

// n samples of `count` generators of one type, one lane each; spare lanes run on copies of the
// first and are dropped.
template <class Lanes, int Width>
void runColumns(NoiseGenerator* const* generators, float* const* out, int count, int n,
                VectorWidth vectors) noexcept {
    typename Lanes::template Columns<Width> c; // every lane set here, rather than cleared first
    for (int l = 0; l < Width; ++l)
        Lanes::gather(c, l, *generators[l < count ? l : 0]);
    drawColumns<Lanes, Width>(c, out, count, n, vectors);
    for (int l = 0; l < count; ++l)
        Lanes::scatter(*generators[l], c, l);
}

template <class Lanes>
void runNoiseLanes(NoiseGenerator* const* generators, float* const* out, int count, int n,
                   VectorWidth vectors) noexcept {
    if (count <= 8)
        runColumns<Lanes, 8>(generators, out, count, n, vectors);
    else
        runColumns<Lanes, 16>(generators, out, count, n, vectors);
}

} // namespace

void NoiseGenerator::processLanes(NoiseGenerator* const* generators, float* const* out, int count,
                                  int n, VectorWidth vectors) noexcept {
    NoiseGenerator* together[kMaxLanes];
    float* outTogether[kMaxLanes];
    int width = 0;
    if (count <= 0) return;
    const int type = generators[0]->type;
    const bool lanes = type != Velvet;
    for (int k = 0; k < count; ++k) {
        if (generators[k]->type == type && lanes) {
            if (generators[k]->dirty) generators[k]->updateCoefficients();
            together[width] = generators[k];
            outTogether[width++] = out[k];
        } else {
            generators[k]->processBlock(out[k], n);
        }
    }
    // Alone, the other types' loops are short, and a few lanes do not pay the vectors' setup.
    constexpr int kFewestLanes = 4;
    if (width < kFewestLanes && type != White && type != Pink) {
        for (int k = 0; k < width; ++k)
            together[k]->processBlock(outTogether[k], n);
        return;
    }
    if (width == 0) return;
    switch (type) {
    case White:
        return runNoiseLanes<ColourLanes<false>>(together, outTogether, width, n, vectors);
    case Pink:
        return runNoiseLanes<ColourLanes<true>>(together, outTogether, width, n, vectors);
    case Digital:
        return runNoiseLanes<DigitalLanes>(together, outTogether, width, n, vectors);
    case Crackle:
        return runNoiseLanes<CrackleLanes>(together, outTogether, width, n, vectors);
    default:
        return runNoiseLanes<MetalLanes>(together, outTogether, width, n, vectors);
    }
}

template <int Count>
void NoiseGenerator::run(NoiseGenerator* const (&generators)[Count], float* const (&out)[Count],
                         int n) noexcept {
    for (NoiseGenerator* g : generators)
        if (g->dirty) g->updateCoefficients();
    switch (generators[0]->type) { // chosen once, so that each loop is the type's own
    case White:
        return fill<White>(generators, out, n);
    case Pink:
        return fill<Pink>(generators, out, n);
    case Velvet:
        for (int k = 0; k < Count; ++k)
            generators[k]->fillVelvet(out[k], n);
        return;
    case Digital:
        return fill<Digital>(generators, out, n);
    case Crackle:
        return fill<Crackle>(generators, out, n);
    default:
        return fill<Metal>(generators, out, n);
    }
}

template <int Type, int Count>
void NoiseGenerator::fill(NoiseGenerator* const (&generators)[Count], float* const (&out)[Count],
                          int n) noexcept {
    // On local copies the compiler keeps the states in registers (`out` could alias the
    // members), and the generators' independent sequences run side by side.
    NoiseGenerator local[Count];
    for (int k = 0; k < Count; ++k)
        local[k] = *generators[k];
    for (int s = 0; s < n; ++s)
        for (int k = 0; k < Count; ++k)
            out[k][s] = local[k].template sample<Type>();
    for (int k = 0; k < Count; ++k)
        *generators[k] = local[k];
}

void NoiseGenerator::fillVelvet(float* out, int n) noexcept {
    // Each sample counts down; the one whose count meets the position drawn for the period
    // holds the impulse, every other sample is silent.
    std::fill_n(out, n, 0.0f);
    for (int s = 0; s < n;) {
        if (velvetCountdown <= 0) {
            velvetCountdown = velvetPeriod;
            velvetPosition = static_cast<int>(uniform() * static_cast<float>(velvetPeriod));
            velvetSign = (next() & 0x80000000u) ? 1.0f : -1.0f;
        }
        const int run = std::min(n - s, velvetCountdown);
        const int impulse = velvetCountdown - 1 - velvetPosition; // samples before it
        if (impulse >= 0 && impulse < run) out[s + impulse] = velvetGain * velvetSign;
        velvetCountdown -= run;
        s += run;
    }
}

template <int Type> float NoiseGenerator::sample() noexcept {
    if constexpr (Type == White) {
        return colorFilter(bipolar());
    } else if constexpr (Type == Pink) {
        return colorFilter(pinkStep(pink[0], pink[1], pink[2], bipolar()));
    } else if constexpr (Type == Digital) {
        digitalPhase += digitalRate;
        if (digitalPhase >= 1.0f) {
            digitalPhase -= 1.0f;
            digitalBit = lfsr >> 31;
            lfsr <<= 1;
            if (digitalBit) lfsr ^= 0x1D872B41u;
        }
        return digitalBit ? kDigitalLevel : -kDigitalLevel;
    } else if constexpr (Type == Crackle) {
        if (uniform() < crackleChance) {
            const float size = uniform() * 0.7f + 0.3f;
            crackle = static_cast<std::int32_t>(next()) < 0 ? size : -size;
        }
        const float out = crackle;
        crackle *= crackleDecay;
        if (std::fabs(crackle) < 0.0001f) crackle = 0.0f;
        return out;
    } else {
        float sum = 0.0f;
        for (int k = 0; k < 6; ++k) {
            metalPhase[k] += metalIncrement[k];
            if (metalPhase[k] >= 1.0f) metalPhase[k] -= 1.0f;
            sum += metalPhase[k] < 0.5f ? 1.0f : -1.0f;
        }
        return sum * 0.2357f;
    }
}

} // namespace zorvalinth::dsp
