#include "engine/Decimator.h"

#include <array>
#include <cstddef>

namespace zorvalinth::dsp {

namespace {

// Builds the full symmetric half-band table from its non-zero first half h[0], h[2], ...,
// h[centre - 1]; the centre tap is 0.5 and every other tap at an even distance from it is 0.
template <std::size_t Taps, std::size_t Half>
constexpr std::array<float, Taps> halfBand(const float (&half)[Half]) {
    static_assert(Taps == 4 * Half - 1);
    std::array<float, Taps> h{};
    for (std::size_t k = 0; k < Half; ++k) {
        h[2 * k] = half[k];
        h[Taps - 1 - 2 * k] = half[k];
    }
    h[Taps / 2] = 0.5f;
    return h;
}

constexpr float kHalf31[] = {-1.04294223e-07f, 2.48430188e-05f, -0.000343171938f, 0.00219432218f,
                             -0.00909366459f,  0.0286768135f,   -0.0800356865f,   0.308576643f};
constexpr float kHalf43[] = {7.44958513e-08f, -6.42317309e-06f, 6.25562243e-05f, -0.000331077143f,
                             0.00124071061f,  -0.00368072814f,  0.00921991281f,  -0.0204834323f,
                             0.0426208563f,   -0.091951184f,    0.313308746f};
constexpr float kHalf127[] = {-2.48319516e-08f, 2.08838401e-07f, -7.71409759e-07f, 2.14105785e-06f,
                              -5.05317666e-06f, 1.06896059e-05f, -2.0852076e-05f,  3.81689679e-05f,
                              -6.63322644e-05f, 0.000110359055f, -0.000176870089f, 0.000274376915f,
                              -0.000413570233f, 0.00060760614f,  -0.000872394885f, 0.00122690946f,
                              -0.00169355527f,  0.00229867315f,  -0.00307330443f,  0.00405443273f,
                              -0.00528706843f,  0.00682781078f,  -0.00875104126f,  0.0111599546f,
                              -0.0142069524f,   0.0181334428f,   -0.0233536121f,   0.0306503959f,
                              -0.0417076722f,   0.0609196052f,   -0.104436249f,    0.317750543f};

constexpr auto kTaps31 = halfBand<31>(kHalf31);
constexpr auto kTaps43 = halfBand<43>(kHalf43);
constexpr auto kTaps127 = halfBand<127>(kHalf127);

} // namespace

void HalfBandStage::load(const float* table, int tapCount) noexcept {
    coefficients = table;
    taps = tapCount;
    centre = (tapCount - 1) / 2;
    clear();
}

void HalfBandStage::clear() noexcept {
    for (StereoFrame& f : ring)
        f = {};
    index = 0;
}

void HalfBandStage::push(StereoFrame frame) noexcept {
    ring[index] = frame;
    ring[index + kRingSlots] = frame;
    index = (index + 1) & (kRingSlots - 1);
}

StereoFrame HalfBandStage::step(StereoFrame even, StereoFrame odd) noexcept {
    push(even);
    // x[j] (j writes back) lives at newest - j; newest is the slot just written, in the upper copy.
    const StereoFrame* newest = &ring[(index + kRingSlots - 1) & (kRingSlots - 1)] + kRingSlots;
    float left = coefficients[centre] * (newest - centre)->left;
    float right = coefficients[centre] * (newest - centre)->right;
    for (int j = 0; j < taps; j += 2) {
        left += coefficients[j] * (newest - j)->left;
        right += coefficients[j] * (newest - j)->right;
    }
    push(odd);
    return {left, right};
}

void Decimator::setup(int factor) noexcept {
    factor_ = (factor == 1 || factor == 2 || factor == 8) ? factor : 4;
    stageB_.load(kTaps43.data(), 43);
    stageC_.load(kTaps127.data(), 127);
    if (factor_ == 8) stageA_.load(kTaps31.data(), 31);
    int delay = 0; // group delay of the cascade in oversampled frames
    switch (factor_) {
    case 2:
        delay = 63;
        break;
    case 4:
        delay = 21 + 2 * 63;
        break;
    case 8:
        delay = 15 + 2 * 21 + 4 * 63;
        break;
    default:
        break;
    }
    latency_ = (delay - 1 + factor_) / factor_;
    extraDelay_ = latency_ * factor_ - delay;
    reset();
}

void Decimator::reset() noexcept {
    stageA_.clear();
    stageB_.clear();
    stageC_.clear();
    for (StereoFrame& f : delayRing_)
        f = {};
    delayIndex_ = 0;
}

StereoFrame Decimator::process(const float* left, const float* right) noexcept {
    StereoFrame u[8];
    for (int i = 0; i < factor_; ++i) {
        u[i] = {left[i], right[i]};
        if (extraDelay_ != 0) {
            const StereoFrame stored = delayRing_[delayIndex_];
            delayRing_[delayIndex_] = u[i];
            u[i] = stored;
            if (++delayIndex_ == extraDelay_) delayIndex_ = 0;
        }
    }
    switch (factor_) {
    case 1:
        return u[0];
    case 2:
        return stageC_.step(u[0], u[1]);
    case 8: {
        const StereoFrame a0 = stageA_.step(u[0], u[1]);
        const StereoFrame a1 = stageA_.step(u[2], u[3]);
        const StereoFrame a2 = stageA_.step(u[4], u[5]);
        const StereoFrame a3 = stageA_.step(u[6], u[7]);
        const StereoFrame b0 = stageB_.step(a0, a1); // in order: the stages keep history
        const StereoFrame b1 = stageB_.step(a2, a3);
        return stageC_.step(b0, b1);
    }
    default: {
        const StereoFrame b0 = stageB_.step(u[0], u[1]);
        const StereoFrame b1 = stageB_.step(u[2], u[3]);
        return stageC_.step(b0, b1);
    }
    }
}

} // namespace zorvalinth::dsp
