#pragma once

#include <cstddef>
#include <vector>

namespace zvcheck {

// How long interleaved stereo frames keep sounding after `fromSeconds`: the seconds from there
// to the end of the last sample at or above `thresholdDb` dBFS in either channel; 0 when none
// reaches it. A sound still above it at the end of the frames reads the whole stretch.
[[nodiscard]] double ringSeconds(const std::vector<float>& interleaved, double sampleRate,
                                 double fromSeconds, double thresholdDb);

// The constant offset over frames [from, to) when the stretch is silent apart from it: the
// larger magnitude of the two channels' means in dBFS, when no sample strays `quietDb` or more
// from its channel's mean. NaN when something still sounds there (what rings is not an
// offset); -infinity when both means are exactly 0 or the stretch is empty.
[[nodiscard]] double offsetInSilenceDb(const std::vector<float>& interleaved, size_t from,
                                       size_t to, double quietDb);

} // namespace zvcheck
