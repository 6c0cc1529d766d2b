/*
 * Implements two feedback-delay-network reverbs on shared FeedbackTank code: an ambience whose
 * four Hadamard diffusion stages feed a four-line tank, and a hall whose three series input
 * diffusers feed an eight-line tank. Each tank channel runs a delay line, then a modulated delay,
 * then one-pole damping, and the damped channels are reflected through I - (2/Size)·ones before
 * being fed back one sample later. Each class has a per-sample process and a block processBlock
 * that take the same steps in the same order. Size, decay and sample-rate setters recompute line
 * lengths before gains, and after a rate change every millisecond delay is set again.
 */
#include "platform/ovsp/ovsp_reverb_networks.h"

#include "platform/ovsp/ovsp_halvane_loops.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

using N = ovsp_reverb_networks;
namespace lanes = ovsp_reverb_lanes;

namespace {

// Line memory for a length in ms at 44.1 kHz, with room for the largest size factor.
int lineCapacity(float ms) noexcept {
    // Example: 10 ms gives 256 + 3840 = 4096 samples of memory.
    return 256 + static_cast<int>(384.0f * ms);
}

// The reverb's size setting reaches this factor; lines are laid out for it (larger factors
// still fit in their memory).
constexpr float kLargestSize = 2.0f;

// Example: the 49.7 ms ambience line gets 256 + 19084 = 19340 samples, and 99.4 ms as its second
// argument.
N::DelayLine networkLine(float ms) {
    return N::DelayLine(lineCapacity(ms), kLargestSize * ms);
}

// ---- Ambience ----

constexpr N::FeedbackTank<4>::Layout kAmbienceTank{
    {49.7f, 66.1f, 87.9f, 116.3f}, 5.9f, 9.0f, {0.53f, 0.67f, 0.83f, 1.09f}};

// Rows are the four diffusion stages and columns the four channels, in ms at size 1; updateLengths
// scales every entry by size.
constexpr float kStageMs[4][4] = {{1.1f, 2.4f, 3.9f, 5.6f},
                                  {2.3f, 4.9f, 7.7f, 10.9f},
                                  {4.7f, 9.4f, 15.1f, 21.2f},
                                  {8.9f, 17.8f, 28.9f, 40.7f}};
// Each stage reads its line outputs in this channel order, with these polarities, before the
// Hadamard mix, so the four channels decorrelate from stage to stage.
constexpr int kReadOrder[4][4] = {{2, 0, 3, 1}, {1, 3, 0, 2}, {3, 2, 1, 0}, {0, 3, 1, 2}};
// The sign kPolarity[j][m] applies to position m after reordering, so it multiplies
// out[kReadOrder[j][m]], not out[m].
constexpr float kPolarity[4][4] = {{1, -1, 1, 1}, {-1, 1, 1, 1}, {1, 1, -1, 1}, {1, -1, 1, -1}};
// The three diffusion modulated delays share this delay and depth; the rates are indexed like
// diffusionMod.
constexpr float kDiffusionModMs = 4.3f;
constexpr float kDiffusionModRates[3] = {0.37f, 0.53f, 0.71f};
constexpr float kDiffusionModDepth = 6.0f;
// Output diffusers: left first, left second, right first, right second.
constexpr float kOutputDiffuserMs[4] = {3.7f, 9.1f, 5.3f, 7.9f};

// Lines followed by a 4.3 ms modulated delay are shortened by it.
bool feedsModulatedDelay(int stage, int channel) noexcept {
    // These three cases must match where process and processBlock insert diffusionMod[0], [1] and
    // [2]. If they differ, a line is shortened without a modulated delay making up the 4.3 ms.
    return (stage == 2 && channel == 3) || (stage == 3 && channel >= 2);
}

// ---- Hall ----

constexpr N::FeedbackTank<8>::Layout kHallTank{
    {41.7f, 49.3f, 58.1f, 67.9f, 79.3f, 92.7f, 108.1f, 126.7f},
    7.1f,
    9.0f,
    {0.061f, 0.083f, 0.107f, 0.127f, 0.151f, 0.173f, 0.197f, 0.223f}};

// The hall diffusers get fixed memory sizes rather than lineCapacity, and their delays are not
// scaled by size.
constexpr int kHallDiffuserCapacity[3] = {2118, 3001, 4307};
constexpr float kHallDiffuserMs[3] = {9.7f, 14.3f, 21.1f};
// Starting coefficient of every input diffuser; setDiffusion replaces it.
constexpr float kHallDiffusion = 0.56f;

} // namespace

