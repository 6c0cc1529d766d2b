#pragma once

#include <cstddef>
#include <vector>

namespace zvcheck {

// Levels in dB of interleaved stereo audio, for comparing two renders of the same phrase. Every
// level is floored at kFloorDb, so silence compares equal to silence.
inline constexpr float kFloorDb = -90.0f;

// Mean-square power of the channel sum in the 28 third-octave bands from 31.5 Hz to 16 kHz over
// frames [from, to), averaged over Hann-windowed 4096-point spectra taken every 2048 frames.
[[nodiscard]] std::vector<float> bandLevels(const std::vector<float>& interleaved,
                                            double sampleRate, size_t from, size_t to);
// RMS level of the channel sum over consecutive windows of `windowSeconds`.
[[nodiscard]] std::vector<float> levelContour(const std::vector<float>& interleaved,
                                              double sampleRate, double windowSeconds);
// The power-weighted mean frequency of the channel sum over frames [from, to), 20 Hz to 20 kHz:
// the spectral centre, which a listener hears as brightness. NaN for silence.
[[nodiscard]] double spectralCentreHz(const std::vector<float>& interleaved, double sampleRate,
                                      size_t from, size_t to);
// Root-mean-square difference of two prints of equal length, in dB.
[[nodiscard]] double printDistance(const std::vector<float>& a, const std::vector<float>& b);

} // namespace zvcheck
