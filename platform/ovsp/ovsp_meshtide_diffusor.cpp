#include "platform/ovsp/ovsp_meshtide_diffusor.h"

#include "platform/ovsp/ovsp_convert.h"
#include "platform/ovsp/ovsp_denormal.h"
#include "platform/ovsp/ovsp_filter_rbj_pair.h"
#include "platform/ovsp/ovsp_meshtide_loops.h"
#include "platform/ovsp/ovsp_phase.h"
#include "platform/ovsp/ovsp_reverb_lanes.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

namespace ovsp_meshtide {

namespace {

using ovsp_reverb_lanes::at;
using ovsp_reverb_lanes::Float4;
using ovsp_reverb_lanes::Int4;
using ovsp_reverb_lanes::put;
using ovsp_reverb_lanes::splat;

// |x| where it is smaller than `smallest`, lane by lane; a NaN compares false and leaves it.
Float4 smaller(const Float4& smallest, const Float4& x) noexcept {
    const Float4 size = std::bit_cast<Float4>(std::bit_cast<Int4>(x) & 0x7fffffff);
    return size < smallest ? size : smallest;
}

// The lanes of `smallest` below the normal range: where a flush would have changed a value.
Int4 belowNormal(const Float4& smallest) noexcept {
    return smallest < std::numeric_limits<float>::min();
}

constexpr float kPhaseSpan = 1000.0f;
constexpr int kStages = 10;
// The stages' sweeps run four to a vector; the last two lanes are idle.
constexpr int kSweepGroups = 3;
// Sweep offsets (in 1/1000 of a cycle) of stages 2-4 and 5-9; stages 0 and 1 use offset 0.
alignas(16) constexpr float kStageOffset[4 * kSweepGroups] = {0,   0,   200,  400,  600, 500,
                                                              700, 900, 1100, 1300, 0,   0};

// The sine table read at `phase` plus each lane's offset, linearly interpolated. The index is
// limited in float before the truncation, which gives the integer clamp's index for every
// phase, NaN (index 0) and the infinities included.
Float4 sweeps(const float (&sine)[2500], float phase, const Float4& offset) noexcept {
    const Float4 p = phase + offset;
    Float4 limited = p > 0.0f ? p : splat<Float4>(0.0f);
    limited = limited < 2498.0f ? limited : splat<Float4>(2498.0f);
    const ovsp_reverb_lanes::Int4 i = ovsp_reverb_lanes::truncate(limited);
    const Float4 f = p - ovsp_reverb_lanes::toFloat(i);
    const Float4 here{sine[i[0]], sine[i[1]], sine[i[2]], sine[i[3]]};
    const Float4 next{sine[i[0] + 1], sine[i[1] + 1], sine[i[2] + 1], sine[i[3] + 1]};
    return (1.0f - f) * here + f * next;
}

// DelayBuffer::setDelaySamples on the `count` stages from `group`, four to a vector with the
// scalar code's limits and rounding in each lane.
void setDelays(const std::unique_ptr<DiffusorStage>* group, int count,
               const Float4& samples) noexcept {
    using ovsp_reverb_lanes::Int4;
    Float4 longest;
    Int4 writeIndex, capacity;
    for (int lane = 0; lane < 4; ++lane) {
        const DiffusorStage& s = *group[std::min(lane, count - 1)];
        longest[lane] = static_cast<float>(s.capacity - 2);
        writeIndex[lane] = s.writeIndex;
        capacity[lane] = s.capacity;
    }
    const Float4 zero = splat<Float4>(0.0f);
    Float4 d = samples > zero ? (longest < samples ? longest : samples) : zero;
    d = d < 1.0f ? d + 1.0f : d;
    const Int4 whole = ovsp_reverb_lanes::truncate(d);
    const Float4 eta = 1.0f - (d - ovsp_reverb_lanes::toFloat(whole));
    Int4 readIndex = writeIndex - (whole + 1);
    readIndex = readIndex < 0 ? readIndex + capacity : readIndex;
    for (int lane = 0; lane < count; ++lane) {
        DiffusorStage& s = *group[lane];
        s.integerDelay = whole[lane];
        s.eta = eta[lane];
        s.readIndex = readIndex[lane];
    }
}

} // namespace

Diffusor::Diffusor() {
    for (auto& s : stage)
        s = std::make_unique<DiffusorStage>();
    for (ovsp_filter_rbj_high_pass& hp : diffusorHighPass)
        hp.setFrequency(350.0f);
    for (int m = 0; m < 2500; ++m)
        vaporSine[m] = static_cast<float>(std::sin(2.0 * std::numbers::pi * m / 1000.0));
    vaporTimeSamples = 0.01025f * sampleRate;
    vaporIncrement = 16.0f * vaporRate * 1000.0f / sampleRate;
}

void Diffusor::setSampleRate(float rate) noexcept {
    sampleRate = rate;
    for (int c = 0; c < 2; ++c) {
        diffusorLowPass[c].setSampleRate(rate);
        diffusorHighPass[c].setSampleRate(rate);
    }
    for (auto& s : stage)
        s->setSampleRate(rate);
    for (LinearRamp* ramp : {&vaporTimeRamp, &vaporMixRamp, &vaporDepthRamp, &loCutRamp})
        ramp->setTimes(ramp->upTime, rate);
    tickCounter = 0;
    vaporTimeSamples = (vaporTime * 0.0195f + 0.0005f) * rate;
    vaporIncrement = 16.0f * vaporRate * 1000.0f / rate;
}

void Diffusor::clear() noexcept {
    for (auto& s : stage) {
        s->clear();
        s->lastOutput = 0.0f;
    }
    for (int c = 0; c < 2; ++c) {
        diffusorLowPass[c].clear();
        diffusorHighPass[c].reset();
    }
    tickCounter = 0;
}

void Diffusor::settleGlides() noexcept {
    vaporMixRamp.jumpTo(vaporMix);
    loCutRamp.jumpTo(loCut);
    vaporDepthRamp.jumpTo(vaporDepth);
    vaporTimeRamp.jumpTo(vaporTimeSamples);
}

void Diffusor::setRate(float hz) noexcept {
    vaporRate = hz;
    vaporIncrement = 16.0f * hz * 1000.0f / sampleRate;
}

void Diffusor::setTime(float amount) noexcept {
    vaporTime = amount;
    vaporTimeSamples = (amount * 0.0195f + 0.0005f) * sampleRate; // 0.5 ms to 20 ms
}

void Diffusor::setDiffusion(float amount) noexcept {
    for (auto& s : stage)
        s->coefficient = diffusorStageCoefficient(amount);
}

void Diffusor::controlTick() noexcept {
    const float mix = vaporMixRamp.next(vaporMix);
    loCutAmount = loCutRamp.next(loCut);
    const float depth = vaporDepthRamp.next(vaporDepth);
    const float time = vaporTimeRamp.next(vaporTimeSamples);
    vaporDry = 1.0f - mix * mix;
    vaporWet = 1.0f - (mix - 1.0f) * (mix - 1.0f);
    vaporPhase += vaporIncrement;
    if (vaporPhase >= kPhaseSpan) vaporPhase -= kPhaseSpan;
    // The first left stage is longer (0.5 ms plus half the time) to set the chains apart.
    const float first = 0.0005f * sampleRate + 0.51f * time;
    for (int g = 0; g < kSweepGroups; ++g) {
        const Float4 scale = g == 0 ? Float4{first, time, time, time} : splat<Float4>(time);
        const Float4 delay =
            (sweeps(vaporSine, vaporPhase, at<Float4>(&kStageOffset[4 * g])) * depth + 1.0f) *
            scale;
        setDelays(&stage[4 * g], std::min(4, kStages - 4 * g), delay);
    }
}

// The 16-frame blocks run stage by stage: each stage is a causal filter of its own, so a block
// through stage 4, then 3, ... gives the frame-by-frame bits.
namespace {

constexpr int kRow = Diffusor::kTickFrames + 1;

// Frames a stage runs before its reading or writing head wraps, at most `n`.
int framesBeforeWrap(const DiffusorStage& s, int n) noexcept {
    return std::min({n, s.capacity - s.readIndex, s.capacity - s.writeIndex});
}

int movedOn(const DiffusorStage& s, int head, int n) noexcept {
    return head + n >= s.capacity ? head + n - s.capacity : head + n;
}

// Hands the heads and the recursion back to the stage after `n` frames.
void keep(DiffusorStage& s, float state, float last, int n) noexcept {
    s.state = state;
    s.lastOutput = last;
    s.buffer.markWritten();
    s.readIndex = movedOn(s, s.readIndex, n);
    s.writeIndex = movedOn(s, s.writeIndex, n);
}

// A stage over a stretch of frames that wraps neither head, with its heads and recursion in
// registers.
class StageStretch {
public:
    explicit StageStretch(DiffusorStage& s) noexcept
        : stage(s), reading(s.buffer.get() + s.readIndex), writing(s.buffer.get() + s.writeIndex),
          older(s.readIndex >= 1 ? reading[-1] : s.buffer[s.lastIndex]), eta(s.eta),
          coefficient(s.coefficient), state(s.state), last(s.lastOutput) {}

