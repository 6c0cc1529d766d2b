/*
 * Finds spectral peaks as partials, each with a frequency, a lobe power and its height above the
 * local floor, and reasons about how they form harmonic series. Spectra come from the Fft helpers
 * and go through peaksOf. heardPartials then keeps the audible range. Candidate fundamentals are
 * scored by weighted explained power, refined, and reported as a pitch with its share of the
 * power. harmonicLayers repeats this on whatever each series leaves over. The remaining functions
 * measure tuning, levels and how lines line up between two renders.
 */
#include "tools/presetcheck/Partials.h"

#include "tools/presetcheck/Fft.h"

#include <algorithm>
#include <map>
#include <utility>

namespace zvcheck {
namespace {

// With a fundamental of 100 Hz, a partial counts as harmonic k when it lies within 3 Hz of k·100.
constexpr double kTolerance = 0.03; // of the fundamental, around each harmonic
constexpr double kLowestHz = 40.0;
constexpr int kHighestHarmonic = 8;      // the strongest partial's highest harmonic number
// Harmonic 2 counts 0.84 and harmonic 3 counts 0.7056. For partials at 200 and 400 Hz, 200 scores
// p200 + 0.84·p400 and 100 only 0.84·p200 + 0.7056·p400, so 200 wins.
constexpr double kHarmonicWeight = 0.84; // per harmonic number, in choosing the fundamental
constexpr double kSilent = 1e-9; // -90 dB: a spectrum whose strongest bin is weaker has no peaks

// The power of the partials on f0's harmonic series, harmonic k weighted by weight^(k - 1).
double explained(const std::vector<Partial>& partials, double f0, double weight = 1.0) {
    double sum = 0.0;
    for (const Partial& p : partials) {
        // Harmonic numbers come from rounding; a partial under f0/2 rounds to 0 and is never
        // counted.
        const double k = std::round(p.hz / f0);
        if (k >= 1.0 && std::fabs(p.hz - k * f0) <= kTolerance * f0)
            sum += p.power * std::pow(weight, k - 1.0);
    }
    return sum;
}

// The fundamental that fits the partials `f0` explains best, harmonic numbers taken from f0.
double refined(const std::vector<Partial>& partials, double f0) {
    double num = 0.0, den = 0.0;
    for (const Partial& p : partials) {
        const double k = std::round(p.hz / f0);
        if (k >= 1.0 && std::fabs(p.hz - k * f0) <= kTolerance * f0) {
            num += p.power * k * p.hz;
            den += p.power * k * k;
        }
    }
    return den > 0.0 ? num / den : f0;
}

bool near(const std::vector<Partial>& lines, double hz, double toleranceHz) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const Partial& p) { return std::fabs(p.hz - hz) <= toleranceHz; });
}

// The partials from kLowestHz (less the tolerance) to `highestHz`, and their power.
struct Heard {
    std::vector<Partial> partials;
    double total = 0.0;
};
Heard heardPartials(const std::vector<Partial>& all, double highestHz) {
    Heard heard;
    for (const Partial& p : all)
        if (p.hz >= kLowestHz * (1.0 - kTolerance) && p.hz <= highestHz) {
            heard.partials.push_back(p);
            heard.total += p.power;
        }
    return heard;
}

// Of `candidates`, the fundamental whose harmonics explain the most of the partials' power, a
// harmonic weighing less the higher its number (a subharmonic explains what the fundamental does,
// but only at higher numbers), refined, with the share of `total` on its series; {} where none
// explains any.
Pitch bestSeries(const std::vector<Partial>& partials, double total,
                 const std::vector<double>& candidates) {
    // A strict comparison keeps the earliest candidate on a tie; chosen stays 0 if no candidate
    // explains any power.
    double chosen = 0.0, best = 0.0;
    for (const double f0 : candidates) {
        const double score = explained(partials, f0, kHarmonicWeight);
        if (score > best) {
            best = score;
            chosen = f0;
        }
    }
    if (chosen <= 0.0) return {};
    const double f0 = refined(partials, chosen);
    // The share is unweighted and taken on the refined fundamental's series, so its harmonic
    // numbers can differ from the chosen candidate's.
    return {f0, explained(partials, f0) / total};
}

