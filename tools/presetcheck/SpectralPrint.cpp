/*
 * Reduces interleaved stereo renders to dB prints for comparing them: third-octave band levels and
 * a spectral centre from the power spectrum of a stretch of frames, an RMS contour over fixed
 * windows, and the RMS distance between two prints. Levels pass through toDb, so none falls under
 * kFloorDb.
 */
#include "tools/presetcheck/SpectralPrint.h"

#include "tools/presetcheck/Fft.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zvcheck {
namespace {

constexpr size_t kFftSize = 4096;
constexpr int kBands = 28;

float toDb(double power) {
    return power > 0.0 ? std::max(kFloorDb, static_cast<float>(10.0 * std::log10(power)))
                       : kFloorDb;
}

// Band b spans a third of an octave around 1 kHz x 2^((b - 15) / 3), so band 0 is 31.5 Hz.
int bandOf(double hz) {
    // Rounds to the nearest band centre: 1000 Hz gives 15, 31.5 Hz gives about 0.03 and so band 0,
    // 16 kHz gives 27; anything rounding outside 0..27 is -1 and is dropped.
    const double position = 3.0 * std::log2(hz / 1000.0) + 15.0;
    const int band = static_cast<int>(std::floor(position + 0.5));
    return band >= 0 && band < kBands ? band : -1;
}

} // namespace

std::vector<float> bandLevels(const std::vector<float>& interleaved, double sampleRate, size_t from,
                              size_t to) {
    const std::vector<double> spectrum = powerSpectrum(interleaved, from, to, kFftSize);
    std::vector<double> power(kBands, 0.0);
    // Bin 0 (DC) is skipped; bin k sits at k x sampleRate / 4096, so at 48 kHz bin 1 is about 11.7
    // Hz and falls in no band.
    for (size_t k = 1; k < spectrum.size() && k < kFftSize / 2; ++k) {
        const int band = bandOf(static_cast<double>(k) * sampleRate / kFftSize);
        if (band >= 0) power[band] += spectrum[k];
    }
    // Mean-square power: a sine of amplitude 1 in the channel sum reads -3 dB in its band.
    std::vector<float> levels(kBands, kFloorDb);
    for (int b = 0; b < kBands; ++b)
        levels[b] = toDb(power[b]);
    return levels;
}

std::vector<float> levelContour(const std::vector<float>& interleaved, double sampleRate,
                                double windowSeconds) {
    // At least one frame per window; a trailing part window shorter than it is left out of the
    // contour.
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

double spectralCentreHz(const std::vector<float>& interleaved, double sampleRate, size_t from,
                        size_t to) {
    const std::vector<double> spectrum = powerSpectrum(interleaved, from, to, kFftSize);
    double sum = 0.0, weighted = 0.0;
    for (size_t k = 1; k < spectrum.size(); ++k) {
        const double hz = static_cast<double>(k) * sampleRate / kFftSize;
        // Bins outside 20 Hz to 20 kHz add nothing, so DC and rumble cannot pull the centre down.
        if (hz < 20.0 || hz > 20000.0) continue;
        sum += spectrum[k];
        weighted += spectrum[k] * hz;
    }
    // Near-zero total power means silence, which has no centre.
    return sum > 1e-12 ? weighted / sum : NAN;
}

double printDistance(const std::vector<float>& a, const std::vector<float>& b) {
    const size_t n = std::min(a.size(), b.size());
    // Only the first n values of each print count; two empty prints compare as 0 dB apart.
    if (n == 0) return 0.0;
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i)
        sum += std::pow(static_cast<double>(a[i]) - b[i], 2.0);
    return std::sqrt(sum / static_cast<double>(n));
}

} // namespace zvcheck