    // ModLine::read and write, the all-pass around them. The sample older than a reading is
    // the one read the frame before: the frames between never write there.
    [[nodiscard]] float step(float u) noexcept {
        const float v = ovsp_flush(u - coefficient * last);
        const float current = *reading++;
        state = ovsp_flush(older + eta * (current - state));
        older = current;
        *writing++ = v;
        last = state;
        return coefficient * v + state;
    }

    void keep(int n) noexcept { ovsp_meshtide::keep(stage, state, last, n); }

private:
    DiffusorStage& stage;
    const float* reading;
    float* writing;
    float older, eta, coefficient, state, last;
};

// Stage a of the left chain and stage b of the right one over n frames of their signals, the
// two independent recursions in one loop.
void runStagePair(DiffusorStage& a, DiffusorStage& b, float* left, float* right, int n) noexcept {
    for (int done = 0; done < n;) {
        const int stretch = framesBeforeWrap(b, framesBeforeWrap(a, n - done));
        StageStretch sa(a), sb(b);
        for (const int end = done + stretch; done < end; ++done) {
            left[done] = sa.step(left[done]);
            right[done] = sb.step(right[done]);
        }
        sa.keep(stretch);
        sb.keep(stretch);
    }
}

// A tick whose readings all lie in samples written before it (every integer delay at least
// n - 1) reads ahead: the interpolators' recursions depend on the buffers alone, so they run
// first, four stages per vector, and the all-passes then run four frames per vector.
struct ReadAhead {
    static constexpr int kLanes = 12; // the stages and two idle lanes

