#include "engine/Effect.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace zorvalinth::dsp {

namespace {
// Below this the faded-out wet signal is inaudible (-80 dB) and the effect can stop.
constexpr float kSettledGain = 0.0001f;

// Above kQuiet, or a NaN.
bool loud(float x) noexcept {
    return (std::bit_cast<std::uint32_t>(x) & 0x7fffffffu) >
           std::bit_cast<std::uint32_t>(Effect::kQuiet);
}

} // namespace

void Effect::run(float* left, float* right, int frames) noexcept {
    if (settled) return;
    std::copy(left, left + frames, dryLeft.begin());
    std::copy(right, right + frames, dryRight.begin());
    process(left, right, frames);
    int last = frames - 1; // the last loud frame, in or out
    while (last >= 0 && !loud(dryLeft[last]) && !loud(dryRight[last]) && !loud(left[last]) &&
           !loud(right[last]))
        --last;
    quietFrames = last < 0 ? std::min(quietFrames, holdFrames) + frames : frames - 1 - last;

    const float target = bypassed ? 0.0f : 1.0f;
    if (fadesStill(target)) {
        // Fades at rest: every frame takes the same gain, so the loop needs no recursion.
        const float g = bypassGain * mix;
        for (int i = 0; i < frames; ++i) {
            left[i] = dryLeft[i] + (left[i] - dryLeft[i]) * g;
            right[i] = dryRight[i] + (right[i] - dryRight[i]) * g;
        }
        return;
    }
    for (int i = 0; i < frames; ++i) {
        bypassGain += (target - bypassGain) * bypassCoef;
        mix += (mixTarget - mix) * mixCoef;
        if (bypassed && bypassGain < kSettledGain) {
            // Faded out: dry from this sample on, wherever the caller's buffers end.
            std::copy(dryLeft.begin() + i, dryLeft.begin() + frames, left + i);
            std::copy(dryRight.begin() + i, dryRight.begin() + frames, right + i);
            settled = true;
            reset();
            markRungOut();
            return;
        }
        const float g = bypassGain * mix;
        left[i] = dryLeft[i] + (left[i] - dryLeft[i]) * g;
        right[i] = dryRight[i] + (right[i] - dryRight[i]) * g;
    }
}

bool Effect::fadesStill(float target) const noexcept {
    const float gain = bypassGain + (target - bypassGain) * bypassCoef;
    const float wet = mix + (mixTarget - mix) * mixCoef;
    return std::bit_cast<std::uint32_t>(gain) == std::bit_cast<std::uint32_t>(bypassGain) &&
           std::bit_cast<std::uint32_t>(wet) == std::bit_cast<std::uint32_t>(mix) &&
           !(bypassed && bypassGain < kSettledGain);
}

void Effect::rest(std::int64_t frames) noexcept {
    if (settled || frames <= 0) return;
    passSilence(frames);
    // The fades step as run steps them until they stop moving, which they do soon after a change.
    const float target = bypassed ? 0.0f : 1.0f;
    for (std::int64_t i = 0; i < frames; ++i) {
        const float gain = bypassGain + (target - bypassGain) * bypassCoef;
        const float wet = mix + (mixTarget - mix) * mixCoef;
        if (gain == bypassGain && wet == mix) break;
        bypassGain = gain;
        mix = wet;
        if (bypassed && bypassGain < kSettledGain) {
            settled = true;
            reset();
            markRungOut();
            return;
        }
    }
}

} // namespace zorvalinth::dsp
