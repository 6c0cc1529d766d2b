#include "tools/presetcheck/TruePeak.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <utility>

namespace zvcheck {
namespace {

constexpr int kFactor = 4;
constexpr int kTaps = 24; // input samples each interpolated point is formed from

// Zeroth-order modified Bessel function of the first kind, for the Kaiser window.
double besselI0(double x) {
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 40; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

// Coefficients of the points a quarter, a half and three quarters of a sample after each input
// sample, from inputs -kTaps/2 + 1 .. kTaps/2 around it: a Kaiser-windowed sinc (beta 7, about
// 70 dB of image rejection), each phase scaled to unit gain at DC.
using Phases = std::array<std::array<double, kTaps>, kFactor - 1>;

Phases makePhases() {
    constexpr double beta = 7.0;
    constexpr double half = kTaps / 2.0;
    Phases phases{};
    for (int p = 1; p < kFactor; ++p) {
        const double fraction = static_cast<double>(p) / kFactor;
        double sum = 0.0;
        for (int k = 0; k < kTaps; ++k) {
            const double t = static_cast<double>(k - kTaps / 2 + 1) - fraction;
            const double sinc = std::sin(std::numbers::pi * t) / (std::numbers::pi * t);
            const double r = t / half;
            const double window = r * r < 1.0 ? besselI0(beta * std::sqrt(1.0 - r * r)) : 0.0;
            phases[p - 1][k] = sinc * window;
            sum += phases[p - 1][k];
        }
        for (double& c : phases[p - 1])
            c /= sum;
    }
    return phases;
}

const Phases& phases() {
    static const Phases made = makePhases();
    return made;
}

constexpr size_t kPad = kTaps;

// One channel of interleaved frames with kPad zeros either side, and its largest sample.
std::vector<double> paddedChannel(const std::vector<float>& interleaved, int channel,
                                  double& peak) {
    const size_t frames = interleaved.size() / 2;
    std::vector<double> x(frames + 2 * kPad, 0.0);
    peak = 0.0;
    for (size_t i = 0; i < frames; ++i) {
        x[kPad + i] = interleaved[2 * i + static_cast<size_t>(channel)];
        peak = std::max(peak, std::fabs(x[kPad + i]));
    }
    return x;
}

// The largest magnitude of the points between input sample `n` and the next (`x` padded).
double pointsAfter(const std::vector<double>& x, size_t n, const Phases& phases) {
    const double* window = &x[kPad + n - kTaps / 2 + 1];
    double largest = 0.0;
    for (const auto& phase : phases) {
        double y = 0.0;
        for (int k = 0; k < kTaps; ++k)
            y += phase[static_cast<size_t>(k)] * window[k];
        largest = std::max(largest, std::fabs(y));
    }
    return largest;
}

// Blocks of input whose neighbourhood cannot interpolate above the peak found so far are
// skipped: no point between samples exceeds the largest nearby sample times the sum of the
// coefficients' magnitudes.
double channelPeak(const std::vector<float>& interleaved, int channel, const Phases& phases) {
    constexpr size_t kBlock = 64;
    const size_t frames = interleaved.size() / 2;
    double peak = 0.0;
    const std::vector<double> x = paddedChannel(interleaved, channel, peak);
    double gain = 0.0;
    for (const auto& phase : phases) {
        double sum = 0.0;
        for (double c : phase)
            sum += std::fabs(c);
        gain = std::max(gain, sum);
    }
    const size_t blocks = (frames + kBlock - 1) / kBlock;
    std::vector<double> blockPeak(blocks, 0.0);
    for (size_t i = 0; i < frames; ++i)
        blockPeak[i / kBlock] = std::max(blockPeak[i / kBlock], std::fabs(x[kPad + i]));
    // The taps reach less than a block either side. Loudest neighbourhoods first, so that the
    // peak is found early and the rest are skipped.
    std::vector<std::pair<double, size_t>> order;
    for (size_t b = 0; b < blocks; ++b) {
        double nearby = blockPeak[b];
        if (b > 0) nearby = std::max(nearby, blockPeak[b - 1]);
        if (b + 1 < blocks) nearby = std::max(nearby, blockPeak[b + 1]);
        order.emplace_back(nearby, b);
    }
    std::sort(order.begin(), order.end(), std::greater<>());
    for (const auto& [nearby, b] : order) {
        if (nearby * gain <= peak) break;
        for (size_t n = b * kBlock; n < std::min(frames, (b + 1) * kBlock); ++n)
            peak = std::max(peak, pointsAfter(x, n, phases));
    }
    return peak;
}

// See intersampleRiseDb: one channel's, as a ratio of magnitudes, at least 1; `loud` the
// smallest sample of a loud stretch.
double channelRise(const std::vector<float>& interleaved, int channel, double loud) {
    const size_t frames = interleaved.size() / 2;
    double peak = 0.0;
    const std::vector<double> x = paddedChannel(interleaved, channel, peak);
    double rise = 1.0;
    for (size_t n = 0; n < frames; ++n) {
        const auto reach = x.begin() + long(kPad + n - kTaps / 2 + 1);
        double around = 0.0;
        for (auto it = reach; it != reach + kTaps; ++it)
            around = std::max(around, std::fabs(*it));
        if (around >= loud) rise = std::max(rise, pointsAfter(x, n, phases()) / around);
    }
    return rise;
}

} // namespace

double truePeakDb(const std::vector<float>& interleaved) {
    const double peak =
        std::max(channelPeak(interleaved, 0, phases()), channelPeak(interleaved, 1, phases()));
    return peak > 0.0 ? 20.0 * std::log10(peak) : -INFINITY;
}

double intersampleRiseDb(const std::vector<float>& interleaved) {
    double peak = 0.0;
    for (const float v : interleaved)
        peak = std::max(peak, static_cast<double>(std::fabs(v)));
    if (!(peak > 0.0)) return 0.0;
    const double loud = peak * std::pow(10.0, -kRiseLoudDb / 20.0);
    return 20.0 * std::log10(std::max(channelRise(interleaved, 0, loud),
                                      channelRise(interleaved, 1, loud)));
}

} // namespace zvcheck
