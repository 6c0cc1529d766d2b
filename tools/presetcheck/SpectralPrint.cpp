#include "tools/presetcheck/SpectralPrint.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace zvcheck {
namespace {

constexpr size_t kFftSize = 4096;
constexpr int kBands = 28;

float toDb(double power) {
    return power > 0.0 ? std::max(kFloorDb, static_cast<float>(10.0 * std::log10(power)))
                       : kFloorDb;
}

// In-place iterative radix-2 transform; the size is a power of two.
void fft(std::vector<std::complex<double>>& x) {
    const size_t n = x.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j) std::swap(x[i], x[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> w = std::polar(1.0, -2.0 * std::numbers::pi / len);
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> wk = 1.0;
            for (size_t k = 0; k < len / 2; ++k, wk *= w) {
                const auto u = x[i + k], v = x[i + k + len / 2] * wk;
                x[i + k] = u + v;
                x[i + k + len / 2] = u - v;
            }
        }
    }
}

// Band b spans a third of an octave around 1 kHz x 2^((b - 15) / 3), so band 0 is 31.5 Hz.
int bandOf(double hz) {
    const double position = 3.0 * std::log2(hz / 1000.0) + 15.0;
    const int band = static_cast<int>(std::floor(position + 0.5));
    return band >= 0 && band < kBands ? band : -1;
}

} // namespace

std::vector<float> bandLevels(const std::vector<float>& interleaved, double sampleRate, size_t from,
                              size_t to) {
    to = std::min(to, interleaved.size() / 2);
    std::vector<double> power(kBands, 0.0);
    std::vector<std::complex<double>> frame(kFftSize);
    int frames = 0;
    for (size_t start = from; start + kFftSize <= to; start += kFftSize / 2, ++frames) {
        for (size_t i = 0; i < kFftSize; ++i) {
            const double hann = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / kFftSize);
            const size_t at = 2 * (start + i);
            frame[i] = hann * (interleaved[at] + interleaved[at + 1]);
        }
        fft(frame);
        for (size_t k = 1; k < kFftSize / 2; ++k) {
            const int band = bandOf(k * sampleRate / kFftSize);
            if (band >= 0) power[band] += std::norm(frame[k]);
        }
    }
    std::vector<float> levels(kBands, kFloorDb);
    // Mean-square power (Parseval, one side, Hann window's energy 3N/8): a sine of amplitude 1
    // in the channel sum reads -3 dB in its band.
    const double n = static_cast<double>(kFftSize);
    const double scale = frames ? 16.0 / (3.0 * n * n * frames) : 0.0;
    for (int b = 0; b < kBands; ++b)
        levels[b] = toDb(power[b] * scale);
    return levels;
}

std::vector<float> levelContour(const std::vector<float>& interleaved, double sampleRate,
                                double windowSeconds) {
    const auto window = std::max<size_t>(1, static_cast<size_t>(sampleRate * windowSeconds));
    std::vector<float> contour;
    for (size_t start = 0; start + window <= interleaved.size() / 2; start += window) {
        double sum = 0.0;
        for (size_t i = start; i < start + window; ++i) {
            const double mid = 0.5 * (interleaved[2 * i] + interleaved[2 * i + 1]);
            sum += mid * mid;
        }
        contour.push_back(toDb(sum / static_cast<double>(window)));
    }
    return contour;
}

double printDistance(const std::vector<float>& a, const std::vector<float>& b) {
    const size_t n = std::min(a.size(), b.size());
    if (n == 0) return 0.0;
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i)
        sum += std::pow(static_cast<double>(a[i]) - b[i], 2.0);
    return std::sqrt(sum / static_cast<double>(n));
}

} // namespace zvcheck