    // A row per lane: the samples from the one before the reading head on, then the
    // interpolator's outputs after the output before the tick.
    float samples[kLanes][kRow];
    float outputs[kLanes][kRow];

    [[nodiscard]] static bool fits(const std::unique_ptr<DiffusorStage> (&stage)[kStages],
                                   int n) noexcept;
    static void fetch(const DiffusorStage& s, float* row) noexcept;
    void interpolate(const std::unique_ptr<DiffusorStage> (&stage)[kStages], int n) noexcept;
    // The interpolators' recursions over n frames; Flush false leaves the flush out of them and
    // returns whether a flush would have changed nothing.
    template <bool Flush>
    bool recursions(const std::unique_ptr<DiffusorStage> (&stage)[kStages], int n) noexcept;
    void allPasses(const std::unique_ptr<DiffusorStage> (&stage)[kStages], float* left,
                   float* right, int n) const noexcept;
};

bool ReadAhead::fits(const std::unique_ptr<DiffusorStage> (&stage)[kStages], int n) noexcept {
    return std::all_of(std::begin(stage), std::end(stage),
                       [n](const auto& s) { return s->integerDelay >= n - 1; });
}

// A whole tick's row, also where the tick is shorter: samples past it are read, not used.
void ReadAhead::fetch(const DiffusorStage& s, float* row) noexcept {
    const int first = s.readIndex >= 1 ? s.readIndex - 1 : s.lastIndex;
    if (first + kRow <= s.capacity) {
        std::copy_n(&s.buffer[first], kRow, row);
        return;
    }
    for (int j = 0, index = first; j < kRow; ++j, index = index == s.lastIndex ? 0 : index + 1)
        row[j] = s.buffer[index];
}

// The flush sits on each recursion's chain, a third of its latency, and changes a state only
// where its exponent bits are all zero (zeros included). The recursions run without it first,
// keeping their states' smallest magnitude aside; where one came below the normal range they
// run again with it.
void ReadAhead::interpolate(const std::unique_ptr<DiffusorStage> (&stage)[kStages],
                            int n) noexcept {
    if (!recursions<false>(stage, n)) static_cast<void>(recursions<true>(stage, n));
}

template <bool Flush>
bool ReadAhead::recursions(const std::unique_ptr<DiffusorStage> (&stage)[kStages], int n) noexcept {
    constexpr int kGroups = kLanes / 4;
    Float4 eta[kGroups] = {}, state[kGroups] = {}, older[kGroups];
    for (int k = 0; k < kStages; ++k) {
        eta[k / 4][k % 4] = stage[k]->eta;
        state[k / 4][k % 4] = stage[k]->state;
    }
    for (int g = 0; g < kGroups; ++g)
        older[g] = Float4{samples[4 * g][0], samples[4 * g + 1][0], samples[4 * g + 2][0],
                          samples[4 * g + 3][0]};
    // One per group, so that the groups' chains stay apart.
    [[maybe_unused]] Float4 smallest[kGroups];
    std::fill_n(smallest, kGroups, splat<Float4>(std::numeric_limits<float>::max()));
    for (int first = 1; first <= n; first += 4)
        for (int g = 0; g < kGroups; ++g) {
            Float4 x[4];
            for (int lane = 0; lane < 4; ++lane)
                x[lane] = at<Float4>(&samples[4 * g + lane][first]);
            ovsp_reverb_lanes::transpose(x); // rows of frames to frames of stages
            for (Float4& current : x) {
                const Float4 next = older[g] + eta[g] * (current - state[g]);
                if constexpr (Flush) {
                    state[g] = ovsp_reverb_lanes::flush(next);
                } else {
                    state[g] = next;
                    smallest[g] = smaller(smallest[g], next);
                }
                older[g] = current;
                current = state[g];
            }
            ovsp_reverb_lanes::transpose(x);
            for (int lane = 0; lane < 4; ++lane)
                put(&outputs[4 * g + lane][first], x[lane]);
        }
    if constexpr (Flush) return true;
    Int4 below{};
    for (const Float4& m : smallest)
        below |= belowNormal(m);
    return (below[0] | below[1] | below[2] | below[3]) == 0;
}

// The all-passes around the interpolators' outputs, on the chains' signals in place: four frames
// at a time through stages 4 to 0 (left) and 9 to 5 (right), so that the frames stay in
// registers from stage to stage. What a stage writes goes into its buffer at the writing head.
void ReadAhead::allPasses(const std::unique_ptr<DiffusorStage> (&stage)[kStages], float* left,
                          float* right, int n) const noexcept {
    float wrapped[kStages][Diffusor::kTickFrames];
    float* written[kStages];
    float c[kStages];
    for (int k = 0; k < kStages; ++k) {
        DiffusorStage& s = *stage[k];
        written[k] = s.writeIndex + n <= s.capacity ? &s.buffer[s.writeIndex] : wrapped[k];
        c[k] = s.coefficient;
    }
    ovsp_reverb_lanes::forEachLane(n, [&]<class T>(int i) {
        const auto pass = [&](int k, T u) {
            const T v = ovsp_reverb_lanes::flush(u - splat<T>(c[k]) * at<T>(&outputs[k][i]));
            put(written[k] + i, v);
            return splat<T>(c[k]) * v + at<T>(&outputs[k][i + 1]);
        };
        T l = at<T>(left + i), r = at<T>(right + i);
        for (int k = 4; k >= 0; --k) {
            l = pass(k, l);
            r = pass(k + 5, r);
        }
        put(left + i, l);
        put(right + i, r);
    });
    for (int k = 0; k < kStages; ++k) {
        DiffusorStage& s = *stage[k];
        if (written[k] == wrapped[k]) {
            const int head = s.capacity - s.writeIndex;
            std::copy_n(wrapped[k], head, &s.buffer[s.writeIndex]);
            std::copy_n(wrapped[k] + head, n - head, s.buffer.get());
        }
        keep(s, outputs[k][n], outputs[k][n], n);
    }
}

// The two channels' tone filters in the lanes of one vector (left, right; the other two idle),
// each lane doing the scalar filters' arithmetic in their order.
class ToneLanes {
public:
    ToneLanes(const OnePoleFilter (&low)[2], const ovsp_filter_rbj_high_pass (&high)[2]) noexcept
        : lowB0{low[0].b0, low[1].b0}, lowB1{low[0].b1, low[1].b1}, lowA1{low[0].a1, low[1].a1},
          lowX1{low[0].x1, low[1].x1}, lowY1{low[0].y1, low[1].y1}, lowCut(high[0], high[1]) {}