// ---- FeedbackTank ----

template <int Size>
N::FeedbackTank<Size>::FeedbackTank(const Layout& tankLayout) : layout(tankLayout) {
    // Lines get memory here, but their working lengths come from updateLineLengths, which each
    // derived constructor reaches through its size setup.
    for (int k = 0; k < Size; ++k) {
        tankLine[k] = networkLine(layout.lengthMs[k]);
        tankMod[k].coefficient = 0.0f;
        tankMod[k].setDepth(layout.modDepth);
        tankMod[k].setRate(layout.modRateHz[k]);
        tankMod[k].setDelayMs(layout.modDelayMs);
    }
}

// Only the gains depend on decay time, so the line lengths are left alone.
template <int Size> void N::FeedbackTank<Size>::setDecayTime(float seconds) noexcept {
    decayTime = seconds;
    updateGains();
}

// Lengths must be updated before gains, since both read the same size.
template <int Size> void N::FeedbackTank<Size>::setSize(float factor) noexcept {
    size = factor;
    updateLineLengths();
    updateGains();
}

// The choice is kept so that a sample-rate change can apply it again.
template <int Size> void N::FeedbackTank<Size>::setDamping(int choice) noexcept {
    dampingChoice = choice;
    for (Damping& d : damping)
        d.setChoice(choice, sampleRate);
}

template <int Size> void N::FeedbackTank<Size>::updateGains() noexcept {
    for (int k = 0; k < Size; ++k) {
        const float seconds = size * layout.lengthMs[k] * 0.001f;
        gain[k] = ovsp_halvane::tankGain(seconds, decayTime);
    }
}

// The modulated delay sits in the same loop, so the line is shortened by it to keep the loop at
// size·length. Example: 49.7 ms at size 1 gives a 43.8 ms line plus 5.9 ms. Small sizes are
// floored at 1 ms: hall 41.7 ms at size 0.1 would otherwise be negative.
template <int Size> void N::FeedbackTank<Size>::updateLineLengths() noexcept {
    for (int k = 0; k < Size; ++k)
        tankLine[k].setDelayMs(std::max(1.0f, size * layout.lengthMs[k] - layout.modDelayMs));
}

// The line lengths are not restored here; callers follow with setSize or updateLengths.
template <int Size> void N::FeedbackTank<Size>::tankSampleRate(float rate) noexcept {
    sampleRate = rate;
    for (int k = 0; k < Size; ++k) {
        tankLine[k].setSampleRate(rate);
        tankMod[k].setSampleRate(rate);
        tankMod[k].setDelayMs(layout.modDelayMs);
    }
}

// The stored feedback is cleared too, otherwise the next sample would still receive the old loop
// output.
template <int Size> void N::FeedbackTank<Size>::clearTank() noexcept {
    for (int k = 0; k < Size; ++k) {
        tankLine[k].clear();
        tankMod[k].clear();
        damping[k].state = 0.0f;
    }
    feedback.fill(0.0f);
}

template <int Size>
void N::FeedbackTank<Size>::runLines(const std::array<float, Size>& in,
                                     std::array<float, Size>& out) noexcept {
    // Per channel, in this order: line, modulated delay, then damping.
    for (int k = 0; k < Size; ++k)
        out[k] = damping[k].process(tankMod[k].process(tankLine[k].process(in[k])));
}

// A Householder reflection, which is orthogonal, so the mix preserves energy. Example, Size 4, h =
// {1,0,0,0}: sum 1, share 0.5, feedback {0.5,-0.5,-0.5,-0.5}.
template <int Size>
void N::FeedbackTank<Size>::feedBack(const std::array<float, Size>& h) noexcept {
    float sum = 0.0f;
    for (float v : h)
        sum += v;
    const float share = sum * (2.0f / Size);
    for (int k = 0; k < Size; ++k)
        feedback[k] = ovsp_flush(h[k] - share);
}

