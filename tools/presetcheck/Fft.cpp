#include "tools/presetcheck/Fft.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

namespace zvcheck {
namespace {

// What every transform of one size shares: the twiddles of its largest stage (a stage of length
// len takes every (n / len)-th) and the Hann window. A check runs thousands of transforms of two
// sizes, so each thread keeps them.
struct Tables {
    std::vector<std::complex<double>> twiddle;
    std::vector<double> window;
};

const Tables& tablesFor(size_t n) {
    thread_local std::map<size_t, Tables> kept;
    Tables& t = kept[n];
    if (t.window.size() == n) return t;
    t.twiddle.resize(n / 2);
    for (size_t k = 0; k < n / 2; ++k)
        t.twiddle[k] = std::polar(1.0, -2.0 * std::numbers::pi * static_cast<double>(k) /
                                           static_cast<double>(n));
    t.window.resize(n);
    for (size_t i = 0; i < n; ++i)
        t.window[i] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                           static_cast<double>(n));
    return t;
}

} // namespace

void fft(std::vector<std::complex<double>>& x) {
    const size_t n = x.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j) std::swap(x[i], x[j]);
    }
    if (n < 2) return;
    const std::complex<double>* twiddle = tablesFor(n).twiddle.data();
    // Spelled out on the parts: the library's product takes a slow path for a NaN the input
    // never holds, and the sums are the same.
    auto* v = reinterpret_cast<double(*)[2]>(x.data());
    for (size_t len = 2; len <= n; len <<= 1) {
        const size_t half = len / 2, stride = n / len;
        for (size_t i = 0; i < n; i += len)
            for (size_t k = 0; k < half; ++k) {
                double* a = v[i + k];
                double* b = v[i + k + half];
                const double wr = twiddle[k * stride].real(), wi = twiddle[k * stride].imag();
                const double tr = b[0] * wr - b[1] * wi, ti = b[0] * wi + b[1] * wr;
                const double ur = a[0], ui = a[1];
                a[0] = ur + tr;
                a[1] = ui + ti;
                b[0] = ur - tr;
                b[1] = ui - ti;
            }
    }
}

namespace {

// Hann-windowed `size`-point spectra over [from, to), taken every size / 2 frames, each bin's
// power handed to `take` (bin, power) frame by frame; the number of frames. The power is the
// channel sum's or, with `bothChannels`, the sum of each channel's: one transform of left + i
// right holds both, left's and right's powers at bin k adding to the mean of its powers at k and
// at size - k.
template <typename Take>
int eachSpectrum(const std::vector<float>& interleaved, size_t from, size_t to, size_t size,
                 Take take, bool bothChannels = false) {
    to = std::min(to, interleaved.size() / 2);
    if (size == 0 || to < from + size) return 0;
    const std::vector<double>& window = tablesFor(size).window;
    std::vector<std::complex<double>> frame(size);
    int frames = 0;
    for (size_t start = from; start + size <= to; start += size / 2, ++frames) {
        for (size_t i = 0; i < size; ++i) {
            const size_t at = 2 * (start + i);
            const double left = interleaved[at], right = interleaved[at + 1];
            frame[i] = bothChannels ? window[i] * std::complex<double>(left, right)
                                    : std::complex<double>(window[i] * (left + right));
        }
        fft(frame);
        for (size_t k = 0; k <= size / 2; ++k)
            take(k, bothChannels ? 0.5 * (std::norm(frame[k]) + std::norm(frame[(size - k) % size]))
                                 : std::norm(frame[k]));
    }
    return frames;
}

// One side, the Hann window's energy 3N/8: a sine of amplitude a sums to a^2 / 2 over its lobe
// (Parseval).
double powerScale(size_t size) {
    const double n = static_cast<double>(size);
    return 16.0 / (3.0 * n * n);
}

} // namespace

std::vector<double> powerSpectrum(const std::vector<float>& interleaved, size_t from, size_t to,
                                  size_t size) {
    std::vector<double> power(size / 2 + 1, 0.0);
    const int frames =
        eachSpectrum(interleaved, from, to, size, [&](size_t k, double p) { power[k] += p; });
    if (frames == 0) return {};
    for (double& p : power)
        p *= powerScale(size) / frames;
    return power;
}

std::vector<double> channelsPowerSpectrum(const std::vector<float>& interleaved, size_t from,
                                          size_t to, size_t size) {
    std::vector<double> power(size / 2 + 1, 0.0);
    const int frames = eachSpectrum(
        interleaved, from, to, size, [&](size_t k, double p) { power[k] += p; }, true);
    if (frames == 0) return {};
    for (double& p : power)
        p *= powerScale(size) / frames;
    return power;
}

std::vector<double> peakPowerSpectrum(const std::vector<float>& interleaved, size_t from, size_t to,
                                      size_t size) {
    std::vector<double> power(size / 2 + 1, 0.0);
    if (eachSpectrum(interleaved, from, to, size,
                     [&](size_t k, double p) { power[k] = std::max(power[k], p); }) == 0)
        return {};
    for (double& p : power)
        p *= powerScale(size);
    return power;
}

} // namespace zvcheck
