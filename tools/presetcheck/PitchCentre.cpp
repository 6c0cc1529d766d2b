#include "tools/presetcheck/PitchCentre.h"

#include "tools/presetcheck/Fft.h"
#include "tools/presetcheck/Partials.h"

#include <algorithm>

namespace zvcheck {
namespace {

constexpr double kStandsDb = 10.0;      // a harmonic's strongest bin over the floor: a line
constexpr double kMonotonicCents = 2.0; // a glide's reads may step back this far

double centsToRatio(double cents) {
    return std::exp2(cents / 1200.0);
}

// The bins whose frequencies lie from `lowHz` to `highHz`, clipped to the spectrum.
struct Bins {
    size_t first = 0, last = 0; // [first, last)
};
Bins binsBetween(double lowHz, double highHz, double binHz, size_t count) {
    const auto at = [&](double hz) {
        return std::min(count, static_cast<size_t>(std::max(0.0, std::ceil(hz / binHz))));
    };
    return {at(lowHz), std::max(at(lowHz), at(highHz))};
}

// The median of the bins from one to two bands away on either side: the floor the harmonic stands
// on (reverb, noise, the skirts of other partials), which would pull its centre to the band's.
double floorAround(const std::vector<double>& power, double hz, double binHz) {
    std::vector<double> ring;
    for (const double side : {-1.0, 1.0}) {
        const double near = hz * centsToRatio(side * kCentreBandCents);
        const double far = hz * centsToRatio(side * 2.0 * kCentreBandCents);
        const Bins b = binsBetween(std::min(near, far), std::max(near, far), binHz, power.size());
        ring.insert(ring.end(), power.begin() + long(b.first), power.begin() + long(b.last));
    }
    if (ring.empty()) return 0.0;
    const auto middle = ring.begin() + long(ring.size() / 2);
    std::nth_element(ring.begin(), middle, ring.end());
    return *middle;
}

// The power of the strongest partial heard (at kLowestHeardHz or above): the most any five
// bins around one hold.
double strongestLine(const std::vector<double>& power, double binHz) {
    double strongest = 0.0, lobe = 0.0;
    const size_t first = binsBetween(kLowestHeardHz, kLowestHeardHz, binHz, power.size()).first;
    for (size_t k = first; k < power.size(); ++k) {
        lobe += power[k] - (k >= first + 5 ? power[k - 5] : 0.0);
        strongest = std::max(strongest, lobe);
    }
    return strongest;
}

HarmonicCentre harmonicCentre(const std::vector<double>& power, double binHz, double hz) {
    const double floor = floorAround(power, hz, binHz);
    const Bins band = binsBetween(hz / centsToRatio(kCentreBandCents),
                                  hz * centsToRatio(kCentreBandCents), binHz, power.size());
    double sum = 0.0, weighted = 0.0, strongest = 0.0;
    for (size_t k = band.first; k < band.last; ++k) {
        strongest = std::max(strongest, power[k]);
        const double above = std::max(0.0, power[k] - floor);
        sum += above;
        weighted += above * static_cast<double>(k) * binHz;
    }
    // A line stands out of the floor; the highest of many bins of a noise does too, by chance,
    // but holds no more than the floor's share of the band.
    const double floorShare = floor * static_cast<double>(band.last - band.first);
    if (!(sum > floorShare) || strongest < floor * std::pow(10.0, kStandsDb / 10.0)) return {};
    return {1200.0 * std::log2(weighted / sum / hz), sum};
}

} // namespace

PitchCentre pitchCentre(const std::vector<double>& power, double sampleRate, size_t fftSize,
                        double keyHz) {
    PitchCentre out;
    if (power.empty() || !(keyHz > 0.0)) return out;
    const double binHz = sampleRate / static_cast<double>(fftSize);
    double strongest = 0.0;
    for (int k = 0; k < kCentreHarmonics; ++k) {
        out.harmonics[size_t(k)] = harmonicCentre(power, binHz, keyHz * (k + 1));
        strongest = std::max(strongest, out.harmonics[size_t(k)].power);
    }
    const double least = std::max(strongest * std::pow(10.0, -kCountsDb / 10.0),
                                  strongestLine(power, binHz) * std::pow(10.0, -kHeardDb / 10.0));
    double sum = 0.0, weighted = 0.0;
    for (HarmonicCentre& h : out.harmonics)
        if (!std::isnan(h.cents) && h.power >= least) {
            h.counts = true;
            sum += h.power;
            weighted += h.power * h.cents;
        }
    if (sum > 0.0) out.cents = weighted / sum;
    return out;
}

HeldCentre heldCentre(const std::vector<float>& interleaved, double sampleRate, size_t from,
                      size_t to, int16_t key, double keyHz) {
    HeldCentre held;
    held.key = key;
    to = std::min(to, interleaved.size() / 2);
    if (to < from + kCentreFftSize) return held;
    const std::vector<double> power = channelsPowerSpectrum(interleaved, from, to, kCentreFftSize);
    if (!(harmonicPitch(peaksOf(power, sampleRate, kCentreFftSize)).harmonicShare >= kSeriesShare))
        return held;
    held.hold = pitchCentre(power, sampleRate, kCentreFftSize, keyHz);
    const size_t span = to - kCentreFftSize - from;
    for (size_t i = 0; i < kCentreReads; ++i) {
        const size_t start = from + span * i / (kCentreReads - 1);
        held.reads[i] = pitchCentre(
            channelsPowerSpectrum(interleaved, start, start + kCentreFftSize, kCentreFftSize),
            sampleRate, kCentreFftSize, keyHz);
    }
    return held;
}

Glide glideOf(const HeldCentre& held, double limitCents) {
    Glide glide;
    glide.fromCents = held.reads.front().cents;
    glide.toCents = held.reads.back().cents;
    const double moved = glide.toCents - glide.fromCents;
    const bool outOfTune =
        std::fabs(glide.fromCents) > limitCents || std::fabs(glide.toCents) > limitCents;
    if (!(outOfTune && std::fabs(moved) > limitCents)) return glide;
    const double way = moved > 0.0 ? 1.0 : -1.0;
    for (size_t i = 1; i < kCentreReads; ++i) {
        const double step = held.reads[i].cents - held.reads[i - 1].cents;
        if (!(way * step >= -kMonotonicCents)) return glide;
    }
    glide.glides = true;
    return glide;
}

std::vector<int16_t> spreadKeys(bool bass) {
    if (bass) return {40, 45, 52};
    return {50, 57, 64, 72, 74};
}

} // namespace zvcheck