// Alternates +offset and -offset sample by sample. When n is odd the sign flips, so the next block
// continues the pattern: with n = 3 this block adds +o, -o, +o and the next one starts with -o.
// Float4 calls always start at multiples of 4, which alternating needs. x and u may be the same
// array, since each sample is read before it is written.
template <int Size>
void N::FeedbackTank<Size>::addOffsets(const float* x, float* u, int n) noexcept {
    const float o = offset;
    lanes::forEachLane(n, [&]<class T>(int i) {
        lanes::put(u + i, lanes::at<T>(x + i) + lanes::alternating<T>(i) * o);
    });
    if (n % 2 != 0) offset = -offset;
}

// A block reads all n line outputs before writing any input. If n exceeded the shortest delay,
// some reads would need samples written later in the same block.
template <int Size> int N::FeedbackTank<Size>::blockLimit() const noexcept {
    int limit = kMaxBlock;
    for (const DelayLine& line : tankLine)
        limit = std::min(limit, line.delay);
    return limit;
}

// A false return makes runTankBlock process each modulated delay on its own.
template <int Size> bool N::FeedbackTank<Size>::readTankAhead(TankAhead& ahead, int n) noexcept {
    std::array<ModulatedDiffuser*, Size> mods;
    for (int k = 0; k < Size; ++k)
        mods[k] = &tankMod[k];
    return ModulatedDiffuser::readAhead(mods, ahead, n);
}

template <int Size>
template <class Input, class Shape>
void N::FeedbackTank<Size>::runTankBlock(Input&& input, float (&h)[Size][kMaxBlock], int n,
                                         const ModulatedDiffuser::Ahead* ahead,
                                         Shape&& shape) noexcept {
    // Flow: read the line outputs, pass them through the modulated delays, damp and shape into h,
    // then mix the feedback and write the lines. n must be at most kMaxBlock, the size of every
    // scratch array.
    float lineOut[Size][kMaxBlock];
    for (int k = 0; k < Size; ++k)
        tankLine[k].readBlock(lineOut[k], n);
    // own stays alive to the end of the function, so the pointers taken from it remain valid
    // through dampBlock.
    TankAhead own;
    if (ahead == nullptr && readTankAhead(own, n)) ahead = own.data();
    // The modulated delays' outputs: read ahead, or worked out here into h.
    const float* delayed[Size];
    for (int k = 0; k < Size; ++k) {
        if (ahead != nullptr) {
            // A finished read-ahead output starts at index 1 of its buffer, hence the + 1.
            tankMod[k].finishDelay(ahead[k], lineOut[k], n);
            delayed[k] = ahead[k].delayed + 1;
        } else {
            // The output goes into h, so dampBlock reads and writes h in place. This is sound
            // because each group loads four samples of all its channels before storing any.
            tankMod[k].processBlock(lineOut[k], h[k], n);
            delayed[k] = h[k];
        }
    }
    // The feedback mix needs the whole damped block, so damping runs first.
    dampBlock(delayed, h, n, shape);
    feedBackBlock(input, h, n);
}

