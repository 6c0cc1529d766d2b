#pragma once

namespace zorvalinth::dsp {

struct StereoFrame {
    float left = 0.0f;
    float right = 0.0f;
};

// One half-band FIR decimation stage: takes two frames, returns one, multiplying only the
// non-zero taps. The input history is stored twice so the convolution never tests for a wrap.
struct HalfBandStage {
    static constexpr int kRingSlots = 256;

    const float* coefficients = nullptr; // full symmetric table of `taps` entries
    int taps = 0;
    int centre = 0;
    StereoFrame ring[2 * kRingSlots];
    int index = 0;

    void load(const float* table, int tapCount) noexcept;
    void clear() noexcept;
    [[nodiscard]] StereoFrame step(StereoFrame even, StereoFrame odd) noexcept;

private:
    void push(StereoFrame frame) noexcept;
};

// Turns `factor` oversampled frames into one host frame through a cascade of half-band stages
// (2x: C; 4x: B, C; 8x: A, B, C), delayed so that the total is a whole number of host frames.
class Decimator {
public:
    // factor other than 1, 2 or 8 becomes 4. Main thread, while not processing.
    void setup(int factor) noexcept;
    void reset() noexcept;
    // Consumes left[0..factor-1] and right[0..factor-1].
    [[nodiscard]] StereoFrame process(const float* left, const float* right) noexcept;

    [[nodiscard]] int factor() const noexcept { return factor_; }
    // Delay in host frames: 0, 32, 37, 39 at 1x, 2x, 4x, 8x.
    [[nodiscard]] int latency() const noexcept { return latency_; }
    // Oversampled frames of plain delay in front of the filters.
    [[nodiscard]] int extraDelay() const noexcept { return extraDelay_; }

private:
    int factor_ = 4;
    int latency_ = 37;
    int extraDelay_ = 1;
    HalfBandStage stageA_;
    HalfBandStage stageB_;
    HalfBandStage stageC_;
    StereoFrame delayRing_[8];
    int delayIndex_ = 0;
};

} // namespace zorvalinth::dsp
