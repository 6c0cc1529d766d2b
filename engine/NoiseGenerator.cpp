#include "engine/NoiseGenerator.h"
#include "engine/WideVectors.h"

#include <algorithm>
#include <bit>
#include <cmath>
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

// White or Pink generators, field by field, one lane each, so that the loop over the lanes
// vectorises. Spare lanes run on zeros and are dropped.
template <int Width> struct NoiseColumns {
    std::uint32_t random[Width] = {};
    float pink[3][Width] = {};
    float low[Width] = {};
    float high[Width] = {};
    float coef[Width] = {};
    std::uint32_t lowPass[Width] = {};  // all ones where the color is below 0.5
    std::uint32_t highPass[Width] = {}; // all ones where it is above
};

// a where the mask is all ones, else b.
float pick(std::uint32_t mask, float a, float b) noexcept {
    return std::bit_cast<float>((std::bit_cast<std::uint32_t>(a) & mask) |
                                (std::bit_cast<std::uint32_t>(b) & ~mask));
}

// n samples of the lanes, each into its own `out`: the very arithmetic of sample<White> or
// sample<Pink>, with both sides of the colour filter's choice computed and selected.
template <int Width, bool Pink>
[[gnu::always_inline]] inline void stepColumns(NoiseColumns<Width>& c, float* const* out, int count,
                                               int n) noexcept {
    float samples[Width];
    for (int s = 0; s < n; ++s) {
        for (int l = 0; l < Width; ++l) {
            const std::uint32_t r = xorshift(c.random[l]);
            c.random[l] = r;
            // Below 2^24: exact as a signed integer, which converts in the vector.
            const float u =
                static_cast<float>(static_cast<std::int32_t>(r >> 8)) * (1.0f / 16777216.0f);
            const float w = 2.0f * u - 1.0f;
            float x = w;
            if constexpr (Pink) x = pinkStep(c.pink[0][l], c.pink[1][l], c.pink[2][l], w);
            const float low = c.low[l] + (x - c.low[l]) * c.coef[l];
            const float high = c.high[l] + (x - c.high[l]) * c.coef[l];
            c.low[l] = pick(c.lowPass[l], low, c.low[l]);
            c.high[l] = pick(c.highPass[l], high, c.high[l]);
            samples[l] = pick(c.lowPass[l], low, pick(c.highPass[l], x - high, x));
        }
        for (int l = 0; l < count; ++l)
            out[l][s] = samples[l];
    }
}

#if ZV_WIDE_VECTORS
template <int Width, bool Pink>
ZV_WIDE_TARGET void stepColumnsWide(NoiseColumns<Width>& c, float* const* out, int count,
                                    int n) noexcept {
    stepColumns<Width, Pink>(c, out, count, n);
}
#endif

template <int Width, bool Pink>
void drawColumns(NoiseColumns<Width>& c, float* const* out, int count, int n,
                 VectorWidth vectors) noexcept {
#if ZV_WIDE_VECTORS
    if (vectors == VectorWidth::Wide && hasWideVectors())
        return stepColumnsWide<Width, Pink>(c, out, count, n);
#endif
    (void)vectors;
    stepColumns<Width, Pink>(c, out, count, n);
}

} // namespace

void NoiseGenerator::processLanes(NoiseGenerator* const* generators, float* const* out, int count,
                                  int n, VectorWidth vectors) noexcept {
    NoiseGenerator* together[kMaxLanes];
    float* outTogether[kMaxLanes];
    int width = 0;
    if (count <= 0) return;
    const int type = generators[0]->type;
    for (int k = 0; k < count; ++k) {
        if (generators[k]->type == type && (type == White || type == Pink)) {
            if (generators[k]->dirty) generators[k]->updateCoefficients();
            together[width] = generators[k];
            outTogether[width++] = out[k];
        } else {
            generators[k]->processBlock(out[k], n);
        }
    }
    if (width == 0) return;
    const bool pink = type == Pink;
    if (width <= 4)
        pink ? runColumns<4, true>(together, outTogether, width, n, vectors)
             : runColumns<4, false>(together, outTogether, width, n, vectors);
    else if (width <= 8)
        pink ? runColumns<8, true>(together, outTogether, width, n, vectors)
             : runColumns<8, false>(together, outTogether, width, n, vectors);
    else
        pink ? runColumns<16, true>(together, outTogether, width, n, vectors)
             : runColumns<16, false>(together, outTogether, width, n, vectors);
}

template <int Width, bool Pink>
void NoiseGenerator::runColumns(NoiseGenerator* const* generators, float* const* out, int count,
                                int n, VectorWidth vectors) noexcept {
    NoiseColumns<Width> c;
    for (int l = 0; l < count; ++l) {
        const NoiseGenerator& g = *generators[l];
        c.random[l] = g.random;
        for (int i = 0; i < 3; ++i)
            c.pink[i][l] = g.pink[i];
        c.low[l] = g.colorLow;
        c.high[l] = g.colorHigh;
        c.coef[l] = g.colorCoef;
        c.lowPass[l] = g.color < 0.5f ? ~0u : 0u;
        c.highPass[l] = g.color > 0.5f ? ~0u : 0u;
    }
    drawColumns<Width, Pink>(c, out, count, n, vectors);
    for (int l = 0; l < count; ++l) {
        NoiseGenerator& g = *generators[l];
        g.random = c.random[l];
        for (int i = 0; i < 3; ++i)
            g.pink[i] = c.pink[i][l];
        g.colorLow = c.low[l];
        g.colorHigh = c.high[l];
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
