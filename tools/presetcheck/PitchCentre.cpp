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

// The bins within `cents` of `hz`, at least two either side: a line's main lobe.
Bins binsAround(double hz, double cents, double binHz, size_t count) {
    const double spread = std::max(hz * (centsToRatio(cents) - 1.0), 2.0 * binHz);
    return binsBetween(hz - spread, hz + spread, binHz, count);
}

double bandPower(const std::vector<double>& power, double binHz, double hz, double cents) {
    const Bins band = binsAround(hz, cents, binHz, power.size());
    double sum = 0.0;
    for (size_t k = band.first; k < band.last; ++k)
        sum += power[k];
    return sum;
}

constexpr double kQuarterToneCents = 50.0;
constexpr int kStepHarmonics = 8;

// Of a stretch's power from a quarter tone under the key to its kStepHarmonics-th harmonic, the
// share on those harmonics and the share on the first alone, and that power.
struct OnKey {
    double share = 0.0, rootShare = 0.0, power = 0.0;
};
OnKey onKey(const std::vector<double>& power, double binHz, double keyHz) {
    const Bins all = binsBetween(keyHz / centsToRatio(kQuarterToneCents),
                                 (kStepHarmonics + 0.5) * keyHz, binHz, power.size());
    OnKey out;
    for (size_t k = all.first; k < all.last; ++k)
        out.power += power[k];
    // The bands of neighbouring harmonics overlap on low keys: each bin counts once.
    std::vector<bool> taken(all.last, false);
    double on = 0.0;
    for (int h = 1; h <= kStepHarmonics; ++h) {
        const Bins band = binsAround(keyHz * h, kQuarterToneCents, binHz, all.last);
        for (size_t k = std::max(band.first, all.first); k < band.last; ++k)
            if (!taken[k]) {
                taken[k] = true;
                on += power[k];
            }
        if (h == 1 && out.power > 0.0) out.rootShare = on / out.power;
    }
    if (out.power > 0.0) out.share = on / out.power;
    return out;
}

