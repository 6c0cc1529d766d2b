#include "tools/presetcheck/Fft.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zvcheck {

void fft(std::vector<std::complex<double>>& x) {
    const size_t n = x.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j) std::swap(x[i], x[j]);
    }
    // The twiddles of the largest stage; a stage of length len takes every (n / len)-th.
    std::vector<std::complex<double>> twiddle(n / 2);
    for (size_t k = 0; k < n / 2; ++k)
        twiddle[k] = std::polar(1.0, -2.0 * std::numbers::pi * static_cast<double>(k) /
                                         static_cast<double>(n));
    for (size_t len = 2; len <= n; len <<= 1) {
        const size_t stride = n / len;
        for (size_t i = 0; i < n; i += len)
            for (size_t k = 0; k < len / 2; ++k) {
                const auto u = x[i + k], v = x[i + k + len / 2] * twiddle[k * stride];
                x[i + k] = u + v;
                x[i + k + len / 2] = u - v;
            }
    }
}

std::vector<double> powerSpectrum(const std::vector<float>& interleaved, size_t from, size_t to,
                                  size_t size) {
    to = std::min(to, interleaved.size() / 2);
    if (size == 0 || to < from + size) return {};
    std::vector<double> window(size);
    for (size_t i = 0; i < size; ++i)
        window[i] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                         static_cast<double>(size));
    std::vector<double> power(size / 2 + 1, 0.0);
    std::vector<std::complex<double>> frame(size);
    int frames = 0;
    for (size_t start = from; start + size <= to; start += size / 2, ++frames) {
        for (size_t i = 0; i < size; ++i) {
            const size_t at = 2 * (start + i);
            frame[i] = window[i] * (static_cast<double>(interleaved[at]) + interleaved[at + 1]);
        }
        fft(frame);
        for (size_t k = 0; k < power.size(); ++k)
            power[k] += std::norm(frame[k]);
    }
    // One side, the Hann window's energy 3N/8: a sine of amplitude a sums to a^2 / 2 over its
    // lobe (Parseval).
    const double n = static_cast<double>(size);
    const double scale = 16.0 / (3.0 * n * n * frames);
    for (double& p : power)
        p *= scale;
    return power;
}

} // namespace zvcheck
