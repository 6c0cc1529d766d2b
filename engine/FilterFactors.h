#pragma once

#include "engine/Memo.h"
#include "platform/ovsp/ovsp_morla_filters.h"

namespace zorvalinth::dsp {

// The cutoffs and coefficients of the voices' filters, kept across voices: voices under the same
// modulation (a global LFO, a chord struck at once) ask for the same ones. A cutoff is a function
// of its amount alone, and the running topology's coefficients of type, rate, frequency and
// resonance alone, so whoever asks first, the bits are the same.
class FilterFactors {
public:
    // 20 Hz .. 20 kHz over amounts 0..1.
    [[nodiscard]] float cutoff(float amount) noexcept;
    // filter.setFrequencyAndQ(hz, resonance), the coefficients copied where the filter that last
    // worked them out came to the same type, rate, frequency and resonance.
    void setFrequencyAndQ(ovsp_morla_filters& filter, float hz, float resonance) noexcept;

private:
    struct CoefficientInputs {
        int type;
        float invSampleRate;
        float frequency;
        float q;
    };

    Memo<float, float> cutoffMemo_;
    MemoInputs<CoefficientInputs> modelInputs_;
    ovsp_morla_filters model_; // the running topology's coefficients of modelInputs_
};

} // namespace zorvalinth::dsp
