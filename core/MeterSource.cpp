#include "core/MeterSource.h"

#include <algorithm>
#include <cmath>

namespace zorvalinth {
namespace {

constexpr double kPeakDecaySeconds = 0.35;
constexpr auto relaxed = std::memory_order_relaxed;

float blockPeak(const float* samples, uint32_t frames) noexcept {
    float peak = 0.0f;
    for (uint32_t i = 0; i < frames; ++i)
        peak = std::max(peak, std::fabs(samples[i]));
    return peak;
}

} // namespace

void MeterSource::reset() noexcept {
    sequencerStep.store(0, relaxed);
    for (auto& p : peaks)
        p.store(0.0f, relaxed);
    for (auto& b : compressorBands)
        b.store(0.0f, relaxed);
    for (auto& p : phaserPositions)
        p.store(0.0f, relaxed);
}

void MeterSource::update(const float* left, const float* right, uint32_t frames) noexcept {
    const auto decay = static_cast<float>(
        std::exp(-double(frames) / (sampleRate.load(relaxed) * kPeakDecaySeconds)));
    const float* channels[2] = {left, right};
    for (int c = 0; c < 2; ++c) {
        const float held = peaks[c].load(relaxed) * decay;
        peaks[c].store(std::max(held, blockPeak(channels[c], frames)), relaxed);
    }
}

} // namespace zorvalinth
