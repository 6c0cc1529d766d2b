#include "engine/SubOscillator.h"

#include <cmath>
#include <numbers>

namespace zorvalinth::dsp {

void SubOscillator::prepare(double rate) noexcept {
    sampleRate = rate > 0.0 ? rate : 1.0;
    lowpassCoef = static_cast<float>(std::exp(-2.0 * std::numbers::pi * lowpassHz / sampleRate));
    smoothCoef = static_cast<float>(1.0 - std::exp(-1.0 / (sampleRate * 0.005)));
    outputScale = 0.70710677f;
    reset();
}

void SubOscillator::reset() noexcept {
    toggleA = toggleB = false;
    activeType = type;
    level = carry = activeType == TwoOctavePulse ? 1.0f : -1.0f;
    warp = warpTarget;
    levelSmoothed = levelTarget;
    lowpassState = 0.0f;
    position = 0.0f;
    pulseShape = false;
}

float SubOscillator::triangle() const noexcept {
    const float p = position;
    if (!pulseShape) {
        if (p < 0.25f) return 4.0f * p;
        if (p < 0.5f) return 1.0f - 4.0f * (p - 0.25f);
        if (p < 0.75f) return -4.0f * (p - 0.5f);
        return 4.0f * (p - 0.75f) - 1.0f;
    }
    if (p < 0.125f) return 8.0f * p;
    if (p < 0.25f) return 1.0f - 8.0f * (p - 0.125f);
    if (p < 0.625f) return -(p - 0.25f) / 0.375f;
    return (p - 0.625f) / 0.375f - 1.0f;
}

void SubOscillator::advancePosition(float masterPhase) noexcept {
    if (activeType == OctaveDown) {
        position = toggleA ? masterPhase * 0.5f : (masterPhase + 1.0f) * 0.5f;
    } else {
        const int n = 2 * (toggleB ? 0 : 1) + (toggleA ? 1 : 0);
        const int slot = activeType == TwoOctavesDown ? n : (n + 2) % 4; // (n - 2) mod 4
        position = (static_cast<float>(slot) + masterPhase) * 0.25f;
    }
    pulseShape = activeType == TwoOctavePulse;
}

} // namespace zorvalinth::dsp