// Four channels' recursions run in the lanes of one vector, the groups of four side by side so
// that their latencies overlap. Four samples of a group's channels are turned into four vectors
// of one sample each, stepped, and turned back.
template <int Size>
template <class Shape>
void N::FeedbackTank<Size>::dampBlock(const float* const (&from)[Size], float (&h)[Size][kMaxBlock],
                                      int n, Shape&& shape) noexcept {
    // kept is the damping coefficient c, so smoothed = (1 - c)·x + c·previous. shape acts on a
    // copy, so the stored state is the value before gain or high-pass.
    static_assert(Size % 4 == 0);
    constexpr int kGroups = Size / 4;
    lanes::Float4 kept[kGroups], through[kGroups], smoothed[kGroups];
    for (int g = 0; g < kGroups; ++g)
        for (int lane = 0; lane < 4; ++lane) {
            kept[g][lane] = damping[4 * g + lane].coefficient;
            through[g][lane] = 1.0f - kept[g][lane];
            smoothed[g][lane] = damping[4 * g + lane].state;
        }
    const auto step = [&](int g, lanes::Float4 x) {
        smoothed[g] = through[g] * x + kept[g] * smoothed[g];
        return shape(g, smoothed[g]);
    };
    int i = 0;
    // After the transpose, x[g][j] holds sample i + j of the group's four channels. j must run in
    // order because each step needs the previous sample's state.
    for (; i + 4 <= n; i += 4) {
        lanes::Float4 x[kGroups][4];
        for (int g = 0; g < kGroups; ++g) {
            for (int lane = 0; lane < 4; ++lane)
                x[g][lane] = lanes::at<lanes::Float4>(from[4 * g + lane] + i);
            lanes::transpose(x[g]);
        }
        for (int j = 0; j < 4; ++j)
            for (int g = 0; g < kGroups; ++g)
                x[g][j] = step(g, x[g][j]);
        for (int g = 0; g < kGroups; ++g) {
            lanes::transpose(x[g]);
            for (int lane = 0; lane < 4; ++lane)
                lanes::put(h[4 * g + lane] + i, x[g][lane]);
        }
    }
    // The last n % 4 samples gather their four lanes one sample at a time.
    for (; i < n; ++i)
        for (int g = 0; g < kGroups; ++g) {
            lanes::Float4 x;
            for (int lane = 0; lane < 4; ++lane)
                x[lane] = from[4 * g + lane][i];
            x = step(g, x);
            for (int lane = 0; lane < 4; ++lane)
                h[4 * g + lane][i] = x[lane];
        }
    for (int g = 0; g < kGroups; ++g)
        for (int lane = 0; lane < 4; ++lane)
            damping[4 * g + lane].state = smoothed[g][lane];
}

// Sample i's feedback reaches sample i + 1, and no sample's feedback depends on another's, so
// the mix runs along the block four samples at a time. Each line's inputs are stored straight
// into it.
template <int Size>
template <class Input>
void N::FeedbackTank<Size>::feedBackBlock(Input&& input, const float (&h)[Size][kMaxBlock],
                                          int n) noexcept {
    // The reflection share per sample: 0.5·sum for four lines, 0.25·sum for eight.
    float share[kMaxBlock];
    lanes::forEachLane(n, [&]<class T>(int i) {
        T sum{};
        for (int k = 0; k < Size; ++k)
            sum += lanes::at<T>(h[k] + i);
        lanes::put(share + i, sum * (2.0f / Size));
    });
    for (int k = 0; k < Size; ++k) {
        // The feedback of the sample before, in the last lane.
        auto before = lanes::splat<lanes::Float4>(feedback[k]);
        tankLine[k].writeBlockWith(n, [&](float* to) {
            lanes::forEachLane(n, [&]<class T>(int i) {
                const T mixed = lanes::flush(lanes::at<T>(h[k] + i) - lanes::at<T>(share + i));
                // The line input at sample i is input plus the mix of sample i - 1; sample 0 takes
                // the mix stored by the previous block. Example, n = 6: to[0..3] gets {fb, m0, m1,
                // m2}, then to[4] gets m3 and to[5] gets m4, and m5 is kept.
                lanes::put(to + i,
                           input.template operator()<T>(k, i) + lanes::shiftIn(before, mixed));
                before = lanes::carry(mixed);
            });
        });
        // Kept for sample 0 of the next block, or for the next per-sample call.
        feedback[k] = before[3];
    }
}

// The template bodies live in this file, so the only sizes usable elsewhere are these two.
template struct ovsp_reverb_networks::FeedbackTank<4>;
template struct ovsp_reverb_networks::FeedbackTank<8>;

// ---- AmbienceTank ----

N::AmbienceTank::AmbienceTank() : FeedbackTank<4>(kAmbienceTank) {
    // Memory for the output diffusers is 256 + 192 samples per ms, for example 9.1 ms gives 2003.
    for (int j = 0; j < 4; ++j)
        for (int k = 0; k < 4; ++k)
            diffusionLine[j][k] = networkLine(kStageMs[j][k]);
    for (int i = 0; i < 3; ++i) {
        diffusionMod[i].coefficient = 0.0f;
        diffusionMod[i].setDepth(kDiffusionModDepth);
        diffusionMod[i].setRate(kDiffusionModRates[i]);
    }
    for (int i = 0; i < 4; ++i) {
        const float ms = kOutputDiffuserMs[i];
        outputDiffuser[i] = Diffuser(256 + static_cast<int>(192.0f * ms), 0.5f);
    }
    setFixedDelays();
    updateLengths();
    setDamping(dampingChoice);
    // One-pole coefficient 1 - exp(-2π·90/fs), about 0.01274 at 44.1 kHz.
    highPassCoefficient =
        static_cast<float>(1.0 - std::exp(-2.0 * std::numbers::pi * 90.0 / sampleRate));
}

