#include "tools/presetcheck/Envelope.h"

#include <algorithm>
#include <cmath>

namespace zvcheck {
namespace {

constexpr double kAttackDb = 3.0;
constexpr double kReturnSeconds = 0.5; // a gate or tremolo comes back within this
constexpr double kSilentDb = -90.0;
constexpr double kAudibleSwingDb = 3.0; // a swing whose rate is read

// The level in dB of each window of `window` frames of both channels' power over frames
// [from, to).
std::vector<double> windowLevels(const std::vector<float>& x, size_t window, size_t from,
                                 size_t to) {
    const size_t end = std::min(x.size() / 2, to);
    std::vector<double> levels;
    for (size_t start = from; start + window <= end; start += window) {
        double sum = 0.0;
        for (size_t i = start; i < start + window; ++i)
            sum += 0.5 * (double(x[2 * i]) * x[2 * i] + double(x[2 * i + 1]) * x[2 * i + 1]);
        levels.push_back(sum > 0.0 ? 10.0 * std::log10(sum / double(window)) : -300.0);
    }
    return levels;
}

// Windows of at least kEnvelopeWindow; for a note, a whole number of its periods, so that a low
// note's waveform does not ripple through its level.
size_t windowFrames(double rate, double noteHz) {
    const double period = noteHz > 0.0 ? rate / noteHz : 1.0;
    const double periods = std::ceil(kEnvelopeWindow * rate / period);
    return std::max<size_t>(1, static_cast<size_t>(std::lround(periods * period)));
}

size_t returnSpan(double window) {
    return static_cast<size_t>(kReturnSeconds / window + 0.5);
}

} // namespace

HeldShape heldShape(const std::vector<float>& interleaved, double sampleRate, double noteHz) {
    HeldShape shape;
    const size_t frames = windowFrames(sampleRate, noteHz);
    const double window = shape.windowSeconds = double(frames) / sampleRate;
    const std::vector<double> level =
        windowLevels(interleaved, frames, 0, static_cast<size_t>(kHoldSeconds * sampleRate));
    if (level.empty()) return shape;
    const double peak = *std::max_element(level.begin(), level.end());
    if (peak < kSilentDb) return shape;
    shape.peakDb = peak;
    for (double l : level)
        shape.contourDb.push_back(static_cast<float>(l - peak));
    const auto at = [&](size_t i) { return (double(i) + 0.5) * window; };
    const size_t span = returnSpan(window);

    for (size_t i = 0; i < level.size(); ++i)
        if (level[i] >= peak - kAttackDb) {
            shape.attackSeconds = at(i);
            break;
        }
    for (size_t k = 0; k < shape.levelDb.size(); ++k) {
        const auto begin = static_cast<size_t>((k + 1.0) / window + 0.5);
        if (begin < level.size())
            shape.levelDb[k] = *std::max_element(level.begin() + long(begin), level.end()) - peak;
    }
    shape.fallSeconds = secondsToStayUnder(shape, kFallDb);

    // Dips: how far each window after the first half second lies under the loudest window both
    // within a quarter second before it and within a quarter second after it, which a gate or a
    // tremolo comes back to and a decay never does. The swing is the dip most of the time (the
    // third quartile: a gate is open half of it), its rate how often the level comes back up
    // through half the swing.
    const size_t reach = span / 2;
    std::vector<double> dips;
    for (size_t i = span; i < level.size(); ++i) {
        const auto here = level.begin() + long(i);
        const double before = *std::max_element(here - long(reach), here + 1);
        const double after =
            *std::max_element(here, level.begin() + long(std::min(level.size(), i + reach + 1)));
        dips.push_back(std::min(before, after) - *here);
    }
    if (dips.empty()) return shape;
    std::vector<double> sorted = dips;
    const auto quartile = sorted.begin() + long(3 * sorted.size() / 4);
    std::nth_element(sorted.begin(), quartile, sorted.end());
    shape.swingDb = *quartile;
    if (shape.swingDb >= kAudibleSwingDb) {
        int returns = 0;
        for (size_t i = 1; i < dips.size(); ++i)
            returns += dips[i - 1] >= 0.5 * shape.swingDb && dips[i] < 0.5 * shape.swingDb;
        shape.rateHz = returns / (double(dips.size()) * window);
    }
    return shape;
}

// A fall for good: under the peak by `db` from some window to the end, for the last half second
// at least (a gate's closed phase is shorter).
double secondsToStayUnder(const HeldShape& shape, double db) {
    const std::vector<float>& level = shape.contourDb;
    size_t last = level.size();
    while (last > 0 && level[last - 1] < -db)
        --last;
    return last + returnSpan(shape.windowSeconds) <= level.size()
               ? double(last) * shape.windowSeconds
               : NAN;
}

double peakWindowDb(const std::vector<float>& interleaved, double sampleRate, size_t from,
                    size_t to) {
    const std::vector<double> level =
        windowLevels(interleaved, windowFrames(sampleRate, 0.0), from, to);
    const double peak = level.empty() ? -INFINITY : *std::max_element(level.begin(), level.end());
    return peak < kSilentDb ? -INFINITY : peak;
}

} // namespace zvcheck
