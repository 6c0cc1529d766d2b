#include "platform/ovsp/ovsp_pressa_parts.h"

#include "platform/ovsp/ovsp_filter_rbj.h"

#include <cmath>
#include <initializer_list>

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

bool QuadBiquad::silent() const noexcept {
    Int4 under = ~Int4{};
    for (const Section& s : section)
        for (const Lanes& state : {s.x1, s.x2, s.y1, s.y2})
            under &= magnitude(state) < kSilentLevel;
    return (under[0] & under[1] & under[2] & under[3]) != 0;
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
    const Lanes a = follow(x, envelope);
    const Lanes db = gainDb(envelope);
    const Lanes out = apply(a, db);
    read(a, db, out, readings);
    return out;
}

namespace {

// Where nothing lifts quiet parts, an envelope under the threshold makes the gain in dB
// -over x 0 = +0 and the gain 2^0 = 1 exactly. The bound sits 0.009 dB under the threshold, far
// outside log2Lanes' error.
float settledBelow(const GainComputer& c, int lane) noexcept {
    if (!c.enabled[lane] || c.slopeBelow[lane] != 0.0f) return 0.0f;
    // Envelopes under 0.00001 read as -100 dB, over a threshold below that.
    if (c.threshold[lane] < -100.0f) return 0.0f;
    return 0.999f * std::exp2(c.threshold[lane] * kOctavesPerDb);
}

} // namespace

WideGainLaw WideGainLaw::of(const GainComputer& c, int lane) noexcept {
    WideGainLaw law{};
    const float settled = settledBelow(c, lane);
    for (int k = 0; k < 8; ++k) {
        law.makeupGain[k] = c.makeupGain[lane];
        law.threshold[k] = c.threshold[lane];
        law.slopeAbove[k] = c.slopeAbove[lane];
        law.slopeBelow[k] = c.slopeBelow[lane];
        law.enabled[k] = c.enabled[lane];
        law.settled[k] = settled;
    }
    return law;
}

} // namespace ovsp_pressa
