#include "engine/ovsp/ovsp_meshtide_diffusor.h"

#include "engine/ovsp/ovsp_convert.h"
#include "engine/ovsp/ovsp_denormal.h"
#include "engine/ovsp/ovsp_phase.h"
#include "engine/ovsp/ovsp_reverb_lanes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ovsp_meshtide {

namespace {
constexpr float kPhaseSpan = 1000.0f;
// Sweep offsets (in 1/1000 of a cycle) of stages 2-4 and 5-9; stages 0 and 1 use offset 0.
constexpr float kStageOffset[10] = {0, 0, 200, 400, 600, 500, 700, 900, 1100, 1300};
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
        s->coefficient = -0.6f * amount;
}

float Diffusor::sweep(float offset) const noexcept {
    const float p = vaporPhase + offset;
    const int i = std::clamp(ovsp_to_int(p), 0, 2498);
    const float f = p - static_cast<float>(i);
    return (1.0f - f) * vaporSine[i] + f * vaporSine[i + 1];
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
    stage[0]->setDelaySamples((sweep(0.0f) * depth + 1.0f) * (0.0005f * sampleRate + 0.51f * time));
    for (int k = 1; k < 10; ++k)
        stage[k]->setDelaySamples((sweep(kStageOffset[k]) * depth + 1.0f) * time);
}

// The 16-frame blocks run stage by stage: each stage is a causal filter of its own, so a block
// through stage 4, then 3, ... gives the frame-by-frame bits.
namespace {

using ovsp_reverb_lanes::at;
using ovsp_reverb_lanes::Float4;
using ovsp_reverb_lanes::put;
using ovsp_reverb_lanes::splat;

constexpr int kStages = 10;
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
    static void allPass(DiffusorStage& s, const float* row, float* u, int n) noexcept;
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

void ReadAhead::interpolate(const std::unique_ptr<DiffusorStage> (&stage)[kStages],
                            int n) noexcept {
    constexpr int kGroups = kLanes / 4;
    Float4 eta[kGroups] = {}, state[kGroups] = {}, older[kGroups];
    for (int k = 0; k < kStages; ++k) {
        eta[k / 4][k % 4] = stage[k]->eta;
        state[k / 4][k % 4] = stage[k]->state;
    }
    for (int g = 0; g < kGroups; ++g)
        older[g] = Float4{samples[4 * g][0], samples[4 * g + 1][0], samples[4 * g + 2][0],
                          samples[4 * g + 3][0]};
    for (int first = 1; first <= n; first += 4)
        for (int g = 0; g < kGroups; ++g) {
            Float4 x[4];
            for (int lane = 0; lane < 4; ++lane)
                x[lane] = at<Float4>(&samples[4 * g + lane][first]);
            ovsp_reverb_lanes::transpose(x); // rows of frames to frames of stages
            for (Float4& current : x) {
                state[g] = ovsp_reverb_lanes::flush(older[g] + eta[g] * (current - state[g]));
                older[g] = current;
                current = state[g];
            }
            ovsp_reverb_lanes::transpose(x);
            for (int lane = 0; lane < 4; ++lane)
                put(&outputs[4 * g + lane][first], x[lane]);
        }
}

// The all-pass of one stage around its interpolator's outputs `row`, on the signal u in place;
// what it writes goes into the buffer at the writing head.
void ReadAhead::allPass(DiffusorStage& s, const float* row, float* u, int n) noexcept {
    float wrapped[Diffusor::kTickFrames];
    const bool straight = s.writeIndex + n <= s.capacity;
    float* const written = straight ? &s.buffer[s.writeIndex] : wrapped;
    const float c = s.coefficient;
    ovsp_reverb_lanes::forEachLane(n, [&]<class T>(int i) {
        const T v = ovsp_reverb_lanes::flush(at<T>(u + i) - splat<T>(c) * at<T>(row + i));
        put(written + i, v);
        put(u + i, splat<T>(c) * v + at<T>(row + i + 1));
    });
    if (!straight) {
        const int head = s.capacity - s.writeIndex;
        std::copy_n(wrapped, head, &s.buffer[s.writeIndex]);
        std::copy_n(wrapped + head, n - head, s.buffer.get());
    }
    keep(s, row[n], row[n], n);
}

} // namespace

// The two channels' filters side by side, copied out for the tick so that their states stay in
// registers while the outputs are stored.
void Diffusor::tone(const float* const chainOut[2], const float* const dry[2], float* const out[2],
                    int n) noexcept {
    OnePoleFilter lowL = diffusorLowPass[0], lowR = diffusorLowPass[1];
    ovsp_filter_rbj_high_pass highL = diffusorHighPass[0], highR = diffusorHighPass[1];
    const float wet = vaporWet, dryGain = vaporDry, cut = loCutAmount, pass = 1.0f - cut;
    const auto toned = [&](OnePoleFilter& low, ovsp_filter_rbj_high_pass& high, float x,
                           float dryIn) {
        const float h = low.process(x);
        const float l = high.step(h);
        return wet * (pass * h + cut * l) + dryGain * dryIn;
    };
    for (int i = 0; i < n; ++i) {
        out[0][i] = toned(lowL, highL, chainOut[0][i], dry[0][i]);
        out[1][i] = toned(lowR, highR, chainOut[1][i], dry[1][i]);
    }
    diffusorLowPass[0] = lowL;
    diffusorLowPass[1] = lowR;
    diffusorHighPass[0] = highL;
    diffusorHighPass[1] = highR;
}

void Diffusor::runAhead(float* left, float* right, int n) noexcept {
    ReadAhead ahead;
    for (int k = 0; k < kStages; ++k) {
        ahead.fetch(*stage[k], ahead.samples[k]);
        ahead.outputs[k][0] = stage[k]->lastOutput;
    }
    std::fill_n(&ahead.samples[kStages][0], (ReadAhead::kLanes - kStages) * kRow, 0.0f);
    ahead.interpolate(stage, n);
    for (int k = 4; k >= 0; --k) {
        ahead.allPass(*stage[k], ahead.outputs[k], left, n);
        ahead.allPass(*stage[k + 5], ahead.outputs[k + 5], right, n);
    }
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