// The median power of the bins from 4 to 24 either side of bin k: the floor a line stands on.
double surroundingMedian(const std::vector<double>& power, size_t k) {
    std::vector<double> around;
    // Starting at 4 bins out skips the line's own ±2-bin lobe and its skirts.
    for (size_t d = 4; d <= 24; ++d) {
        if (k >= d) around.push_back(power[k - d]);
        if (k + d < power.size()) around.push_back(power[k + d]);
    }
    std::nth_element(around.begin(), around.begin() + long(around.size() / 2), around.end());
    // The floor is clamped so that the dB ratio taken against it stays finite.
    return std::max(around[around.size() / 2], 1e-300);
}

} // namespace

std::vector<Partial> peaksOf(const std::vector<double>& power, double sampleRate, size_t size,
                             double rangeDb) {
    std::vector<Partial> peaks;
    // Five bins is the least that gives one bin its two neighbours on each side.
    if (power.size() < 5) return peaks;
    const double strongest = *std::max_element(power.begin(), power.end());
    if (strongest < kSilent) return peaks;
    // A rangeDb of 60 sets the floor at a millionth of the strongest bin.
    const double floor = strongest * std::pow(10.0, -rangeDb / 10.0);
    for (size_t k = 2; k + 2 < power.size(); ++k) {
        const double b = power[k];
        // A peak must be a maximum over ±2 bins. Of two equal top bins, only the lower one passes,
        // because the upper one is not above its left neighbour.
        if (b < floor || b < power[k - 2] || b < power[k + 2] || b <= power[k - 1] ||
            b < power[k + 1])
            continue;
        const double la = std::log(std::max(power[k - 1], 1e-300));
        const double lb = std::log(b);
        const double lc = std::log(std::max(power[k + 1], 1e-300));
        // A parabola through the log powers gives the offset in bins, clamped to half a bin. When
        // the curvature is not negative, the peak stays on the bin.
        const double curve = la - 2.0 * lb + lc;
        const double offset = curve < 0.0 ? std::clamp(0.5 * (la - lc) / curve, -0.5, 0.5) : 0.0;
        // The five bins of the Hann main lobe are summed, which matches the scaling at which a
        // sine reads a^2/2 over its lobe.
        double lobe = 0.0;
        for (size_t j = k - 2; j <= k + 2; ++j)
            lobe += power[j];
        // For example, bin 100.3 of a 4096-point transform at 48 kHz reads 100.3 · 48000 / 4096 ≈
        // 1175.4 Hz.
        peaks.push_back({(static_cast<double>(k) + offset) * sampleRate / static_cast<double>(size),
                         lobe, 10.0 * std::log10(b / surroundingMedian(power, k))});
    }
    return peaks;
}

std::vector<Partial> spectralPeaks(const std::vector<float>& interleaved, double sampleRate,
                                   size_t from, size_t to, double rangeDb) {
    return peaksOf(powerSpectrum(interleaved, from, to, kPeakFftSize), sampleRate, kPeakFftSize,
                   rangeDb);
}

std::vector<Partial> burstPeaks(const std::vector<float>& interleaved, double sampleRate,
                                size_t from, size_t to, double rangeDb) {
    // Per-bin maxima rather than the mean, so a line that sounds only now and then keeps its
    // level.
    return peaksOf(peakPowerSpectrum(interleaved, from, to, kBurstFftSize), sampleRate,
                   kBurstFftSize, rangeDb);
}

double underHeardDb(const std::vector<float>& interleaved, double sampleRate, size_t from,
                    size_t to) {
    const std::vector<double> power = powerSpectrum(interleaved, from, to, kPeakFftSize);
    double under = 0.0, over = 0.0;
    for (size_t k = 0; k < power.size(); ++k)
        (static_cast<double>(k) * sampleRate / kPeakFftSize < kLowestHeardHz ? under : over) +=
            power[k];
    // NaN for silence or an empty spectrum; infinity when all the power lies below the threshold.
    if (!(over > 0.0)) return under > 0.0 ? INFINITY : NAN;
    return 10.0 * std::log10(under / over);
}

