#pragma once

#include <vector>

namespace zvcheck {

// True peak of interleaved stereo frames in dBTP, as broadcast meters measure it: each channel
// is interpolated at four times the rate (a windowed-sinc interpolator, flat to 0.45 of the
// rate) and the largest magnitude of the samples and the points between them is taken.
// -infinity for silence.
[[nodiscard]] double truePeakDb(const std::vector<float>& interleaved);

// How far the peaks between samples rise over the samples around them in the loud stretches of
// interleaved stereo frames: of the points interpolated as truePeakDb interpolates them, where
// the largest sample within the interpolator's reach lies within kRiseLoudDb of the largest of
// all, the most one passes that sample, in dB (0 where none does, and for silence). The output
// limiter holds samples, not the points between them: played into it, a sound's true peak passes
// the limiter's ceiling by this much.
inline constexpr double kRiseLoudDb = 6.0;
[[nodiscard]] double intersampleRiseDb(const std::vector<float>& interleaved);

} // namespace zvcheck
