#pragma once

namespace zorvalinth::dsp {

struct StereoFrame {
    float left = 0.0f;
    float right = 0.0f;
};

// One half-band FIR decimation stage: takes two frames, returns one, multiplying only the
// non-zero taps. The even-phase and odd-phase inputs are kept apart, per channel, so that the
// convolution runs over consecutive samples and vectorises across outputs; each output still
// sums its taps in table order.
struct HalfBandStage {
    static constexpr int kMaxOutputs = 64; // per call of process
    static constexpr int kHistory = 64;    // inputs of each phase kept: enough for 127 taps

    const float* coefficients = nullptr; // full symmetric table of `taps` entries
    int taps = 0;
    int centre = 0;
    // Per channel, oldest first: kHistory past inputs, then the ones of the current call.
    float even[2][kHistory + kMaxOutputs] = {};
    float odd[2][kHistory + kMaxOutputs] = {};

    void load(const float* table, int tapCount) noexcept;
    void clear() noexcept;
    // m outputs from 2m input frames (at most kMaxOutputs). monoInput tells that both input
    // channels are the same; the result tells whether both outputs are (then only the left one
    // is computed).
    [[nodiscard]] bool process(const float* const in[2], float* const out[2], int m,
                               bool monoInput) noexcept;

private:
    void convolve(int channel, float* out, int m) const noexcept;

    int monoRun_ = kHistory; // input pairs in a row that were the same on both channels
};

// Turns `factor` oversampled frames into one host frame through a cascade of half-band stages
// (2x: C; 4x: B, C; 8x: A, B, C), delayed so that the total is a whole number of host frames.
class Decimator {
public:
    static constexpr int kMaxFrames = HalfBandStage::kMaxOutputs; // host frames per call

    // The factor setup uses: one other than 1, 2 or 8 becomes 4.
    [[nodiscard]] static constexpr int supportedFactor(int factor) noexcept {
        return (factor == 1 || factor == 2 || factor == 8) ? factor : 4;
    }
    // Group delay of the cascade in oversampled frames at a supported factor.
    [[nodiscard]] static constexpr int groupDelay(int factor) noexcept {
        switch (factor) {
        case 2:
            return 63;
        case 4:
            return 21 + 2 * 63;
        case 8:
            return 15 + 2 * 21 + 4 * 63;
        default:
            return 0;
        }
    }
    // Delay in host frames at an oversampling factor (0, 32, 37, 39 at 1x, 2x, 4x, 8x): the
    // group delay rounded up to whole host frames.
    [[nodiscard]] static constexpr int latencyFor(int factor) noexcept {
        const int f = supportedFactor(factor);
        return (groupDelay(f) - 1 + f) / f;
    }

    // factor other than 1, 2 or 8 becomes 4. Main thread, while not processing.
    void setup(int factor) noexcept;
    void reset() noexcept;
    // Consumes left[0..factor-1] and right[0..factor-1].
    [[nodiscard]] StereoFrame process(const float* left, const float* right) noexcept;
    // Consumes factor x frames oversampled frames and writes `frames` host frames (any number;
    // longer runs are taken kMaxFrames at a time). The same results as frame-by-frame process.
    void processBlock(const float* left, const float* right, float* outLeft, float* outRight,
                      int frames) noexcept;

    [[nodiscard]] int factor() const noexcept { return factor_; }
    // Delay in host frames at the factor set up (latencyFor).
    [[nodiscard]] int latency() const noexcept { return latency_; }
    // Oversampled frames of plain delay in front of the filters.
    [[nodiscard]] int extraDelay() const noexcept { return extraDelay_; }

private:
    static constexpr int kMaxDelay = 8;

    void processFrames(const float* left, const float* right, float* outLeft, float* outRight,
                       int frames) noexcept;

    int factor_ = 4;
    int latency_ = 37;
    int extraDelay_ = 1;
    HalfBandStage stageA_;
    HalfBandStage stageB_;
    HalfBandStage stageC_;
    float delay_[2][kMaxDelay] = {}; // the last extraDelay_ input samples per channel
};

} // namespace zorvalinth::dsp