    // OnePoleFilter::process: the tone low-pass. Flush false leaves the flush out of its
    // recursion and keeps its outputs' smallest size aside.
    template <bool Flush> [[nodiscard]] Float4 low(const Float4& x) noexcept {
        const Float4 y = lowB0 * x + lowB1 * lowX1 - lowA1 * lowY1;
        if constexpr (Flush) {
            lowY1 = ovsp_reverb_lanes::flush(y);
        } else {
            lowY1 = y;
            smallest = smaller(smallest, y);
        }
        lowX1 = x;
        return lowY1;
    }

    // Whether low<false> gave the flushed filter's outputs in the channels' lanes.
    [[nodiscard]] bool asFlushed() const noexcept {
        const Int4 below = belowNormal(smallest);
        return (below[0] | below[1]) == 0;
    }

    // ovsp_filter_rbj::step: the low cut.
    [[nodiscard]] Float4 high(const Float4& x) noexcept { return lowCut.step(x); }

    void keep(OnePoleFilter (&low)[2], ovsp_filter_rbj_high_pass (&high)[2]) const noexcept {
        for (int c = 0; c < 2; ++c) {
            low[c].x1 = lowX1[c];
            low[c].y1 = lowY1[c];
        }
        lowCut.save(high[0], high[1]);
    }

private:
    Float4 lowB0, lowB1, lowA1, lowX1, lowY1;
    ovsp_filter_rbj_pair lowCut;
    Float4 smallest = splat<Float4>(std::numeric_limits<float>::max());
};

} // namespace

// The filters run frame by frame and keep their outputs as (left, right) pairs; the mix with the
// dry input then runs off their recursions, two frames to a vector. The low-pass's flush, on its
// recursion's chain, runs only where a state comes below the normal range, as the
// interpolators' does.
void Diffusor::tone(const float* const chainOut[2], const float* const dry[2], float* const out[2],
                    int n) noexcept {
    float lows[2 * kTickFrames], cuts[2 * kTickFrames];
    if (!toneFilters<false>(chainOut, lows, cuts, n))
        static_cast<void>(toneFilters<true>(chainOut, lows, cuts, n));
    mix(lows, cuts, dry, out, n);
}

template <bool Flush>
bool Diffusor::toneFilters(const float* const chainOut[2], float* lows, float* cuts,
                           int n) noexcept {
    ToneLanes lanes(diffusorLowPass, diffusorHighPass);
    for (int i = 0; i < n; ++i) {
        const Float4 h = lanes.low<Flush>(Float4{chainOut[0][i], chainOut[1][i]});
        std::memcpy(&lows[2 * i], &h, 2 * sizeof(float));
        const Float4 l = lanes.high(h);
        std::memcpy(&cuts[2 * i], &l, 2 * sizeof(float));
    }
    if (!Flush && !lanes.asFlushed()) return false;
    lanes.keep(diffusorLowPass, diffusorHighPass);
    return true;
}

// Each lane and the tail do the same products and sums in the same order.
void Diffusor::mix(const float* lows, const float* cuts, const float* const dry[2],
                   float* const out[2], int n) const noexcept {
    const float wet = vaporWet, dryGain = vaporDry, cut = loCutAmount, pass = 1.0f - loCutAmount;
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const Float4 left = at<Float4>(dry[0] + i), right = at<Float4>(dry[1] + i);
        const Float4 d[2] = {__builtin_shufflevector(left, right, 0, 4, 1, 5),
                             __builtin_shufflevector(left, right, 2, 6, 3, 7)};
        Float4 y[2];
        for (int j = 0; j < 2; ++j)
            y[j] = wet * (pass * at<Float4>(lows + 2 * i + 4 * j) +
                          cut * at<Float4>(cuts + 2 * i + 4 * j)) +
                   dryGain * d[j];
        put(out[0] + i, __builtin_shufflevector(y[0], y[1], 0, 2, 4, 6));
        put(out[1] + i, __builtin_shufflevector(y[0], y[1], 1, 3, 5, 7));
    }
    for (; i < n; ++i)
        for (int c = 0; c < 2; ++c)
            out[c][i] =
                wet * (pass * lows[2 * i + c] + cut * cuts[2 * i + c]) + dryGain * dry[c][i];
}

