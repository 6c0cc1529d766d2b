/*
 * Measures the K-weighted loudness of interleaved stereo float frames. Each channel runs through
 * its own shelf-then-low-cut pair, and the squared outputs of both channels are added together.
 * integratedLoudness groups these squares into 100 ms steps and four-step blocks, then applies two
 * gates. weightedLevel takes the plain mean over one stretch, first running the filters over some
 * earlier frames so they settle.
 */
#include "tools/presetcheck/Loudness.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zvcheck {
namespace {

// One direct-form-I biquad with a0 normalised to 1, run in double precision.
struct Biquad {
    double b0, b1, b2, a1, a2;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    double process(double x) {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// The two K-weighting stages for any rate, from their analog prototypes: a +4 dB shelf above
// about 1.7 kHz that models the head, then a second-order high-pass at about 38 Hz. At 48 kHz
// they give the published coefficients.
Biquad headShelf(double rate) {
    constexpr double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
    const double k = std::tan(std::numbers::pi * f0 / rate);
    const double vh = std::pow(10.0, gainDb / 20.0);
    const double vb = std::pow(vh, 0.4996667741545416);
    const double a0 = 1.0 + k / q + k * k;
    return {(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
            2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
}

Biquad lowCut(double rate) {
    constexpr double f0 = 38.13547087602444, q = 0.5003270373238773;
    const double k = std::tan(std::numbers::pi * f0 / rate);
    const double a0 = 1.0 + k / q + k * k;
    return {1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
}

// A mean square of 1 reads -0.691 LUFS.
double toLufs(double meanSquare) {
    return -0.691 + 10.0 * std::log10(meanSquare);
}

} // namespace

double integratedLoudness(const std::vector<float>& interleaved, double sampleRate) {
    const size_t frames = interleaved.size() / 2;
    // At 48 kHz a step is 4800 frames, and fewer than four steps cannot fill one 400 ms block.
    const auto step = static_cast<size_t>(std::lround(sampleRate * 0.1));
    if (step == 0 || frames < 4 * step) return -INFINITY;

    // Sum of both channels' weighted squares per 100 ms step; a block is four steps.
    std::vector<double> stepEnergy(frames / step, 0.0);
    // Fresh filters per channel keep one channel's filter state out of the other, while both
    // channels' energy lands in the same steps.
    for (int ch = 0; ch < 2; ++ch) {
        Biquad shelf = headShelf(sampleRate), cut = lowCut(sampleRate);
        // Frames after the last whole step are left out.
        for (size_t i = 0; i < stepEnergy.size() * step; ++i) {
            const double z = cut.process(shelf.process(interleaved[2 * i + ch]));
            stepEnergy[i / step] += z * z;
        }
    }
    std::vector<double> blocks;
    // A block starts at every step, so neighbouring blocks share three of their four steps.
    for (size_t s = 0; s + 4 <= stepEnergy.size(); ++s)
        blocks.push_back(
            (stepEnergy[s] + stepEnergy[s + 1] + stepEnergy[s + 2] + stepEnergy[s + 3]) /
            static_cast<double>(4 * step));

    // Blocks of zero energy are skipped before the log is taken, and the result is 0 when no block
    // passes.
    const auto gatedMean = [&blocks](double gateLufs) {
        double sum = 0.0;
        int count = 0;
        for (double b : blocks)
            if (b > 0.0 && toLufs(b) > gateLufs) {
                sum += b;
                ++count;
            }
        return count ? sum / count : 0.0;
    };
    const double absoluteGated = gatedMean(-70.0);
    if (absoluteGated <= 0.0) return -INFINITY;
    // If the blocks that pass the first gate average -20 LUFS, blocks at or under -30 LUFS drop
    // out here.
    const double relativeGated = gatedMean(toLufs(absoluteGated) - 10.0);
    return relativeGated > 0.0 ? toLufs(relativeGated) : -INFINITY;
}

double weightedLevel(const std::vector<float>& interleaved, double sampleRate, size_t from,
                     size_t to) {
    to = std::min(to, interleaved.size() / 2);
    if (to <= from) return -INFINITY;
    // Up to half a second of pre-roll, and less when `from` lies nearer the start; the filters run
    // over it but its energy is not counted.
    const size_t settle = std::min(from, static_cast<size_t>(sampleRate * 0.5));
    double energy = 0.0;
    for (int ch = 0; ch < 2; ++ch) {
        Biquad shelf = headShelf(sampleRate), cut = lowCut(sampleRate);
        for (size_t i = from - settle; i < to; ++i) {
            const double z = cut.process(shelf.process(interleaved[2 * i + ch]));
            if (i >= from) energy += z * z;
        }
    }
    // Dividing by frames, not frames times channels, makes the result the sum of both channels'
    // mean squares.
    const double meanSquare = energy / static_cast<double>(to - from);
    return meanSquare > 0.0 ? toLufs(meanSquare) : -INFINITY;
}

} // namespace zvcheck
