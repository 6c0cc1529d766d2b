#pragma once

// Measurements of the effect processor suites, beside the shared ones in signal_probe.h.

#include "signal_probe.h"

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <vector>

namespace effect_test {

inline std::vector<float> sine(double hz, double rate, int frames, double amplitude = 0.5) {
    std::vector<float> out(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        out[i] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * hz * i / rate));
    return out;
}

// Complex amplitude of the component at hz (Hann-windowed correlation): its magnitude is the
// sine's peak amplitude and its argument the phase relative to a cosine starting at `first`.
inline std::complex<double> component(const std::vector<float>& x, double hz, double rate,
                                      size_t first = 0) {
    std::complex<double> sum = 0.0;
    double windowSum = 0.0;
    const size_t n = x.size() - first;
    for (size_t i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (i + 0.5) / n);
        const double ph = 2.0 * std::numbers::pi * hz * static_cast<double>(i + first) / rate;
        sum += w * x[first + i] * std::complex<double>(std::cos(ph), -std::sin(ph));
        windowSum += w;
    }
    return 2.0 * sum / windowSum;
}

inline double level(const std::vector<float>& x, double hz, double rate, size_t first = 0) {
    return std::abs(component(x, hz, rate, first));
}

// Frequency of the strongest component between lo and hi: a scan in steps of step Hz, refined
// to a tenth of the step around the best bin.
inline double peakFrequency(const std::vector<float>& x, double rate, double lo, double hi,
                            double step, size_t first = 0) {
    const auto scan = [&](double from, double to, double by) {
        double best = from;
        double bestLevel = -1.0;
        for (double f = from; f <= to; f += by) {
            const double l = level(x, f, rate, first);
            if (l > bestLevel) {
                bestLevel = l;
                best = f;
            }
        }
        return best;
    };
    const double coarse = scan(lo, hi, step);
    return scan(coarse - step, coarse + step, step / 10.0);
}

// Magnitude of the transfer function at hz from an impulse response.
inline double responseAt(const std::vector<float>& h, double hz, double rate) {
    std::complex<double> sum = 0.0;
    for (size_t n = 0; n < h.size(); ++n) {
        const double ph = -2.0 * std::numbers::pi * hz * static_cast<double>(n) / rate;
        sum += static_cast<double>(h[n]) * std::complex<double>(std::cos(ph), std::sin(ph));
    }
    return std::abs(sum);
}

inline size_t indexOfPeak(const std::vector<float>& x, size_t from = 0, size_t to = SIZE_MAX) {
    size_t best = from;
    for (size_t i = from; i < std::min(to, x.size()); ++i)
        if (std::fabs(x[i]) > std::fabs(x[best])) best = i;
    return best;
}

// A finite value that is zero or normal (no NaN, infinity or subnormal).
inline bool isClean(float v) {
    return std::isfinite(v) && !probe::isSubnormal(v);
}

inline bool allClean(const std::vector<float>& x, size_t first = 0) {
    for (size_t i = first; i < x.size(); ++i)
        if (!isClean(x[i])) return false;
    return true;
}

// FNV-1a over the bits of both channels, frame by frame (left then right): equal only for
// bit-identical output.
inline std::uint64_t stereoDigest(const std::vector<float>& left, const std::vector<float>& right) {
    std::uint64_t digest = 1469598103934665603ull;
    for (size_t i = 0; i < left.size(); ++i)
        for (const float x : {left[i], right[i]}) {
            std::uint32_t bits;
            std::memcpy(&bits, &x, sizeof bits);
            digest = (digest ^ bits) * 1099511628211ull;
        }
    return digest;
}

inline bool allFinite(const std::vector<float>& x) {
    for (float v : x)
        if (!std::isfinite(v)) return false;
    return true;
}

} // namespace effect_test