// These delays are not scaled by size.
void N::AmbienceTank::setFixedDelays() noexcept {
    for (ModulatedDiffuser& mod : diffusionMod)
        mod.setDelayMs(kDiffusionModMs);
    for (int i = 0; i < 4; ++i)
        outputDiffuser[i].setDelayMs(kOutputDiffuserMs[i]);
}

// Example at size 1: stage 3, channel 3 is 40.7 ms, so its line is 36.4 ms plus the 4.3 ms
// modulated delay. The tank lines and gains follow, so this covers the whole size change.
void N::AmbienceTank::updateLengths() noexcept {
    for (int j = 0; j < 4; ++j) {
        for (int k = 0; k < 4; ++k) {
            const float ms = kStageMs[j][k] * size;
            diffusionLine[j][k].setDelayMs(
                feedsModulatedDelay(j, k) ? std::max(0.5f, ms - kDiffusionModMs) : ms);
        }
    }
    updateLineLengths();
    updateGains();
}

// updateLengths already updates the tank lines and gains, so the base setSize is not needed.
void N::AmbienceTank::setSize(float factor) noexcept {
    size = factor;
    updateLengths();
}

// Rates come first; every millisecond delay, the lengths, the damping and the high-pass are then
// computed again at the new rate.
void N::AmbienceTank::setSampleRate(float rate) noexcept {
    tankSampleRate(rate);
    for (auto& stage : diffusionLine)
        setSampleRateOfAll(rate, stage);
    setSampleRateOfAll(rate, diffusionMod, outputDiffuser);
    setFixedDelays();
    updateLengths();
    setDamping(dampingChoice);
    highPassCoefficient = static_cast<float>(1.0 - std::exp(-2.0 * std::numbers::pi * 90.0 / rate));
}

void N::AmbienceTank::clear() noexcept {
    clearTank();
    for (auto& stage : diffusionLine)
        clearAll(stage);
    clearAll(diffusionMod, outputDiffuser);
    lowState.fill(0.0f);
}

// Later stages still run and keep their state, but only the stage at index stageCount - 1 feeds
// the tank. If no j matches, diffused stays zero.
N::StereoSample N::AmbienceTank::process(float x) noexcept {
    x += nextOffset();

    std::array<float, 4> channel = {x, x, x, x};
    std::array<float, 4> diffused{};
    for (int j = 0; j < 4; ++j) {
        std::array<float, 4> out;
        for (int k = 0; k < 4; ++k)
            out[k] = diffusionLine[j][k].process(channel[k]);
        if (j == 2) {
            out[3] = diffusionMod[0].process(out[3]);
        } else if (j == 3) {
            out[2] = diffusionMod[1].process(out[2]);
            out[3] = diffusionMod[2].process(out[3]);
        }
        const float a = out[kReadOrder[j][0]] * kPolarity[j][0];
        const float b = out[kReadOrder[j][1]] * kPolarity[j][1];
        const float c = out[kReadOrder[j][2]] * kPolarity[j][2];
        const float d = out[kReadOrder[j][3]] * kPolarity[j][3];
        // 0.5 times the 4×4 Hadamard matrix is orthogonal, so each stage keeps its level.
        channel = {0.5f * (a + b + c + d), 0.5f * (a - b + c - d), 0.5f * (a + b - c - d),
                   0.5f * (a - b - c + d)};
        if (j == stageCount - 1) diffused = channel;
    }

    std::array<float, 4> in;
    for (int k = 0; k < 4; ++k)
        in[k] = diffused[k] + feedback[k];
    std::array<float, 4> h;
    runLines(in, h);
    // lowState tracks a 90 Hz low-pass; subtracting it high-passes the damped output before the
    // gain.
    for (int k = 0; k < 4; ++k) {
        lowState[k] = (h[k] - lowState[k]) * highPassCoefficient + lowState[k];
        h[k] = (h[k] - lowState[k]) * gain[k];
    }
    feedBack(h);

    // Each side takes the difference of opposite channels, 0.65 from the tank and 0.5 from the
    // diffusion, then passes through its two output diffusers in series.
    const float left = 0.65f * (h[0] - h[2]) + 0.5f * (diffused[0] - diffused[2]);
    const float right = 0.65f * (h[1] - h[3]) + 0.5f * (diffused[1] - diffused[3]);
    return {outputDiffuser[1].process(outputDiffuser[0].process(left)),
            outputDiffuser[3].process(outputDiffuser[2].process(right))};
}

