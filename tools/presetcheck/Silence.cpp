/*
 * Measures what remains of interleaved stereo audio once its notes stop: how long it keeps ringing
 * above a level, and whether a quiet stretch holds nothing but a constant offset. Frame i is the
 * sample pair at 2i and 2i+1.
 */
#include "tools/presetcheck/Silence.h"

#include <algorithm>
#include <cmath>

namespace zvcheck {

double ringSeconds(const std::vector<float>& interleaved, double sampleRate, double fromSeconds,
                   double thresholdDb) {
    const size_t frames = interleaved.size() / 2;
    const auto from =
        std::min(frames, static_cast<size_t>(std::max(0.0, fromSeconds) * sampleRate));
    const double threshold = std::pow(10.0, thresholdDb / 20.0);
    // Scans backward so the first loud frame met ends the ring; i runs one past frame i-1. At 48
    // kHz from 1 s, a last loud frame 95999 reads (96000-48000)/48000 = 1 s.
    for (size_t i = frames; i > from; --i) {
        const size_t at = 2 * (i - 1);
        // Written as a negated comparison so a NaN sample counts as still sounding.
        if (!(std::fabs(interleaved[at]) < threshold && std::fabs(interleaved[at + 1]) < threshold))
            return static_cast<double>(i - from) / sampleRate;
    }
    return 0.0;
}

double offsetInSilenceDb(const std::vector<float>& interleaved, size_t from, size_t to,
                         double quietDb) {
    to = std::min(to, interleaved.size() / 2);
    if (to <= from) return -INFINITY;
    double mean[2] = {0.0, 0.0};
    for (size_t i = from; i < to; ++i)
        for (size_t ch = 0; ch < 2; ++ch)
            mean[ch] += interleaved[2 * i + ch];
    for (double& m : mean)
        m /= static_cast<double>(to - from);
    const double quiet = std::pow(10.0, quietDb / 20.0);
    // Judged against each channel's own mean, so a steady offset alone passes while any ringing
    // returns NaN.
    for (size_t i = from; i < to; ++i)
        for (size_t ch = 0; ch < 2; ++ch)
            if (!(std::fabs(interleaved[2 * i + ch] - mean[ch]) < quiet)) return NAN;
    const double offset = std::max(std::fabs(mean[0]), std::fabs(mean[1]));
    return offset > 0.0 ? 20.0 * std::log10(offset) : -INFINITY;
}

} // namespace zvcheck
