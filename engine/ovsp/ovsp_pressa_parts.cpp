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
        const Lanes y = s.b0 * v + s.b1 * s.x1 + s.b2 * s.x2 - s.a1 * s.y1 - s.a2 * s.y2;
        s.x2 = s.x1;
        s.x1 = v;
        s.y2 = s.y1 + offset;
        s.y1 = y;
        v = y;
    }
    return v;
}

void GainComputer::configureLane(int lane, const BandSettings& band, bool enable) noexcept {
    enabled[lane] = enable ? -1 : 0;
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
    // dB <-> log2: 20 log10(e) = 6.0206 log2(e), 10^(g / 20) = 2^(g / 6.0206).
    constexpr float kDbPerOctave = 6.0205999f;
    constexpr float kOctavesPerDb = 1.0f / kDbPerOctave;
    const Lanes a = x * inGain;
    const Lanes level = select(a < 0.0f, -a, a);
    readings.inputLevel = level;
    envelope += (level - envelope) * select(envelope < level, attack, release);
    const Lanes levelDb =
        select(envelope < 0.00001f, splat(-100.0f), kDbPerOctave * log2Lanes(envelope));
    const Lanes over = levelDb - threshold;
    const Lanes gainDb = -over * select(over > 0.0f, slopeAbove, slopeBelow);
    readings.gainDb = select(enabled, gainDb, readings.gainDb);
    const Lanes g = select(enabled, exp2Lanes(gainDb * kOctavesPerDb), splat(0.0f));
    const Lanes out = a * g * makeupGain;
    readings.outputLevel = select(out < 0.0f, -out, out);
    return out;
}

} // namespace ovsp_pressa