void Diffusor::runAhead(float* left, float* right, int n) noexcept {
    ReadAhead ahead;
    for (int k = 0; k < kStages; ++k) {
        ahead.fetch(*stage[k], ahead.samples[k]);
        ahead.outputs[k][0] = stage[k]->lastOutput;
    }
    // Ones in the idle lanes hold their recursions at 1, clear of the flush.
    std::fill_n(&ahead.samples[kStages][0], (ReadAhead::kLanes - kStages) * kRow, 1.0f);
    ahead.interpolate(stage, n);
    ahead.allPasses(stage, left, right, n);
}

void Diffusor::runTick(const float* inL, const float* inR, float* outL, float* outR,
                       int n) noexcept {
    float left[kTickFrames], right[kTickFrames];
    std::copy_n(inL, n, left);
    std::copy_n(inR, n, right);
    if (ReadAhead::fits(stage, n))
        runAhead(left, right, n);
    else
        for (int k = 4; k >= 0; --k)
            runStagePair(*stage[k], *stage[k + 5], left, right, n);
    const float* const chainOut[2] = {left, right};
    const float* const dry[2] = {inL, inR};
    float* const out[2] = {outL, outR};
    tone(chainOut, dry, out, n);
}

void Diffusor::passSilence(std::int64_t frames) noexcept {
    if (frames <= 0) return;
    const int first = (kTickFrames - tickCounter) % kTickFrames; // frames before the next tick
    const int left = static_cast<int>((tickCounter + frames) % kTickFrames);
    if (frames > first) {
        const std::int64_t ticks = (frames - 1 - first) / kTickFrames + 1;
        vaporPhase = ovsp_phase_after(vaporPhase, vaporIncrement, ticks - 1, kPhaseSpan);
        vaporMixRamp.pass(vaporMix, ticks - 1);
        loCutRamp.pass(loCut, ticks - 1);
        vaporDepthRamp.pass(vaporDepth, ticks - 1);
        vaporTimeRamp.pass(vaporTimeSamples, ticks - 1);
        controlTick(); // the last tick sets the stages' delays
    }
    tickCounter = left;
}

void Diffusor::process(const float* inL, const float* inR, float* outL, float* outR,
                       int frames) noexcept {
    int i = 0;
    while (i < frames) {
        if (tickCounter == 0) controlTick();
        const int n = std::min(frames - i, kTickFrames - tickCounter);
        tickCounter = (tickCounter + n) % kTickFrames;
        runTick(inL + i, inR + i, outL + i, outR + i, n);
        i += n;
    }
}

} // namespace ovsp_meshtide
