#pragma once

#include <cstddef>
#include <vector>

namespace zvcheck {

// Integrated loudness of interleaved stereo frames in LUFS, measured as broadcast meters do:
// K-weighting (a high-frequency shelf and a low-cut), mean square per channel over 400 ms blocks
// that overlap by 75 %, an absolute gate at -70 LUFS and a relative gate 10 LU below the loudness
// of the blocks that passed it. -infinity when no block passes (silence, or shorter than a block).
[[nodiscard]] double integratedLoudness(const std::vector<float>& interleaved, double sampleRate);

// The K-weighted level of frames [from, to) on the same scale, without gates: the mean square
// over the whole stretch, for comparing parts of one render (the filters settle on the half
// second before it). -infinity for silence.
[[nodiscard]] double weightedLevel(const std::vector<float>& interleaved, double sampleRate,
                                   size_t from, size_t to);

} // namespace zvcheck
