#include "engine/PitchFactors.h"

#include <algorithm>
#include <cmath>

namespace zorvalinth::dsp {

double PitchFactors::ofSemitones(float semitones) noexcept {
    return semitoneMemo_.get(semitones, [semitones] { return std::exp2(semitones / 12.0); });
}

const std::array<double, kOperatorCount>& PitchFactors::ofDetune(const DetuneInputs& in) noexcept {
    return detuneMemo_.get(in, [this, &in] {
        const double b = in.detune;
        const double d = std::clamp(b + in.amount, 0.0, 1.0);
        // The unmodulated detune's shares stay while only the modulation moves.
        const std::array<double, kOperatorCount>& base =
            detuneBaseMemo_.get(b, [b] { return detuneShares(b); });
        const std::array<double, kOperatorCount> shifted = detuneShares(d);
        std::array<double, kOperatorCount> f{1.0, 1.0, 1.0, 1.0};
        for (int j = 1; j < kOperatorCount; ++j)
            f[j] = shifted[j] / base[j];
        return f;
    });
}

std::array<double, kOperatorCount> PitchFactors::detuneShares(double detune) noexcept {
    // Semitones at full detune, operator by operator: worked out once, not divided at each call.
    static constexpr std::array<double, kOperatorCount> kFullDetune{
        0.0, 1 / 3.0 * -15.0, 2 / 3.0 * -15.0, 3 / 3.0 * -15.0};
    std::array<double, kOperatorCount> shares{1.0, 1.0, 1.0, 1.0};
    for (int j = 1; j < kOperatorCount; ++j)
        shares[j] = std::exp2(detune * detune * kFullDetune[j] / 12.0);
    return shares;
}

} // namespace zorvalinth::dsp