// The scratch arrays hold kMaxBlock samples, so n must not exceed it, nor the tank's blockLimit.
void N::AmbienceTank::processBlock(const float* x, float* left, float* right, int n) noexcept {
    float channel[4][kMaxBlock];
    addOffsets(x, channel[0], n);
    lanes::forEachLane(n, [&]<class T>(int i) {
        for (int k = 1; k < 4; ++k)
            lanes::put(channel[k] + i, lanes::at<T>(channel[0] + i));
    });
    // Every modulated delay's readings come first, their recursions side by side.
    std::array<ModulatedDiffuser::Ahead, 7> ahead;
    // Indices 0–2 are the diffusion delays and 3–6 the tank's, so &ahead[3] is the tank's part.
    // The tank delays are read here before the diffusion stages run, and runTankBlock finishes
    // them with its own line outputs.
    const bool ready = ModulatedDiffuser::readAhead(
        std::array<ModulatedDiffuser*, 7>{&diffusionMod[0], &diffusionMod[1], &diffusionMod[2],
                                          &tankMod[0], &tankMod[1], &tankMod[2], &tankMod[3]},
        ahead, n);
    const auto modulate = [&](int m, float* io) {
        if (ready)
            diffusionMod[m].finish(ahead[m], io, io, n);
        else
            diffusionMod[m].processBlock(io, io, n);
    };
    float diffused[4][kMaxBlock]; // the stage that feeds the tank
    for (int j = 0; j < 4; ++j) {
        float out[4][kMaxBlock];
        for (int k = 0; k < 4; ++k)
            diffusionLine[j][k].processBlock(channel[k], out[k], n);
        if (j == 2) {
            modulate(0, out[3]);
        } else if (j == 3) {
            modulate(1, out[2]);
            modulate(2, out[3]);
        }
        // out and channel are separate arrays, so channel can take the mix as the next stage's
        // input.
        lanes::forEachLane(n, [&]<class T>(int i) {
            const auto read = [&](int m) {
                return lanes::at<T>(out[kReadOrder[j][m]] + i) * kPolarity[j][m];
            };
            const T a = read(0), b = read(1), c = read(2), d = read(3);
            lanes::put(channel[0] + i, 0.5f * (a + b + c + d));
            lanes::put(channel[1] + i, 0.5f * (a - b + c - d));
            lanes::put(channel[2] + i, 0.5f * (a + b - c - d));
            lanes::put(channel[3] + i, 0.5f * (a - b - c + d));
        });
        // Whole arrays are copied: a fixed size copies inline.
        if (j == stageCount - 1) std::memcpy(diffused, channel, sizeof diffused);
    }
    float h[4][kMaxBlock];
    // The four lanes are the four channels, one group, so the shape ignores its group index.
    auto low = lanes::at<lanes::Float4>(lowState.data());
    runTankBlock([&diffused]<class T>(int k, int i) { return lanes::at<T>(diffused[k] + i); }, h, n,
                 ready ? &ahead[3] : nullptr,
                 [&low, coefficient = highPassCoefficient,
                  g = lanes::at<lanes::Float4>(gain.data())](int, lanes::Float4 x) {
                     low = (x - low) * coefficient + low;
                     return (x - low) * g;
                 });
    // Stored back so the next block or process call continues the high-pass.
    lanes::put(lowState.data(), low);
    lanes::forEachLane(n, [&]<class T>(int i) {
        const auto side = [&](int plus, int minus) {
            return 0.65f * (lanes::at<T>(h[plus] + i) - lanes::at<T>(h[minus] + i)) +
                   0.5f * (lanes::at<T>(diffused[plus] + i) - lanes::at<T>(diffused[minus] + i));
        };
        lanes::put(left + i, side(0, 2));
        lanes::put(right + i, side(1, 3));
    });
    // Processed in place, first then second diffuser per side, as in process.
    Diffuser::processInSeries(std::array<Diffuser*, 2>{&outputDiffuser[0], &outputDiffuser[1]},
                              left, left, n);
    Diffuser::processInSeries(std::array<Diffuser*, 2>{&outputDiffuser[2], &outputDiffuser[3]},
                              right, right, n);
}