Pitch harmonicPitch(const std::vector<Partial>& all, double highestHz) {
    const auto [partials, total] = heardPartials(all, highestHz);
    if (partials.empty() || total <= 0.0) return {};

    std::vector<Partial> strongest = partials;
    std::sort(strongest.begin(), strongest.end(),
              [](const Partial& a, const Partial& b) { return a.power > b.power; });
    // Only the six strongest partials propose fundamentals.
    strongest.resize(std::min<size_t>(strongest.size(), 6));
    // The strongest partial is taken to be one of the first eight harmonics: lower common
    // divisors of the partials (the spacing of FM sidebands, say) are not heard as the pitch.
    const double lowest = std::max(kLowestHz, strongest.front().hz / kHighestHarmonic);
    std::vector<double> candidates;
    for (const Partial& p : strongest)
        for (int n = 1; n <= kHighestHarmonic; ++n)
            if (p.hz / n >= lowest) candidates.push_back(p.hz / n);
    return bestSeries(partials, total, candidates);
}

NearSeries seriesNear(const std::vector<Partial>& all, double noteHz, double widthCents,
                      double highestHz) {
    const auto [partials, total] = heardPartials(all, highestHz);
    if (!(total > 0.0) || !(noteHz > 0.0)) return {};
    constexpr int kOctavesUnder = 2;
    std::vector<double> candidates;
    // One candidate per cent across the width, at the note and one and two octaves below it. A
    // width of 50 gives 101 per octave, less any that fall under kLowestHz.
    for (int o = 0; o <= kOctavesUnder; ++o)
        for (double c = -std::floor(widthCents); c <= widthCents; c += 1.0)
            if (const double f0 = noteHz * std::exp2(c / 1200.0 - o); f0 >= kLowestHz)
                candidates.push_back(f0);
    const Pitch series = bestSeries(partials, total, candidates);
    if (!(series.hz > 0.0)) return {};
    // The refined fundamental stays within the harmonics' tolerance of its candidate, far nearer
    // its octave than the next.
    const int octaves = static_cast<int>(std::lround(std::log2(noteHz / series.hz)));
    return {1200.0 * std::log2(series.hz / noteHz) + 1200.0 * octaves, octaves,
            series.harmonicShare};
}

std::vector<Harmonic> harmonicsOf(const std::vector<Partial>& partials, double f0,
                                  std::vector<Partial>* rest) {
    // Keyed by harmonic number, so several partials on one harmonic merge and the output comes out
    // in ascending order.
    std::map<int, Harmonic> harmonics;
    for (const Partial& p : partials) {
        const double k = std::round(p.hz / f0);
        if (k < 1.0 || std::fabs(p.hz - k * f0) > kTolerance * f0) {
            if (rest) rest->push_back(p);
            continue;
        }
        Harmonic& h = harmonics[static_cast<int>(k)];
        h.number = static_cast<int>(k);
        // The frequency is the power-weighted mean of the merged partials, while standsDb comes
        // from the loudest of them.
        h.hz = h.peaks ? (h.power * h.hz + p.power * p.hz) / (h.power + p.power) : p.hz;
        if (!h.peaks || p.power > h.strongest) {
            h.strongest = p.power;
            h.strongestHz = p.hz;
            h.standsDb = p.standsDb;
        }
        h.power += p.power;
        ++h.peaks;
    }
    std::vector<Harmonic> out;
    for (const auto& [k, h] : harmonics)
        out.push_back(h);
    return out;
}

std::vector<Layer> harmonicLayers(const std::vector<Partial>& all, double leastShare, int most,
                                  double highestHz) {
    auto [left, total] = heardPartials(all, highestHz);
    std::vector<Layer> layers;
    // Each pass pitches what is left, takes that series as a layer and continues with the rest.
    // Shares are always against the first total, so they stay comparable between layers.
    while (static_cast<int>(layers.size()) < most && total > 0.0) {
        const double f0 = harmonicPitch(left, highestHz).hz;
        if (!(f0 > 0.0)) break;
        Layer layer;
        layer.hz = f0;
        std::vector<Partial> rest;
        double on = 0.0, strongest = 0.0;
        for (const Harmonic& h : harmonicsOf(left, f0, &rest)) {
            on += h.power;
            layer.partials += h.peaks;
            if (h.power > strongest) {
                strongest = h.power;
                layer.strongestHarmonic = h.number;
                layer.strongestHz = h.hz;
                layer.strongestPeaks = h.peaks;
            }
        }
        layer.share = on / total;
        if (layer.share < leastShare) break;
        layers.push_back(layer);
        left = std::move(rest);
    }
    return layers;
}

