#pragma once

#include <vector>

namespace zvcheck {

// True peak of interleaved stereo frames in dBTP, as broadcast meters measure it: each channel
// is interpolated at four times the rate (a windowed-sinc interpolator, flat to 0.45 of the
// rate) and the largest magnitude of the samples and the points between them is taken.
// -infinity for silence.
[[nodiscard]] double truePeakDb(const std::vector<float>& interleaved);

} // namespace zvcheck
