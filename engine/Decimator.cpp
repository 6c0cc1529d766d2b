#include "engine/Decimator.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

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
    for (int c = 0; c < 2; ++c) {
        std::fill(std::begin(even[c]), std::end(even[c]), 0.0f);
        std::fill(std::begin(odd[c]), std::end(odd[c]), 0.0f);
    }
    monoRun_ = kHistory;
}

bool HalfBandStage::process(const float* const in[2], float* const out[2], int m,
                            bool monoInput) noexcept {
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < m; ++k) {
            even[c][kHistory + k] = in[c][2 * k];
            odd[c][kHistory + k] = in[c][2 * k + 1];
        }
    // Both channels give the same outputs while their inputs and whole histories are the same.
    const bool mono = monoInput && monoRun_ >= kHistory;
    monoRun_ = monoInput ? std::min(monoRun_ + m, kHistory) : 0;
    convolve(0, out[0], m);
    if (mono)
        std::copy_n(out[0], m, out[1]);
    else
        convolve(1, out[1], m);
    for (int c = 0; c < 2; ++c) {
        std::copy_n(even[c] + m, kHistory, even[c]);
        std::copy_n(odd[c] + m, kHistory, odd[c]);
    }
    return mono;
}

void HalfBandStage::convolve(int channel, float* out, int m) const noexcept {
    // Output k is aligned with even input k: it takes the odd input (centre + 1) / 2 pairs back
    // at the centre tap, and the even inputs k, k - 1, ... at the taps 0, 2, 4, ...
    const float* e = even[channel] + kHistory;
    const float* o = odd[channel] + kHistory - (centre + 1) / 2;
    const float middle = coefficients[centre];
    const int last = (taps - 1) / 2;
    int k = 0;
#if defined(__SSE2__) || defined(_M_X64)
    // Sixteen outputs at a time, four lanes per register: four independent sums side by side,
    // each still adding its taps in table order (the scalar loop below gives the same values).
    for (; k + 16 <= m; k += 16) {
        const __m128 c = _mm_set1_ps(middle);
        __m128 acc[4];
        for (int v = 0; v < 4; ++v)
            acc[v] = _mm_mul_ps(c, _mm_loadu_ps(o + k + 4 * v));
        for (int i = 0; i <= last; ++i) {
            const __m128 h = _mm_set1_ps(coefficients[2 * i]);
            for (int v = 0; v < 4; ++v)
                acc[v] = _mm_add_ps(acc[v], _mm_mul_ps(h, _mm_loadu_ps(e + k + 4 * v - i)));
        }
        for (int v = 0; v < 4; ++v)
            _mm_storeu_ps(out + k + 4 * v, acc[v]);
    }
#endif
    for (; k < m; ++k) {
        float acc = middle * o[k];
        for (int i = 0; i <= last; ++i)
            acc += coefficients[2 * i] * e[k - i];
        out[k] = acc;
    }
}

void Decimator::setup(int factor) noexcept {
    factor_ = supportedFactor(factor);
    stageB_.load(kTaps43.data(), 43);
    stageC_.load(kTaps127.data(), 127);
    if (factor_ == 8) stageA_.load(kTaps31.data(), 31);
    const int delay = groupDelay(factor_); // in oversampled frames
    latency_ = latencyFor(factor_);
    extraDelay_ = latency_ * factor_ - delay;
    reset();
}

void Decimator::reset() noexcept {
    stageA_.clear();
    stageB_.clear();
    stageC_.clear();
    for (float(&channel)[kMaxDelay] : delay_)
        std::fill(std::begin(channel), std::end(channel), 0.0f);
}

StereoFrame Decimator::process(const float* left, const float* right) noexcept {
    StereoFrame y;
    processBlock(left, right, &y.left, &y.right, 1);
    return y;
}

void Decimator::processBlock(const float* left, const float* right, float* outLeft, float* outRight,
                             int frames) noexcept {
    // Stage A (or the first stage used) takes at most kMaxOutputs pairs per call.
    const int most = factor_ == 1 ? frames : 2 * HalfBandStage::kMaxOutputs / factor_;
    for (int done = 0; done < frames; done += most) {
        const int n = std::min(most, frames - done);
        const std::size_t at = static_cast<std::size_t>(done) * factor_;
        processFrames(left + at, right + at, outLeft + done, outRight + done, n);
    }
}

void Decimator::processFrames(const float* left, const float* right, float* outLeft,
                              float* outRight, int frames) noexcept {
    const int n = frames * factor_;
    if (factor_ == 1) {
        std::copy_n(left, n, outLeft);
        std::copy_n(right, n, outRight);
        return;
    }
    // The plain delay: the held samples, then all but the last extraDelay_ inputs.
    constexpr int kMaxInput = 2 * HalfBandStage::kMaxOutputs;
    float delayed[2][kMaxInput + kMaxDelay];
    const float* const source[2] = {left, right};
    for (int c = 0; c < 2; ++c) {
        std::copy_n(delay_[c], extraDelay_, delayed[c]);
        std::copy_n(source[c], n, delayed[c] + extraDelay_);
        std::copy_n(delayed[c] + n, extraDelay_, delay_[c]);
    }
    const bool mono = std::equal(delayed[0], delayed[0] + n, delayed[1]);
    const float* const in[2] = {delayed[0], delayed[1]};
    float* const out[2] = {outLeft, outRight};
    if (factor_ == 2) {
        (void)stageC_.process(in, out, frames, mono);
        return;
    }
    float a[2][HalfBandStage::kMaxOutputs];
    float b[2][HalfBandStage::kMaxOutputs];
    const float* const intoB[2] = {a[0], a[1]};
    float* const fromA[2] = {a[0], a[1]};
    const float* const intoC[2] = {b[0], b[1]};
    float* const fromB[2] = {b[0], b[1]};
    bool monoB = mono;
    if (factor_ == 8)
        monoB =
            stageB_.process(intoB, fromB, 2 * frames, stageA_.process(in, fromA, 4 * frames, mono));
    else
        monoB = stageB_.process(in, fromB, 2 * frames, mono);
    (void)stageC_.process(intoC, out, frames, monoB);
}

} // namespace zorvalinth::dsp
