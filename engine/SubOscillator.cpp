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

} // namespace zorvalinth::dsp