// ---- HallTank ----

N::HallTank::HallTank() : FeedbackTank<8>(kHallTank) {
    // The qualified call sets the tank line lengths and gains for the starting size.
    for (int i = 0; i < 3; ++i)
        inputDiffuser[i] = Diffuser(kHallDiffuserCapacity[i], kHallDiffusion);
    setFixedDelays();
    FeedbackTank<8>::setSize(size);
    setDamping(dampingChoice);
}

void N::HallTank::setFixedDelays() noexcept {
    for (int i = 0; i < 3; ++i)
        inputDiffuser[i].setDelayMs(kHallDiffuserMs[i]);
}

// Affects only the three input diffusers, not the tank.
void N::HallTank::setDiffusion(float coefficient) noexcept {
    for (Diffuser& diffuser : inputDiffuser)
        diffuser.coefficient = coefficient;
}

// The same order as AmbienceTank::setSampleRate: rates, then fixed delays, lengths, gains and
// damping.
void N::HallTank::setSampleRate(float rate) noexcept {
    tankSampleRate(rate);
    setSampleRateOfAll(rate, inputDiffuser);
    setFixedDelays();
    FeedbackTank<8>::setSize(size);
    setDamping(dampingChoice);
}

void N::HallTank::clear() noexcept {
    clearTank();
    clearAll(inputDiffuser);
}

// Unlike the ambience, the hall diffuses its input before adding the offset.
N::StereoSample N::HallTank::process(float x) noexcept {
    for (Diffuser& diffuser : inputDiffuser)
        x = diffuser.process(x);
    x += nextOffset();

    std::array<float, 8> in;
    for (int k = 0; k < 8; ++k)
        in[k] = ((k & 1) ? -x : x) + feedback[k];
    std::array<float, 8> h;
    runLines(in, h);
    for (int k = 0; k < 8; ++k)
        h[k] *= gain[k];
    feedBack(h);

    // The two sign patterns are orthogonal (their products sum to zero), which decorrelates left
    // from right.
    return {0.4f * (h[0] + h[1] - h[2] - h[3] + h[4] + h[5] - h[6] - h[7]),
            0.4f * (h[0] - h[1] - h[2] + h[3] + h[4] - h[5] - h[6] + h[7])};
}

// The tank reads its own modulated delays ahead, and only gain shapes the damped output: no
// high-pass here.
void N::HallTank::processBlock(const float* x, float* left, float* right, int n) noexcept {
    float u[kMaxBlock];
    Diffuser::processInSeries(
        std::array<Diffuser*, 3>{&inputDiffuser[0], &inputDiffuser[1], &inputDiffuser[2]}, x, u, n);
    addOffsets(u, u, n);
    float h[8][kMaxBlock];
    const lanes::Float4 g[2] = {lanes::at<lanes::Float4>(gain.data()),
                                lanes::at<lanes::Float4>(gain.data() + 4)};
    // The odd lines take the input inverted.
    runTankBlock(
        [&u]<class T>(int k, int i) {
            const T v = lanes::at<T>(u + i);
            return k % 2 == 0 ? v : -v;
        },
        h, n, nullptr, [&g](int group, lanes::Float4 x) { return x * g[group]; });
    // The same output mixes as process, on four samples at a time.
    lanes::forEachLane(n, [&]<class T>(int i) {
        T v[8];
        for (int k = 0; k < 8; ++k)
            v[k] = lanes::at<T>(h[k] + i);
        lanes::put(left + i, 0.4f * (v[0] + v[1] - v[2] - v[3] + v[4] + v[5] - v[6] - v[7]));
        lanes::put(right + i, 0.4f * (v[0] - v[1] - v[2] + v[3] + v[4] - v[5] - v[6] + v[7]));
    });
}