Standout strongestPartial(const std::vector<Partial>& partials) {
    Standout out;
    double next = 0.0;
    for (const Partial& p : partials)
        if (!(p.power <= out.partial.power)) {
            next = std::isnan(out.partial.hz) ? next : out.partial.power;
            out.partial = p;
        } else {
            next = std::max(next, p.power);
        }
    if (!std::isnan(out.partial.hz))
        out.aboveDb = next > 0.0 ? 10.0 * std::log10(out.partial.power / next) : INFINITY;
    return out;
}

double rootLevelDb(const std::vector<Partial>& partials, double fundamentalHz) {
    constexpr double kQuarterTone = 1.0293; // 2^(50/1200)
    constexpr double kLowestSub = 4.5;      // under two octaves down, with room for detune
    double strongest = 0.0, atRoot = 0.0;
    for (const Partial& p : partials) {
        strongest = std::max(strongest, p.power);
        // For a 100 Hz fundamental the window is about 22.2 to 102.9 Hz, bounded below by
        // kLowestHeardHz. The result is the loudest partial there against the loudest overall, and
        // is never above 0 dB.
        if (p.hz <= fundamentalHz * kQuarterTone &&
            p.hz >= std::max(fundamentalHz / kLowestSub, kLowestHeardHz))
            atRoot = std::max(atRoot, p.power);
    }
    return atRoot > 0.0 ? 10.0 * std::log10(atRoot / strongest) : -INFINITY;
}

// Cents from the nearest semitone of the 440 Hz tempered scale, within ±50: 445 Hz reads about
// +19.6.
double centsFromTempered(double hz) {
    const double cents = 1200.0 * std::log2(hz / 440.0);
    return cents - 100.0 * std::round(cents / 100.0);
}

// Takes the smaller of the offset from the tempered semitones counted from the note and the
// offset, folded to the nearest octave, from any ratio q/p with p and q from 1 to 6. At a note of
// 440 Hz, 660 Hz reads 0 rather than about +2.
double centsOutOfTune(double hz, double noteHz) {
    const double tempered = centsFromTempered(hz * 440.0 / noteHz);
    double nearest = tempered;
    for (int p = 1; p <= 6; ++p)
        for (int q = 1; q <= 6; ++q) {
            const double cents = 1200.0 * std::log2(hz / noteHz * q / p);
            const double off = cents - 1200.0 * std::round(cents / 1200.0);
            if (std::fabs(off) < std::fabs(nearest)) nearest = off;
        }
    return nearest;
}

// Cents from the nearest A in any octave, within ±600.
double centsFromA(double hz) {
    const double cents = 1200.0 * std::log2(hz / 440.0);
    return cents - 1200.0 * std::round(cents / 1200.0);
}

std::vector<Partial> strongLinesAbove(const std::vector<Partial>& partials, double aboveHz,
                                      double withinDb) {
    // The strongest partial is found over all of them, including those at or below aboveHz.
    double strongest = 0.0;
    for (const Partial& p : partials)
        strongest = std::max(strongest, p.power);
    const double floor = strongest * std::pow(10.0, -withinDb / 10.0);
    std::vector<Partial> lines;
    for (const Partial& p : partials)
        if (p.hz > aboveHz && p.power >= floor) lines.push_back(p);
    return lines;
}

// Returns the first line of `a`, in its order, that has a match in `b` within the tolerance; NaN
// when none does.
double sharedLine(const std::vector<Partial>& a, const std::vector<Partial>& b,
                  double toleranceHz) {
    for (const Partial& p : a)
        if (near(b, p.hz, toleranceHz)) return p.hz;
    return NAN;
}

double rateBoundLine(const std::vector<Partial>& a, double rateA, const std::vector<Partial>& b,
                     double rateB, double toleranceHz) {
    // A line counts when it moves by more than twice the tolerance under the rate ratio, shows up
    // in `b` where it moved and is absent from its old place. At 44100 and 48000 Hz, 1000 Hz moves
    // to about 1088.4 Hz.
    for (const Partial& p : a) {
        const double moved = p.hz * rateB / rateA;
        if (std::fabs(moved - p.hz) > 2.0 * toleranceHz && near(b, moved, toleranceHz) &&
            !near(b, p.hz, toleranceHz))
            return p.hz;
    }
    return NAN;
}

} // namespace zvcheck
