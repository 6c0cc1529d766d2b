#include "tools/presetcheck/Partials.h"

#include "tools/presetcheck/Fft.h"

#include <algorithm>

namespace zvcheck {
namespace {

constexpr double kTolerance = 0.03; // of the fundamental, around each harmonic
constexpr double kLowestHz = 40.0;
constexpr int kHighestHarmonic = 8;      // the strongest partial's highest harmonic number
constexpr double kHarmonicWeight = 0.84; // per harmonic number, in choosing the fundamental
constexpr double kSilent = 1e-9; // -90 dB: a spectrum whose strongest bin is weaker has no peaks

// The power of the partials on f0's harmonic series, harmonic k weighted by weight^(k - 1).
double explained(const std::vector<Partial>& partials, double f0, double weight = 1.0) {
    double sum = 0.0;
    for (const Partial& p : partials) {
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

} // namespace

std::vector<Partial> spectralPeaks(const std::vector<float>& interleaved, double sampleRate,
                                   size_t from, size_t to, double rangeDb) {
    constexpr size_t size = kPeakFftSize;
    const std::vector<double> power = powerSpectrum(interleaved, from, to, size);
    std::vector<Partial> peaks;
    if (power.size() < 5) return peaks;
    const double strongest = *std::max_element(power.begin(), power.end());
    if (strongest < kSilent) return peaks;
    const double floor = strongest * std::pow(10.0, -rangeDb / 10.0);
    for (size_t k = 2; k + 2 < power.size(); ++k) {
        const double b = power[k];
        if (b < floor || b < power[k - 2] || b < power[k + 2] || b <= power[k - 1] ||
            b < power[k + 1])
            continue;
        const double la = std::log(std::max(power[k - 1], 1e-300));
        const double lb = std::log(b);
        const double lc = std::log(std::max(power[k + 1], 1e-300));
        const double curve = la - 2.0 * lb + lc;
        const double offset = curve < 0.0 ? std::clamp(0.5 * (la - lc) / curve, -0.5, 0.5) : 0.0;
        double lobe = 0.0;
        for (size_t j = k - 2; j <= k + 2; ++j)
            lobe += power[j];
        peaks.push_back(
            {(static_cast<double>(k) + offset) * sampleRate / static_cast<double>(size), lobe});
    }
    return peaks;
}

Pitch harmonicPitch(const std::vector<Partial>& all, double highestHz) {
    std::vector<Partial> partials;
    for (const Partial& p : all)
        if (p.hz >= kLowestHz * (1.0 - kTolerance) && p.hz <= highestHz) partials.push_back(p);
    double total = 0.0;
    for (const Partial& p : partials)
        total += p.power;
    if (partials.empty() || total <= 0.0) return {};

    std::vector<Partial> strongest = partials;
    std::sort(strongest.begin(), strongest.end(),
              [](const Partial& a, const Partial& b) { return a.power > b.power; });
    strongest.resize(std::min<size_t>(strongest.size(), 6));
    // The strongest partial is taken to be one of the first eight harmonics: lower common
    // divisors of the partials (the spacing of FM sidebands, say) are not heard as the pitch.
    const double lowest = std::max(kLowestHz, strongest.front().hz / kHighestHarmonic);
    std::vector<double> candidates;
    for (const Partial& p : strongest)
        for (int n = 1; n <= kHighestHarmonic; ++n)
            if (p.hz / n >= lowest) candidates.push_back(p.hz / n);
    // Each candidate scores the power it explains, a harmonic weighing less the higher its
    // number: a subharmonic explains what the fundamental does, but only at higher numbers.
    double chosen = 0.0, best = 0.0;
    for (double f0 : candidates) {
        const double score = explained(partials, f0, kHarmonicWeight);
        if (score > best) {
            best = score;
            chosen = f0;
        }
    }
    if (chosen <= 0.0) return {};
    const double f0 = refined(partials, chosen);
    return {f0, explained(partials, f0) / total};
}

double centsFromA(double hz) {
    const double cents = 1200.0 * std::log2(hz / 440.0);
    return cents - 1200.0 * std::round(cents / 1200.0);
}

std::vector<Partial> strongLinesAbove(const std::vector<Partial>& partials, double aboveHz,
                                      double withinDb) {
    double strongest = 0.0;
    for (const Partial& p : partials)
        strongest = std::max(strongest, p.power);
    const double floor = strongest * std::pow(10.0, -withinDb / 10.0);
    std::vector<Partial> lines;
    for (const Partial& p : partials)
        if (p.hz > aboveHz && p.power >= floor) lines.push_back(p);
    return lines;
}

double sharedLine(const std::vector<Partial>& a, const std::vector<Partial>& b,
                  double toleranceHz) {
    for (const Partial& p : a)
        if (near(b, p.hz, toleranceHz)) return p.hz;
    return NAN;
}

double rateBoundLine(const std::vector<Partial>& a, double rateA, const std::vector<Partial>& b,
                     double rateB, double toleranceHz) {
    for (const Partial& p : a) {
        const double moved = p.hz * rateB / rateA;
        if (std::fabs(moved - p.hz) > 2.0 * toleranceHz && near(b, moved, toleranceHz) &&
            !near(b, p.hz, toleranceHz))
            return p.hz;
    }
    return NAN;
}

} // namespace zvcheck
