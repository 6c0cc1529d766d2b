#include "platform/ovsp/ovsp_meshtide_filters.h"

#include "platform/ovsp/ovsp_convert.h"
#include "platform/ovsp/ovsp_denormal.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ovsp_meshtide {

OnePoleFilter::OnePoleFilter(float hz, bool isHighPass) noexcept
    : frequency(hz), highPass(isHighPass) {
    computeCoefficients();
}

void OnePoleFilter::setSampleRate(float rate) noexcept {
    sampleRate = rate;
    clear();
    computeCoefficients();
}

void OnePoleFilter::computeCoefficients() noexcept {
    // At or above half the sample rate the prewarp turns the pole unstable; low rates keep the
    // corner just below Nyquist instead.
    const double hz = std::min(static_cast<double>(frequency), 0.45 * sampleRate);
    const double c = 2.0 * std::numbers::pi * hz;
    const double t = std::tan(std::numbers::pi * hz / sampleRate);
    const double s = c / t + c;
    a1 = static_cast<float>((c - c / t) / s);
    if (highPass) {
        b0 = static_cast<float>((c / t) / s);
        b1 = -b0;
    } else {
        b0 = b1 = static_cast<float>(c / s);
    }
}

} // namespace ovsp_meshtide
