#pragma once

// Measurements shared by the DSP library suites.

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <functional>
#include <numbers>
#include <random>
#include <utility>
#include <vector>

namespace probe {

// A float that has left the normal range but is not exactly zero.
inline bool isSubnormal(float x) {
    return std::fpclassify(x) == FP_SUBNORMAL;
}

// Complex amplitude of `frequency` in `signal` over a whole number of periods (one DFT bin).
inline std::complex<double> binAmplitude(const std::vector<float>& signal, double frequency,
                                         double sampleRate) {
    std::complex<double> sum{};
    const double w = 2.0 * std::numbers::pi * frequency / sampleRate;
    for (std::size_t n = 0; n < signal.size(); ++n)
        sum += static_cast<double>(signal[n]) * std::polar(1.0, -w * static_cast<double>(n));
    return sum * (2.0 / static_cast<double>(signal.size()));
}

// Steady-state gain of a per-sample processor at an integer frequency: a sine of `amplitude`
// settles for `settleSeconds`, then one second (a whole number of periods) is measured.
inline double sineGain(const std::function<float(float)>& process, double frequency,
                       double sampleRate, double amplitude = 0.5, double settleSeconds = 0.5) {
    const double w = 2.0 * std::numbers::pi * frequency / sampleRate;
    const auto settle = static_cast<std::size_t>(settleSeconds * sampleRate);
    const auto length = static_cast<std::size_t>(sampleRate);
    std::vector<float> out(length);
    for (std::size_t n = 0; n < settle + length; ++n) {
        const float y =
            process(static_cast<float>(amplitude * std::sin(w * static_cast<double>(n))));
        if (n >= settle) out[n - settle] = y;
    }
    return std::abs(binAmplitude(out, frequency, sampleRate)) / amplitude;
}

struct Stereo {
    std::vector<float> left, right;
};

// Runs a stereo processor over the signal in place, in the effect chain's 16-frame sub-blocks.
template <class Processor>
Stereo renderStereo(Processor& processor, std::vector<float> left, std::vector<float> right) {
    const int frames = static_cast<int>(left.size());
    for (int i = 0; i < frames; i += 16) {
        const int n = std::min(16, frames - i);
        processor.processStereo(&left[i], &right[i], &left[i], &right[i], n);
    }
    return {std::move(left), std::move(right)};
}

inline double toDb(double gain) {
    return 20.0 * std::log10(gain);
}

// Reproducible white noise in -amplitude..amplitude.
inline std::vector<float> noise(std::size_t frames, float amplitude = 1.0f, unsigned seed = 1) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-amplitude, amplitude);
    std::vector<float> out(frames);
    for (float& x : out)
        x = dist(rng);
    return out;
}

} // namespace probe
