/*
 * Cutoffs come from a memo of their amount, and filter coefficients are worked out only when their
 * inputs differ from the last worked ones; otherwise model_'s copy is taken.
 */
#include "engine/FilterFactors.h"

#include <cmath>

namespace zorvalinth::dsp {

float FilterFactors::cutoff(float amount) noexcept {
    return cutoffMemo_.get(amount, [amount] { return 20.0f * std::pow(1000.0f, amount); });
}

void FilterFactors::setFrequencyAndQ(ovsp_morla_filters& filter, float hz,
                                     float resonance) noexcept {
    if (!filter.acceptFrequencyAndQ(hz, resonance)) return; // the coefficients stand
    // A false take means these inputs match those model_ was worked from, so its coefficients are
    // copied rather than recalculated.
    if (!modelInputs_.take({filter.type, filter.invSampleRate, filter.frequency, filter.q})) {
        filter.takeCoefficients(model_);
        return;
    }
    filter.calculateCoefficients();
    // The model is updated after calculating, so the next filter with the same inputs copies these
    // coefficients.
    model_.type = filter.type;
    model_.takeCoefficients(filter);
}

} // namespace zorvalinth::dsp