// The value that a tenth of `values` reach.
double topTenth(std::vector<double> values) {
    const auto at = values.begin() + long(values.size() * 9 / 10);
    std::nth_element(values.begin(), at, values.end());
    return *at;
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

// The share of the partials' power (from 40 Hz to 12 kHz) that lies on f0's harmonic series,
// each harmonic within a fortieth of its own frequency (or 3 % of f0, what harmonicPitch allows):
// a vibrato or a chorus swings the higher harmonics further and keeps them on it; a bar's or a
// bell's partials lie off it. 0 without partials or a series.
double onSeries(const std::vector<Partial>& partials, double f0) {
    constexpr double kLowest = 40.0, kHighest = 12000.0, kOwnShare = 1.0 / 40.0;
    double on = 0.0, total = 0.0;
    for (const Partial& p : partials) {
        if (p.hz < kLowest || p.hz > kHighest) continue;
        total += p.power;
        const double k = std::round(p.hz / f0);
        if (k >= 1.0 && std::fabs(p.hz - k * f0) <= std::max(0.03 * f0, kOwnShare * p.hz))
            on += p.power;
    }
    return total > 0.0 && f0 > 0.0 ? on / total : 0.0;
}

// How far apart the reads lie, each in the cents `centsOf` takes from it; NaN where one has none
// (not a steady note).
template <typename CentsOf>
double spreadOf(const std::array<PitchCentre, kCentreReads>& reads, CentsOf centsOf) {
    double lowest = INFINITY, highest = -INFINITY;
    for (const PitchCentre& read : reads) {
        const double cents = centsOf(read);
        if (std::isnan(cents)) return NAN;
        lowest = std::min(lowest, cents);
        highest = std::max(highest, cents);
    }
    return highest - lowest;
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

SubLines subsUnderKey(const std::vector<double>& power, const std::vector<Partial>& peaks,
                      double sampleRate, size_t fftSize, double keyHz) {
    const double binHz = sampleRate / static_cast<double>(fftSize);
    const auto band = [&](double hz) { return bandPower(power, binHz, hz, kQuarterToneCents); };
    SubLines out;
    std::array<double, kSubPlaces> strongest{};
    for (const Partial& p : peaks) {
        const double octaves = std::log2(keyHz / p.hz);
        const double place = std::round(octaves);
        if (p.hz < kLowestHeardHz || place < 1.0 || place > double(kSubPlaces) ||
            std::fabs(octaves - place) * 1200.0 > kQuarterToneCents || p.standsDb < kStandsDb)
            continue;
        const auto at = static_cast<size_t>(place) - 1;
        if (band(p.hz) > strongest[at]) {
            strongest[at] = band(p.hz);
            out[at].hz = p.hz;
        }
    }
    const double key = std::max(band(keyHz), 1e-300);
    for (size_t at = 0; at < kSubPlaces; ++at)
        if (strongest[at] > 0.0) out[at].overKeyDb = 10.0 * std::log10(strongest[at] / key);
    return out;
}

double subAddedDb(const std::vector<float>& withSub, const std::vector<float>& silenced,
                  double sampleRate, size_t from, size_t to, double lineHz) {
    const double binHz = sampleRate / static_cast<double>(kCentreFftSize);
    const auto line = [&](const std::vector<float>& audio) {
        return bandPower(channelsPowerSpectrum(audio, from, to, kCentreFftSize), binHz, lineHz,
                         kQuarterToneCents);
    };
    const double with = line(withSub), without = line(silenced);
    if (!(without > 0.0)) return with > 0.0 ? INFINITY : NAN;
    return 10.0 * std::log10(with / without);
}

LowSeries lowSeries(const std::vector<double>& power, double sampleRate, size_t fftSize,
                    double keyHz, const Pitch& pitch) {
    if (!(pitch.harmonicShare >= kSeriesShare)) return {};
    const double octaves = std::log2(keyHz / pitch.hz);
    const double whole = std::round(octaves);
    if (whole < 1.0 || whole > 2.0 || std::fabs(octaves - whole) * 1200.0 > kQuarterToneCents)
        return {};
    const double binHz = sampleRate / static_cast<double>(fftSize);
    const double root = bandPower(power, binHz, pitch.hz, kQuarterToneCents);
    const double key = std::max(bandPower(power, binHz, keyHz, kQuarterToneCents), 1e-300);
    return {static_cast<int>(whole), 10.0 * std::log10(root / key)};
}

double offKeyShare(const std::vector<float>& interleaved, double sampleRate, size_t from, size_t to,
                   double keyHz) {
    const double binHz = sampleRate / static_cast<double>(kStepFftSize);
    std::vector<OnKey> stretches;
    double loudest = 0.0;
    to = std::min(to, interleaved.size() / 2);
    for (size_t start = from; start + kStepFftSize <= to; start += kStepFftSize / 2) {
        stretches.push_back(
            onKey(channelsPowerSpectrum(interleaved, start, start + kStepFftSize, kStepFftSize),
                  binHz, keyHz));
        loudest = std::max(loudest, stretches.back().power);
    }
    std::erase_if(stretches, [&](const OnKey& s) {
        return !(s.power > 0.0) || s.power < loudest * std::pow(10.0, -kLoudStepDb / 10.0);
    });
    if (stretches.empty()) return NAN;
    std::vector<double> shares, roots;
    for (const OnKey& s : stretches) {
        shares.push_back(s.share);
        roots.push_back(s.rootShare);
    }
    // The steadiest stretches: what a tenth of them reach.
    const double steadiest = topTenth(shares), steadiestRoot = topTenth(roots);
    if (!(steadiest >= 0.5)) return NAN;
    // Moved: the series left, and the key's own fundamental with it (an inharmonic modulator
    // swelling leaves the fundamental in place).
    const auto moved = std::count_if(stretches.begin(), stretches.end(), [&](const OnKey& s) {
        return s.share < 0.5 * steadiest && s.rootShare < 0.1 * steadiestRoot;
    });
    return static_cast<double>(moved) / static_cast<double>(stretches.size());
}

namespace {

// A held note's spectrum over its hold, its peaks and the series they hold.
struct HoldSpectrum {
    std::vector<double> power;
    std::vector<Partial> peaks;
    Pitch series;
};

HoldSpectrum holdSpectrum(const std::vector<float>& interleaved, double sampleRate, size_t from,
                          size_t to) {
    HoldSpectrum out;
    out.power = channelsPowerSpectrum(interleaved, from, to, kCentreFftSize);
    out.peaks = peaksOf(out.power, sampleRate, kCentreFftSize);
    out.series = harmonicPitch(out.peaks);
    return out;
}

void readUnderKey(const HoldSpectrum& hold, double sampleRate, double keyHz, HeldCentre& held) {
    held.subs = subsUnderKey(hold.power, hold.peaks, sampleRate, kCentreFftSize, keyHz);
    held.low = lowSeries(hold.power, sampleRate, kCentreFftSize, keyHz, hold.series);
}

// Whether frames [from, to) of a hold (`to` clipped to it) are long enough to read.
bool readable(const std::vector<float>& interleaved, size_t from, size_t& to) {
    to = std::min(to, interleaved.size() / 2);
    return to >= from + kCentreFftSize;
}

} // namespace

HeldCentre heldUnderKey(const std::vector<float>& interleaved, double sampleRate, size_t from,
                        size_t to, int16_t key, double keyHz) {
    HeldCentre held;
    held.key = key;
    if (readable(interleaved, from, to))
        readUnderKey(holdSpectrum(interleaved, sampleRate, from, to), sampleRate, keyHz, held);
    return held;
}

HeldCentre heldCentre(const std::vector<float>& interleaved, double sampleRate, size_t from,
                      size_t to, int16_t key, double keyHz) {
    HeldCentre held;
    held.key = key;
    if (!readable(interleaved, from, to)) return held;
    held.offKeyShare = offKeyShare(interleaved, sampleRate, from, to, keyHz);
    const HoldSpectrum spectrum = holdSpectrum(interleaved, sampleRate, from, to);
    readUnderKey(spectrum, sampleRate, keyHz, held);
    const std::vector<double>& power = spectrum.power;
    const std::vector<Partial>& peaks = spectrum.peaks;
    const Pitch& series = spectrum.series;
    held.seriesShare = onSeries(peaks, series.hz);
    if (!(series.harmonicShare >= kLooseSeriesShare)) {
        const NearSeries near = seriesNear(peaks, keyHz, kNearSeriesCents);
        if (near.share >= kNearSeriesShare) held.near = near;
        return held;
    }
    PitchCentre hold = pitchCentre(power, sampleRate, kCentreFftSize, keyHz);
    std::array<PitchCentre, kCentreReads> reads{};
    const size_t span = to - kCentreFftSize - from;
    for (size_t i = 0; i < kCentreReads; ++i) {
        const size_t start = from + span * i / (kCentreReads - 1);
        reads[i] = pitchCentre(
            channelsPowerSpectrum(interleaved, start, start + kCentreFftSize, kCentreFftSize),
            sampleRate, kCentreFftSize, keyHz);
    }
    for (size_t k = 0; k < kCentreHarmonics; ++k)
        held.harmonics[k] = {
            hold.harmonics[k].cents,
            spreadOf(reads, [k](const PitchCentre& read) { return read.harmonics[k].cents; }),
            hold.harmonics[k].counts};
    if (series.harmonicShare >= kSeriesShare) {
        held.hold = hold;
        held.reads = reads;
        return held;
    }
    held.loose = {hold.cents, spreadOf(reads, [](const PitchCentre& read) { return read.cents; })};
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
