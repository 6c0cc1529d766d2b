#include "engine/ovsp/ovsp_pressa_parts.h"

#include "engine/ovsp/ovsp_filter_rbj.h"

#include <cmath>

namespace ovsp_pressa {

void BandSettings::updateCoefficients() noexcept {
    if (!(sampleRate > 0.0f)) return;
    // 2.2 time constants: the envelope covers 90 % of a step in the set time.
    attackCoef = 1.0f - std::exp(-2.2f / (timeScale * attackMs * samplesPerMs));
    releaseCoef = 1.0f - std::exp(-2.2f / (timeScale * releaseMs * samplesPerMs));
}

void QuadBiquad::copyLane(int lane, const ovsp_filter_rbj& filter) noexcept {
    for (Section& s : section) {
        s.b0[lane] = filter.b0;
        s.b1[lane] = filter.b1;
        s.b2[lane] = filter.b2;
        s.a1[lane] = filter.a1;
        s.a2[lane] = filter.a2;
    }
}

void QuadBiquad::clear() noexcept {
    for (Section& s : section)
        s.x1 = s.x2 = s.y1 = s.y2 = Lanes{};
}

Lanes QuadBiquad::process(const Lanes& in, float offset) noexcept {
    Lanes v = in;
    for (Section& s : section) {
        Lanes y;
        for (int l = 0; l < 4; ++l)
            y[l] = s.b0[l] * v[l] + s.b1[l] * s.x1[l] + s.b2[l] * s.x2[l] - s.a1[l] * s.y1[l] -
                   s.a2[l] * s.y2[l];
        for (int l = 0; l < 4; ++l) {
            s.x2[l] = s.x1[l];
            s.x1[l] = v[l];
            s.y2[l] = s.y1[l] + offset;
            s.y1[l] = y[l];
        }
        v = y;
    }
    return v;
}

void GainComputer::configureLane(int lane, const BandSettings& band, bool enable) noexcept {
    enabled[lane] = enable ? 1 : 0;
    if (!enable) {
        inGain[lane] = 0.0f;
        return;
    }
    const float depth = band.depth;
    inGain[lane] = (band.preGain - 1.0f) * depth + 1.0f;
    threshold[lane] = band.thresholdDb;
    slopeAbove[lane] = 1.0f - 1.0f / ((band.downRatio - 1.0f) * depth * band.down + 1.0f);
    slopeBelow[lane] = 1.0f - 1.0f / ((band.upRatio - 1.0f) * depth * band.up + 1.0f);
    makeupGain[lane] = (band.makeup - 1.0f) * depth + 1.0f;
    attack[lane] = band.attackCoef;
    release[lane] = band.releaseCoef;
}

Lanes GainComputer::process(const Lanes& x, Lanes& envelope,
                            GainComputerReadings& readings) const noexcept {
    // dB <-> log2 conversions: 20 log10(e) = 6.0206 log2(e), 10^(g / 20) = 2^(g / 6.0206).
    constexpr float kDbPerOctave = 6.0205999f;
    Lanes out;
    for (int l = 0; l < 4; ++l) {
        const float a = x[l] * inGain[l];
        const float level = std::fabs(a);
        readings.inputLevel[l] = level;
        float& env = envelope[l];
        env += (level - env) * (env < level ? attack[l] : release[l]);
        float g = 0.0f;
        if (enabled[l]) {
            const float levelDb = env < 0.00001f ? -100.0f : kDbPerOctave * std::log2(env);
            const float over = levelDb - threshold[l];
            const float gainDb = -over * (over > 0.0f ? slopeAbove[l] : slopeBelow[l]);
            readings.gainDb[l] = gainDb;
            g = std::exp2(gainDb / kDbPerOctave);
        }
        out[l] = a * g * makeupGain[l];
        readings.outputLevel[l] = std::fabs(out[l]);
    }
    return out;
}

} // namespace ovsp_pressa
