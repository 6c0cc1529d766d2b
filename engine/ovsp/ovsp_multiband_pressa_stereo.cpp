/*
 * Compresses a stereo signal in three bands. Each frame, the input scaled by inputGain passes
 * through two four-lane crossover splitters. The first splits at 88.3 Hz into above (lanes 0, 1)
 * and below (lanes 2, 3). The second splits the part above 88.3 Hz at 2500 Hz into high (lanes 0,
 * 1) and mid (lanes 2, 3). upperComputer compresses high and mid and lowComputer the low band, and
 * their outputs are weighted, summed and soft-clipped. configure loads filters and band settings
 * into the lanes after each change.
 */
#include "engine/ovsp/ovsp_multiband_pressa_stereo.h"

#include "engine/ovsp/ovsp_convert.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kCrossoverHz[2] = {88.3f, 2500.0f};
// The RBJ filters take alpha = sin(w0) sinh(1 / 2q). This q makes that the Butterworth
// sin(w0) / sqrt(2), so each cascaded pair is a true fourth-order Linkwitz-Riley half and the
// neutral bands sum flat (at 0.707 the sum would dip by 1.4 dB at both crossovers).
constexpr float kCrossoverQ = 0.75932572f; // 1 / (2 asinh(1 / sqrt 2))

struct BandDesign {
    // Per band: attack and release in ms, downward and upward ratios, and threshold and gains in
    // dB; the constructor converts the gains to linear.
    float attackMs, releaseMs, downRatio, upRatio, thresholdDb, preGainDb, makeupDb;
};
// The same pre-gain everywhere; the middle band needs less make-up.
constexpr BandDesign kDesign[3] = {
    {3.0f, 80.0f, 66.7f, 4.0f, -30.0f, 5.2f, 10.3f},
    {2.0f, 60.0f, 66.7f, 4.0f, -30.0f, 5.2f, 5.7f},
    {1.0f, 40.0f, 100.0f, 4.0f, -30.0f, 5.2f, 10.3f},
};

float unit(float amount) noexcept {
    return std::clamp(amount, 0.0f, 1.0f);
}

} // namespace

ovsp_multiband_pressa_stereo::ovsp_multiband_pressa_stereo() {
    for (int b = 0; b < 3; ++b) {
        ovsp_pressa::BandSettings& band = bands[b];
        const BandDesign& d = kDesign[b];
        band.attackMs = d.attackMs;
        band.releaseMs = d.releaseMs;
        band.downRatio = d.downRatio;
        band.upRatio = d.upRatio;
        band.thresholdDb = d.thresholdDb;
        band.preGain = ovsp_db_to_gain(d.preGainDb);
        band.makeup = ovsp_db_to_gain(d.makeupDb);
        band.updateCoefficients();
    }
    // configure hands the crossover filters to the splitter lanes, so they are set first.
    setCrossoverRate(sampleRate);
    configure();
}

void ovsp_multiband_pressa_stereo::setCrossoverRate(float rate) noexcept {
    for (int t = 0; t < 2; ++t) {
        // Keep the split below Nyquist at very low host rates (an RBJ filter there is unstable).
        const float hz = std::min(kCrossoverHz[t], 0.45f * rate);
        for (ovsp_filter_rbj* f : {static_cast<ovsp_filter_rbj*>(&taps[t].lowPass),
                                   static_cast<ovsp_filter_rbj*>(&taps[t].highPass)}) {
            f->setSampleRate(rate);
            f->setFrequency(hz);
            f->setQ(kCrossoverQ);
        }
    }
}

void ovsp_multiband_pressa_stereo::reset() noexcept {
    // Only the envelopes clear here; the splitters are cleared by setSampleRate.
    upperEnvelope = ovsp_pressa::Lanes{};
    lowEnvelope = ovsp_pressa::Lanes{};
}

void ovsp_multiband_pressa_stereo::setSampleRate(float rate) noexcept {
    ovsp_block::setSampleRate(rate);
    setCrossoverRate(rate);
    splitLow.clear();
    splitHigh.clear();
    for (ovsp_pressa::BandSettings& band : bands) {
        band.sampleRate = rate;
        band.samplesPerMs = rate * 0.001f;
        band.updateCoefficients();
    }
    configure();
}

void ovsp_multiband_pressa_stereo::configure() noexcept {
    for (int lane = 0; lane < 4; ++lane) {
        const CrossoverTap& low = taps[0];
        const CrossoverTap& high = taps[1];
        splitLow.copyLane(lane, lane < 2 ? static_cast<const ovsp_filter_rbj&>(low.highPass)
                                         : static_cast<const ovsp_filter_rbj&>(low.lowPass));
        splitHigh.copyLane(lane, lane < 2 ? static_cast<const ovsp_filter_rbj&>(high.highPass)
                                          : static_cast<const ovsp_filter_rbj&>(high.lowPass));
        upperComputer.configureLane(lane, bands[lane < 2 ? kHigh : kMid], true);
        // The low computer's flag is true only on lanes 2 and 3, which carry the band below 88.3
        // Hz.
        lowComputer.configureLane(lane, bands[kLow], lane >= 2);
    }
}

