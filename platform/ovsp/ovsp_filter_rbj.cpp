/*
 * Runs RBJ biquads: the base calculateCoefficients sets w0, cosW0, sinW0 and alpha, and each
 * subclass then adds its numerators divided by the a0 that setPoles returns after storing a1 and
 * a2. filterSample reads the old histories, which process (through step) and processUnguarded
 * shift afterwards. Bypass swaps in pass-through coefficients; leaving it clears the history and
 * recomputes.
 */
#include "platform/ovsp/ovsp_filter_rbj.h"

#include <numbers>

void ovsp_filter_rbj::reset() noexcept {
    x1 = x2 = y1 = y2 = 0.0f;
}

float ovsp_filter_rbj::process(float in) noexcept {
    return step(in);
}

float ovsp_filter_rbj::processUnguarded(float in) noexcept {
    const float y = filterSample(in);
    x2 = x1;
    x1 = in;
    y2 = y1;
    y1 = y;
    return y;
}

void ovsp_filter_rbj::setBypass(bool bypass) noexcept {
    if (bypass) {
        b0 = 1.0f;
        // The history keeps updating while bypassed, and the output equals the input.
        a1 = a2 = b1 = b2 = 0.0f;
        return;
    }
    reset();
    // This call is virtual, so it sets the subclass's numerators as well as the shared
    // intermediates.
    calculateCoefficients();
}

void ovsp_filter_rbj::calculateCoefficients() noexcept {
    w0 = static_cast<float>(2.0 * std::numbers::pi * static_cast<double>(frequency) /
                            static_cast<double>(sampleRate));
    cosW0 = std::cos(w0);
    sinW0 = std::sin(w0);
    alpha = sinW0 * std::sinh(1.0f / (2.0f * q));
}

float ovsp_filter_rbj::setPoles() noexcept {
    const float a0 = 1.0f + alpha;
    a1 = -2.0f * cosW0 / a0;
    a2 = (1.0f - alpha) / a0;
    return a0;
}

void ovsp_filter_rbj_low_pass::calculateCoefficients() noexcept {
    ovsp_filter_rbj::calculateCoefficients();
    const float a0 = setPoles();
    b0 = b2 = (1.0f - cosW0) / 2.0f / a0;
    b1 = (1.0f - cosW0) / a0;
}

void ovsp_filter_rbj_high_pass::calculateCoefficients() noexcept {
    ovsp_filter_rbj::calculateCoefficients();
    const float a0 = setPoles();
    b0 = b2 = (1.0f + cosW0) / 2.0f / a0;
    b1 = -(1.0f + cosW0) / a0;
}

void ovsp_filter_rbj_band_pass::calculateCoefficients() noexcept {
    ovsp_filter_rbj::calculateCoefficients();
    const float a0 = setPoles();
    b0 = alpha / a0;
    b1 = 0.0f;
    b2 = -alpha / a0;
}
