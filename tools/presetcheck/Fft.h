#pragma once

#include <complex>
#include <cstddef>
#include <vector>

namespace zvcheck {

// In-place iterative radix-2 transform; the size is a power of two.
void fft(std::vector<std::complex<double>>& x);

// Power spectrum of the channel sum of interleaved stereo frames [from, to): the mean of
// Hann-windowed `size`-point spectra taken every size / 2 frames, bins 0 .. size / 2, scaled so
// that a sine of amplitude a in the channel sum reads a^2 / 2 summed over its main lobe. Empty
// when the stretch is shorter than one transform.
[[nodiscard]] std::vector<double> powerSpectrum(const std::vector<float>& interleaved, size_t from,
                                                size_t to, size_t size);
// The same from each channel, their powers added (a sine of amplitude a in one channel reads
// a^2 / 2): what two ears take, where a wide effect's channels would cancel in their sum.
[[nodiscard]] std::vector<double> channelsPowerSpectrum(const std::vector<float>& interleaved,
                                                        size_t from, size_t to, size_t size);
// The same spectra as powerSpectrum, each bin the largest it reaches in any one of them: a line
// that sounds in bursts reads at its level while it sounds.
[[nodiscard]] std::vector<double> peakPowerSpectrum(const std::vector<float>& interleaved,
                                                    size_t from, size_t to, size_t size);

} // namespace zvcheck