void ovsp_multiband_pressa_stereo::setInputGainDb(float db) noexcept {
    inputGain = ovsp_db_to_gain(db);
}

void ovsp_multiband_pressa_stereo::setOutputGainDb(float db) noexcept {
    outputGain = ovsp_db_to_gain(db);
}

void ovsp_multiband_pressa_stereo::setBandGainDb(Band band, float db) noexcept {
    // Linear gain is limited to 0..4, about +12 dB at most. It applies at mixing, so no configure
    // is needed.
    const float gain = std::clamp(ovsp_db_to_gain(db), 0.0f, 4.0f);
    (band == kLow ? lowGain : band == kMid ? midGain : highGain) = gain;
}

void ovsp_multiband_pressa_stereo::setDepth(float amount) noexcept {
    for (ovsp_pressa::BandSettings& band : bands)
        band.depth = unit(amount);
    configure();
}

void ovsp_multiband_pressa_stereo::setDown(float amount) noexcept {
    for (ovsp_pressa::BandSettings& band : bands)
        band.down = unit(amount);
    configure();
}

void ovsp_multiband_pressa_stereo::setUp(float amount) noexcept {
    for (ovsp_pressa::BandSettings& band : bands)
        band.up = unit(amount);
    configure();
}

float ovsp_multiband_pressa_stereo::timeScaleFor(float amount) noexcept {
    const float t = unit(amount);
    // Two lines meeting at 1 when amount is 0.5: 0 gives 0.1, 0.25 gives 0.55, 0.75 gives 4.5 and
    // 1 gives 8, inside the clamp.
    const float scale = t < 0.5f ? 1.8f * t + 0.1f : 14.0f * (t - 0.5f) + 1.0f;
    return std::clamp(scale, 0.01f, 10.0f);
}

void ovsp_multiband_pressa_stereo::setTime(float amount) noexcept {
    for (ovsp_pressa::BandSettings& band : bands) {
        band.timeScale = timeScaleFor(amount);
        band.updateCoefficients();
    }
    configure();
}

float ovsp_multiband_pressa_stereo::softClip(float x) noexcept {
    constexpr float kKnee = 0.9f;
    constexpr float kRoom = 1.0f - kKnee; // 0.10000002 in single precision
    const float m = std::fabs(x);
    if (m <= kKnee) return x;
    // In single precision the curve would round up to 1 for large inputs; it stays below.
    constexpr float kBelowOne = 0.99999994f;
    // Above the knee the curve approaches 1 exponentially, starting at slope 1, so it joins the
    // linear part smoothly; an input of 1.0 gives about 0.963.
    const float y = std::min(kKnee + kRoom * (1.0f - std::exp(-(m - kKnee) / kRoom)), kBelowOne);
    return x < 0.0f ? -y : y;
}

void ovsp_multiband_pressa_stereo::processFrame(float& left, float& right) noexcept {
    const float l = inputGain * left;
    const float r = inputGain * right;
    const ovsp_pressa::Lanes split =
        splitLow.process(ovsp_pressa::Lanes{l, r, l, r}, denormalOffset);
    const ovsp_pressa::Lanes upperIn = splitHigh.process(
        ovsp_pressa::Lanes{split[0], split[1], split[0], split[1]}, denormalOffset);
    // Both splitter calls of a frame get the same offset, and its sign alternates from frame to
    // frame.
    denormalOffset = -denormalOffset;

    const ovsp_pressa::Lanes upper = upperComputer.process(upperIn, upperEnvelope, upperReadings);
    const ovsp_pressa::Lanes low = lowComputer.process(split, lowEnvelope, lowReadings);
    // Left mixes upper lane 0 (high), upper lane 2 (mid) and low lane 2; right uses lanes 1 and 3
    // alike.
    left = softClip((upper[0] * highGain + upper[2] * midGain + low[2] * lowGain) * outputGain);
    right = softClip((upper[1] * highGain + upper[3] * midGain + low[3] * lowGain) * outputGain);
}

float ovsp_multiband_pressa_stereo::bandGainDb(Band band) const noexcept {
    const ovsp_pressa::GainComputerReadings& r = band == kLow ? lowReadings : upperReadings;
    // High reads lanes 0 and 1 of upperReadings, mid lanes 2 and 3 of upperReadings, and low lanes
    // 2 and 3 of lowReadings.
    const int first = band == kHigh ? 0 : 2;
    const float a = r.gainDb[first];
    const float b = r.gainDb[first + 1];
    // The channel with the larger magnitude wins, the left on a tie: -3 and -5 dB give -5.
    return std::fabs(a) >= std::fabs(b) ? a : b;
}
