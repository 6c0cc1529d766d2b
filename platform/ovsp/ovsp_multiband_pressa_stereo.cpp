// The stretch gains run on eight-lane vectors, kept inside this file's inline code; a call
// between code built for different targets never passes one, so the note that their calling
// convention depends on AVX does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "platform/ovsp/ovsp_multiband_pressa_stereo.h"

#include "platform/ovsp/ovsp_convert.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

constexpr float kCrossoverHz[2] = {88.3f, 2500.0f};
// The RBJ filters take alpha = sin(w0) sinh(1 / 2q). This q makes that the Butterworth
// sin(w0) / sqrt(2), so each cascaded pair is a true fourth-order Linkwitz-Riley half and the
// neutral bands sum flat (at 0.707 the sum would dip by 1.4 dB at both crossovers).
constexpr float kCrossoverQ = 0.75932572f; // 1 / (2 asinh(1 / sqrt 2))

struct BandDesign {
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
    for (int lane = 0; lane < 4; ++lane) {
        const CrossoverTap& low = taps[0];
        const CrossoverTap& high = taps[1];
        splitLow.copyLane(lane, lane < 2 ? static_cast<const ovsp_filter_rbj&>(low.highPass)
                                         : static_cast<const ovsp_filter_rbj&>(low.lowPass));
        splitHigh.copyLane(lane, lane < 2 ? static_cast<const ovsp_filter_rbj&>(high.highPass)
                                          : static_cast<const ovsp_filter_rbj&>(high.lowPass));
    }
}

void ovsp_multiband_pressa_stereo::reset() noexcept {
    cycleFrames_ = owedFrames_ = 0;
    sinceMark_ = 0;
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
        upperComputer.configureLane(lane, bands[lane < 2 ? kHigh : kMid], true);
        lowComputer.configureLane(lane, bands[kLow], lane >= 2);
    }
    bandFrames[kHigh] = ovsp_pressa::WideGainLaw::of(upperComputer, 0);
    bandFrames[kMid] = ovsp_pressa::WideGainLaw::of(upperComputer, 2);
    bandFrames[kLow] = ovsp_pressa::WideGainLaw::of(lowComputer, 2);
}

void ovsp_multiband_pressa_stereo::setInputGainDb(float db) noexcept {
    inputGain = ovsp_db_to_gain(db);
}

void ovsp_multiband_pressa_stereo::setOutputGainDb(float db) noexcept {
    outputGain = ovsp_db_to_gain(db);
}

void ovsp_multiband_pressa_stereo::setBandGainDb(Band band, float db) noexcept {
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

void ovsp_multiband_pressa_stereo::processFrame(float& left, float& right) noexcept {
    processBlock(&left, &right, 1);
}

// What passSilence only counted runs first, and its search for the silent cycle ends: the marks
// it took are no longer states silence passed through.
void ovsp_multiband_pressa_stereo::processBlock(float* left, float* right, int frames) noexcept {
    catchUp();
    for (int done = 0; done < frames; done += kStretch)
        processStretch(left + done, right + done, std::min(kStretch, frames - done));
}

namespace ovsp_pressa {

namespace {

[[nodiscard]] Vec8 load(const float* values) noexcept {
    Vec8 v;
    std::memcpy(&v, values, sizeof v);
    return v;
}

// Whether every lane of the mask is set.
[[nodiscard]] bool allSet(const Int8& mask) noexcept {
    typedef std::int64_t Quads __attribute__((vector_size(32)));
    const Quads q = std::bit_cast<Quads>(mask);
    return (q[0] & q[1] & q[2] & q[3]) == -1;
}

// The law's arithmetic on eight lanes.
struct WideLaw {
    explicit WideLaw(const WideGainLaw& law) noexcept
        : makeupGain(load(law.makeupGain)), threshold(load(law.threshold)),
          slopeAbove(load(law.slopeAbove)), slopeBelow(load(law.slopeBelow)),
          settled(load(law.settled)), enabled(std::bit_cast<Int8>(law.enabled)) {}
    // Where the envelopes leave the gain exactly 1, which needs neither the logarithm nor the
    // power.
    [[nodiscard]] bool settles(const Vec8& envelope) const noexcept {
        return allSet(envelope < settled);
    }
    [[nodiscard]] Vec8 gainDb(const Vec8& envelope) const noexcept {
        return gainDbFor(envelope, threshold, slopeAbove, slopeBelow);
    }
    [[nodiscard]] Vec8 gained(const Vec8& a, const Vec8& db) const noexcept {
        return gainedBy(a, db, enabled, makeupGain);
    }
    Vec8 makeupGain, threshold, slopeAbove, slopeBelow, settled;
    Int8 enabled;
};

} // namespace

// Gains of a stretch of frames from their scaled inputs and envelopes, four frames of a band to
// a vector. Compiled for AVX2 too, taken where the processor has it: the lanes' arithmetic, and
// so every bit, is the same. Clang refuses an eight-lane vector handed between code of two
// targets even where the call is inlined, so its builds keep the one plain version.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
[[gnu::target_clones("avx2", "default")]]
#endif
void stretchGains(const WideGainLaw (&laws)[3], Stretch& s, int frames) noexcept {
    const WideLaw law[3] = {WideLaw(laws[0]), WideLaw(laws[1]), WideLaw(laws[2])};
    for (int b = 0; b < 3; ++b) {
        for (int i = 2 * frames; i % 8 != 0; i += 2) {
            for (float* pairs : {s.in[b], s.envelope[b]})
                std::memcpy(pairs + i, pairs + 2 * frames - 2, 2 * sizeof(float));
        }
    }
    // First the gains in dB of every vector, then their powers: the chain of each loop's step is
    // short enough for the processor to overlap the steps of several vectors, where one step of
    // the whole law filled its window.
    for (int b = 0; b < 3; ++b) {
        for (int i = 0; i < 2 * frames; i += 8) {
            const Vec8 envelope = load(s.envelope[b] + i);
            const Vec8 db = law[b].settles(envelope) ? Vec8{} : law[b].gainDb(envelope);
            std::memcpy(s.gainDb[b] + i, &db, sizeof db);
        }
    }
    for (int b = 0; b < 3; ++b) {
        for (int i = 0; i < 2 * frames; i += 8) {
            const Vec8 a = load(s.in[b] + i);
            // A gain of exactly 1 leaves the input times the make-up.
            const Vec8 out = law[b].settles(load(s.envelope[b] + i))
                                 ? a * law[b].makeupGain
                                 : law[b].gained(a, load(s.gainDb[b] + i));
            std::memcpy(s.out[b] + i, &out, sizeof out);
        }
    }
}

} // namespace ovsp_pressa

namespace {

typedef float FramePair __attribute__((vector_size(8)));

// After a frame of digital silence in has gone through the crossovers and the envelopes: a band
// whose level and envelope are under -180 dB rests and passes 0 on; once every band rests, the
// crossovers drop the residue they hold too, so that silence settles on one state, the same
// after any sound and whatever the settings.
void restOnSilence(ovsp_pressa::QuadBiquad& low, ovsp_pressa::QuadBiquad& high,
                   ovsp_pressa::Lanes& upperIn, ovsp_pressa::Lanes& upperLevel,
                   ovsp_pressa::Lanes& lowIn, ovsp_pressa::Lanes& lowLevel) noexcept {
    using ovsp_pressa::GainComputer;
    GainComputer::quieten(upperIn, upperLevel);
    GainComputer::quieten(lowIn, lowLevel);
    const ovsp_pressa::Int4 resting = (upperLevel == 0.0f) & (lowLevel == 0.0f);
    if ((resting[0] & resting[1] & resting[2] & resting[3]) != 0 && low.silent() && high.silent()) {
        low.clear();
        high.clear();
    }
}

// Lanes `first` and `first + 1` of `v`, one frame's left and right of a band, to `to`.
template <int first> void storePair(float* to, const ovsp_pressa::Lanes& v) noexcept {
    const FramePair pair = __builtin_shufflevector(v, v, first, first + 1);
    std::memcpy(to, &pair, sizeof pair);
}

} // namespace

// First the crossovers and the envelopes, whose state runs from frame to frame; then the gains,
// which depend only on each frame's envelope, for all the frames together.
void ovsp_multiband_pressa_stereo::processStretch(float* left, float* right, int frames) noexcept {
    using ovsp_pressa::Lanes;
    ovsp_pressa::Stretch s;
    // The recursions run on copies: the samples might alias the members, which would have every
    // frame store the whole state back before reading the next sample.
    ovsp_pressa::QuadBiquad low = splitLow, high = splitHigh;
    Lanes upperLevel = upperEnvelope, lowLevel = lowEnvelope;
    Lanes upperIn{}, lowIn{};
    float offset = denormalOffset;
    for (int i = 0; i < frames; ++i) {
        const float l = inputGain * left[i];
        const float r = inputGain * right[i];
        const Lanes split = low.process(Lanes{l, r, l, r}, offset);
        const Lanes bands = high.process(Lanes{split[0], split[1], split[0], split[1]}, offset);
        offset = -offset;
        upperIn = upperComputer.follow(bands, upperLevel);
        lowIn = lowComputer.follow(split, lowLevel);
        if (left[i] == 0.0f && right[i] == 0.0f)
            restOnSilence(low, high, upperIn, upperLevel, lowIn, lowLevel);
        storePair<0>(s.in[kHigh] + 2 * i, upperIn);
        storePair<2>(s.in[kMid] + 2 * i, upperIn);
        storePair<2>(s.in[kLow] + 2 * i, lowIn);
        storePair<0>(s.envelope[kHigh] + 2 * i, upperLevel);
        storePair<2>(s.envelope[kMid] + 2 * i, upperLevel);
        storePair<2>(s.envelope[kLow] + 2 * i, lowLevel);
    }
    splitLow = low;
    splitHigh = high;
    upperEnvelope = upperLevel;
    lowEnvelope = lowLevel;
    denormalOffset = offset;
    if (frames == 0) return;
    ovsp_pressa::stretchGains(bandFrames, s, frames);
    const float* highOut = s.out[kHigh];
    const float* midOut = s.out[kMid];
    const float* lowOut = s.out[kLow];
    for (int i = 0; i < frames; ++i) {
        const int l = 2 * i, r = 2 * i + 1;
        left[i] = softClip((highOut[l] * highGain + midOut[l] * midGain + lowOut[l] * lowGain) *
                           outputGain);
        right[i] = softClip((highOut[r] * highGain + midOut[r] * midGain + lowOut[r] * lowGain) *
                            outputGain);
    }
    // The meters read the last frame; the low computer's unused lanes keep their readings.
    const int last = 2 * (frames - 1);
    const auto upper = [&](const float(&band)[3][ovsp_pressa::Stretch::kPairs]) {
        return Lanes{band[kHigh][last], band[kHigh][last + 1], band[kMid][last],
                     band[kMid][last + 1]};
    };
    const auto lower = [&](const float(&band)[3][ovsp_pressa::Stretch::kPairs]) {
        return Lanes{0.0f, 0.0f, band[kLow][last], band[kLow][last + 1]};
    };
    upperComputer.read(upperIn, upper(s.gainDb), upper(s.out), upperReadings);
    lowComputer.read(lowIn, lower(s.gainDb), lower(s.out), lowReadings);
}

void ovsp_multiband_pressa_stereo::silentFrame() noexcept {
    using ovsp_pressa::Lanes;
    const float l = inputGain * 0.0f;
    const Lanes split = splitLow.process(Lanes{l, l, l, l}, denormalOffset);
    const Lanes high =
        splitHigh.process(Lanes{split[0], split[1], split[0], split[1]}, denormalOffset);
    denormalOffset = -denormalOffset;
    Lanes upperIn = upperComputer.follow(high, upperEnvelope);
    Lanes lowIn = lowComputer.follow(split, lowEnvelope);
    restOnSilence(splitLow, splitHigh, upperIn, upperEnvelope, lowIn, lowEnvelope);
}

ovsp_multiband_pressa_stereo::SilentState
ovsp_multiband_pressa_stereo::silentState() const noexcept {
    SilentState s{}; // zeroed, padding too, for the bitwise comparison
    s.low = splitLow;
    s.high = splitHigh;
    s.upper = upperEnvelope;
    s.lower = lowEnvelope;
    s.offset = denormalOffset;
    return s;
}

// On silence the recursions settle into a cycle: the envelopes fall to 0, the crossovers then
// drop their residue, and only the offset's sign alternates. Once the state comes back to one it
// had, the frames that pass only move it round the cycle: they are counted, and run when the
// processor is next needed. No setting takes part in that cycle, so a new one leaves the count as
// it is.
void ovsp_multiband_pressa_stereo::passSilence(std::int64_t frames) noexcept {
    if (cycleFrames_ > 0) {
        owedFrames_ = (owedFrames_ + frames) % cycleFrames_;
        return;
    }
    for (; frames > 0; --frames) {
        if (sinceMark_ == 0 || sinceMark_ == kLongestCycle) {
            mark_ = silentState();
            sinceMark_ = 0;
        }
        silentFrame();
        ++sinceMark_;
        const SilentState now = silentState();
        if (std::memcmp(&mark_, &now, sizeof(SilentState)) == 0) {
            cycleFrames_ = sinceMark_;
            owedFrames_ = (frames - 1) % cycleFrames_;
            return;
        }
    }
}

void ovsp_multiband_pressa_stereo::catchUp() noexcept {
    for (; owedFrames_ > 0; --owedFrames_)
        silentFrame();
    cycleFrames_ = 0;
    sinceMark_ = 0;
}

float ovsp_multiband_pressa_stereo::bentAboveKnee(float x, float m) noexcept {
    constexpr float kKnee = 0.9f;
    constexpr float kRoom = 1.0f - kKnee; // 0.10000002 in single precision
    // In single precision the curve would round up to 1 for large inputs; it stays below.
    constexpr float kBelowOne = 0.99999994f;
    const float y = std::min(kKnee + kRoom * (1.0f - std::exp(-(m - kKnee) / kRoom)), kBelowOne);
    return x < 0.0f ? -y : y;
}

float ovsp_multiband_pressa_stereo::bandGainDb(Band band) const noexcept {
    const ovsp_pressa::GainComputerReadings& r = band == kLow ? lowReadings : upperReadings;
    const int first = band == kHigh ? 0 : 2;
    const float a = r.gainDb[first];
    const float b = r.gainDb[first + 1];
    return std::fabs(a) >= std::fabs(b) ? a : b;
}
