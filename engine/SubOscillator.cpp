#include "engine/SubOscillator.h"
#include "engine/WideVectors.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>

namespace zorvalinth::dsp {

void SubOscillator::prepare(double rate) noexcept {
    sampleRate = rate > 0.0 ? rate : 1.0;
    lowpassCoef = static_cast<float>(std::exp(-2.0 * std::numbers::pi * lowpassHz / sampleRate));
    smoothCoef = static_cast<float>(1.0 - std::exp(-1.0 / (sampleRate * 0.005)));
    outputScale = 0.70710677f;
    settling_ = settlingOf(lowpassCoef);
    reset();
}

void SubOscillator::reset() noexcept {
    toggleA = toggleB = false;
    activeType = type;
    level = carry = activeType == TwoOctavePulse ? 1.0f : -1.0f;
    warp = warpTarget;
    levelSmoothed = levelTarget;
    lowpassState = 0.0f;
    heldSteps_ = 0;
    position = 0.0f;
    pulseShape = false;
}

namespace {

constexpr float kPhaseToCycles = 1.0f / 4294967296.0f;

// Operator 1's phase in cycles after sample s of a block.
float cyclesAfter(std::uint32_t phase, std::uint32_t increment, int s) noexcept {
    return static_cast<float>(phase + increment * static_cast<std::uint32_t>(s + 1)) *
           kPhaseToCycles;
}

// Fills n values of a one-pole smoother x += (target - x) x coef and returns the last; a smoother
// whose next step changes nothing stays where it is, so that case is a plain fill.
float smooth(float x, float target, float coef, float* out, int n) noexcept {
    if (x + (target - x) * coef == x) {
        std::fill_n(out, n, x);
        return x;
    }
    for (int s = 0; s < n; ++s)
        out[s] = x += (target - x) * coef;
    return x;
}

// A triangle mixed into y[from, to) by warps, its positions following operator 1's phase.
struct TriangleMix {
    std::uint32_t phase, increment;
    float periods, span;
    const float* warps;
    float* y;
    int from, to;
};

template <float (*Shape)(float)>
[[gnu::always_inline]] inline void mixShape(const TriangleMix& m) noexcept {
    for (int s = m.from; s < m.to; ++s) {
        const float at =
            (m.periods + static_cast<float>(m.phase + m.increment * static_cast<std::uint32_t>(s)) *
                             kPhaseToCycles) *
            m.span;
        m.y[s] += (Shape(at) * 1.7320508f - m.y[s]) * m.warps[s];
    }
}

#if ZV_WIDE_VECTORS
template <float (*Shape)(float)> ZV_WIDE_TARGET void mixShapeWide(const TriangleMix& m) noexcept {
    mixShape<Shape>(m);
}
#endif

// The low-pass step towards x, as lowpass and skipStretch take it.
float lowpassStep(float state, float x, float coef) noexcept {
    return x + (state - x) * coef;
}

bool sameBits(float a, float b) noexcept {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// Far enough out to take in every state of the sub's low-pass, whose inputs stay within +-3; a
// state beyond would step as before.
constexpr float kSettleBound = 8.0f;
constexpr int kMostSettleSteps = 1 << 16;

} // namespace

SubOscillator::Settling SubOscillator::settlingOf(float coef) noexcept {
    Settling settling;
    settling.coef = coef;
    for (int up = 0; up < 2; ++up)
        for (int above = 0; above < 2; ++above) {
            const float x = up ? 1.0f : -1.0f;
            const float start = above ? kSettleBound : -kSettleBound;
            float state = start;
            Rest rest{0.0f, 0.0f, std::numeric_limits<float>::quiet_NaN(),
                      std::numeric_limits<int>::max()};
            for (int k = 0; k < kMostSettleSteps; ++k) {
                const float next = lowpassStep(state, x, coef);
                if (sameBits(next, state)) {
                    rest = {std::min(start, state), std::max(start, state), state, k};
                    break;
                }
                state = next;
            }
            settling.rests[up][above] = rest;
        }
    return settling;
}

void SubOscillator::processBlock(std::uint32_t phase, std::uint32_t increment, float* left,
                                 float* right, int n) noexcept {
    float y[kMaxBlock];
    bool held = false;
    if (!lowpassInputs(phase, increment, y, n, held)) return;
    lowpass(y, n, held);
    addOutput(y, left, right, n);
}

namespace {

// Calls run(from, to) for each stretch of samples [from, to) of a block of n, which runs up to
// the next sample in which operator 1 wraps.
template <class Run>
void eachStretch(std::uint32_t phase, std::uint32_t increment, int n, Run run) noexcept {
    constexpr std::uint64_t kCycle = 1ull << 32;
    for (int s = 0; s < n;) {
        const std::uint32_t after = phase + increment * static_cast<std::uint32_t>(s + 1);
        int next = n;
        if (after + std::uint64_t{increment} * static_cast<std::uint64_t>(n - s - 1) >= kCycle) {
            // The k-th advance from `after` wraps, at sample s + k.
            const std::uint64_t k = (kCycle - after + increment - 1) / increment;
            next = static_cast<int>(std::min<std::uint64_t>(n, s + k));
        }
        run(s, next);
        s = next;
    }
}

} // namespace

bool SubOscillator::lowpassInputs(std::uint32_t phase, std::uint32_t increment, float* y, int n,
                                  bool& held) noexcept {
    if (n <= 0) return false;
    if (unheard()) {
        eachStretch(phase, increment, n,
                    [&](int from, int to) { skipStretch(phase, increment, from, to); });
        advancePosition(cyclesAfter(phase, increment, n - 1));
        return false;
    }
    if (heldSteps_ != 0) takeHeldSteps();
    float warps[kMaxBlock];
    const float firstWarp = warp + (warpTarget - warp) * smoothCoef; // warps[0], or equal to it
    const float lastWarp = smooth(warp, warpTarget, smoothCoef, warps, n);
    const bool warped = firstWarp != 0.0f || lastWarp != 0.0f; // the smoother is monotonic
    eachStretch(phase, increment, n, [&](int from, int to) {
        runStretch(phase, increment, from, to, warped ? warps : nullptr, y);
    });
    warp = lastWarp;
    held = !warped;
    return true;
}

namespace {

// The sub's output of low-passed y: (y x scale + offset) x level x outputScale, added to both
// sides; levels null where the level holds at `level`.
struct SubOutput {
    const float* y;
    const float* levels;
    float level, scale, offset, outputScale;
};

[[gnu::always_inline]] inline void addSubOutput(const SubOutput& out, float* __restrict left,
                                                float* __restrict right, int n) noexcept {
    const float* __restrict y = out.y;
    const float scale = out.scale;
    const float offset = out.offset;
    const float outputScale = out.outputScale;
    if (out.levels == nullptr) {
        const float level = out.level;
        for (int s = 0; s < n; ++s) {
            const float u = (y[s] * scale + offset) * level * outputScale;
            left[s] += u;
            right[s] += u;
        }
        return;
    }
    const float* __restrict levels = out.levels;
    for (int s = 0; s < n; ++s) {
        const float u = (y[s] * scale + offset) * levels[s] * outputScale;
        left[s] += u;
        right[s] += u;
    }
}

#if ZV_WIDE_VECTORS
ZV_WIDE_TARGET void addSubOutputWide(const SubOutput& out, float* left, float* right,
                                     int n) noexcept {
    addSubOutput(out, left, right, n);
}
#endif

} // namespace

void SubOscillator::addOutput(const float* y, float* left, float* right, int n) noexcept {
    if (levelSmoothed == 0.0f && levelTarget == 0.0f) return; // silent, and stays so
    float levels[kMaxBlock];
    const float level = levelSmoothed;
    const bool holds = level + (levelTarget - level) * smoothCoef == level; // as smooth's fill
    if (!holds) levelSmoothed = smooth(levelSmoothed, levelTarget, smoothCoef, levels, n);
    const SubOutput out{y, holds ? nullptr : levels, level, scale, offset, outputScale};
#if ZV_WIDE_VECTORS
    if (hasWideVectors()) return addSubOutputWide(out, left, right, n);
#endif
    addSubOutput(out, left, right, n);
}

[[gnu::always_inline]] inline float
SubOscillator::startStretch(std::uint32_t phase, std::uint32_t increment, int from) noexcept {
    const std::uint32_t before = phase + increment * static_cast<std::uint32_t>(from);
    const std::uint32_t after = before + increment;
    Edge edge;
    if (after < before) edge = clock(static_cast<float>(after) / static_cast<float>(increment));
    const float first = edge.correction + carry;
    carry = edge.residual + level;
    return first;
}

[[gnu::always_inline]] inline void SubOscillator::runStretch(std::uint32_t phase,
                                                             std::uint32_t increment, int from,
                                                             int to, const float* warps,
                                                             float* y) noexcept {
    y[from] = startStretch(phase, increment, from);
    if (to - from > 1) {
        y[from + 1] = carry; // what is left of the edge of a clock just before
        std::fill(y + from + 2, y + to, level);
        carry = level;
    }
    if (warps != nullptr) {
        // Without a clock the dividers hold: the position follows operator 1 within one period.
        // Sample `from` reads the position and shape the sample before left, the others follow
        // operator 1 from there: all of them in one loop, that one then done again.
        const float first = y[from];
        mixTriangle(activeType == TwoOctavePulse, phase, increment, positionOffset(),
                    positionSpan(), warps, y, from, to);
        y[from] = first + (triangle() * 1.7320508f - first) * warps[from];
    }
    advancePosition(cyclesAfter(phase, increment, to - 1));
}

void SubOscillator::skipStretch(std::uint32_t phase, std::uint32_t increment, int from,
                                int to) noexcept {
    const float held = level;
    const float first = startStretch(phase, increment, from);
    // Without an edge in reach the whole stretch is at the held level.
    if (first == level && carry == level) {
        heldSteps_ += to - from;
        if (heldSteps_ > kMostSettleSteps) takeHeldSteps(); // a count that cannot overflow
        return;
    }
    const float coef = lowpassCoef;
    const float state = lowpassStep(settle(lowpassState, held, heldSteps_), first, coef);
    if (to - from == 1) {
        lowpassState = state;
        heldSteps_ = 0;
        return;
    }
    lowpassState = lowpassStep(state, carry, coef);
    carry = level;
    heldSteps_ = to - from - 2;
}

void SubOscillator::takeHeldSteps() noexcept {
    lowpassState = settle(lowpassState, level, heldSteps_);
    heldSteps_ = 0;
}

float SubOscillator::settle(float state, float x, int count) const noexcept {
    if (settling_.coef == lowpassCoef) {
        const Rest& rest = settling_.rests[x > 0.0f][state > x];
        if (count >= rest.steps && state >= rest.low && state <= rest.high) return rest.value;
    }
    // Once a step gives back its own bits, the rest of the held level changes nothing.
    for (int s = 0; s < count; ++s) {
        const float next = lowpassStep(state, x, lowpassCoef);
        if (sameBits(next, state)) break;
        state = next;
    }
    return state;
}

void SubOscillator::mixTriangle(bool pulse, std::uint32_t phase, std::uint32_t increment,
                                float periods, float span, const float* warps, float* y, int from,
                                int to) noexcept {
    const TriangleMix mix{phase, increment, periods, span, warps, y, from, to};
#if ZV_WIDE_VECTORS
    if (hasWideVectors())
        return pulse ? mixShapeWide<pulseTriangle>(mix) : mixShapeWide<plainTriangle>(mix);
#endif
    pulse ? mixShape<pulseTriangle>(mix) : mixShape<plainTriangle>(mix);
}

void SubOscillator::lowpass(float* y, int n, bool held) noexcept {
    const float coef = lowpassCoef;
    float state = lowpassState;
    if (!held) {
        for (int s = 0; s < n; ++s)
            y[s] = state = y[s] + (state - y[s]) * coef;
        lowpassState = state;
        return;
    }
    for (int s = 0; s < n; ++s) {
        const float x = y[s];
        const float next = lowpassStep(state, x, coef);
        y[s] = next;
        // Settled on x (the step gave back its own bits): it holds while the input does.
        if (sameBits(next, state))
            while (s + 1 < n && sameBits(y[s + 1], x))
                y[++s] = next;
        state = next;
    }
    lowpassState = state;
}

namespace {

// The low-passes of sub oscillators side by side, one vector lane each. Each lane reads and
// writes its own row of samples; spare lanes run on zeros and are dropped.
using LaneFloats = float __attribute__((vector_size(SubOscillator::kMaxLanes * sizeof(float))));

[[gnu::always_inline]] inline void lowpassLanes(float* const* rows, LaneFloats& state,
                                                const LaneFloats& coef, int n) noexcept {
    // On local copies the state and the rows stay in registers (the rows could alias them).
    float* row[SubOscillator::kMaxLanes];
    std::copy_n(rows, SubOscillator::kMaxLanes, row);
    const LaneFloats c = coef;
    LaneFloats y = state;
    for (int s = 0; s < n; ++s) {
        LaneFloats x;
        for (int l = 0; l < SubOscillator::kMaxLanes; ++l)
            x[l] = row[l][s];
        y = x + (y - x) * c;
        for (int l = 0; l < SubOscillator::kMaxLanes; ++l)
            row[l][s] = y[l];
    }
    state = y;
}

#if ZV_WIDE_VECTORS
ZV_WIDE_TARGET void lowpassLanesWide(float* const* rows, LaneFloats& state, const LaneFloats& coef,
                                     int n) noexcept {
    lowpassLanes(rows, state, coef, n);
}
#endif

void runLowpassLanes(float* const* rows, LaneFloats& state, const LaneFloats& coef, int n,
                     VectorWidth vectors) noexcept {
#if ZV_WIDE_VECTORS
    if (vectors == VectorWidth::Wide && hasWideVectors())
        return lowpassLanesWide(rows, state, coef, n);
#endif
    (void)vectors;
    lowpassLanes(rows, state, coef, n);
}

} // namespace

void SubOscillator::processLanes(const Lane* lanes, int count, int n,
                                 VectorWidth vectors) noexcept {
    float y[kMaxLanes][kMaxBlock];
    float spare[kMaxBlock];
    float* rows[kMaxLanes];
    const Lane* running[kMaxLanes];
    bool held = false;
    int width = 0;
    for (int k = 0; k < count; ++k) {
        const Lane& lane = lanes[k];
        if (lane.sub->lowpassInputs(lane.phase, lane.increment, y[width], n, held))
            running[width++] = &lane;
    }
    if (width == 1) {
        running[0]->sub->lowpass(y[0], n, held);
    } else if (width > 1) {
        LaneFloats state = {};
        LaneFloats coef = {};
        for (int l = 0; l < width; ++l) {
            rows[l] = y[l];
            state[l] = running[l]->sub->lowpassState;
            coef[l] = running[l]->sub->lowpassCoef;
        }
        std::fill_n(spare, n, 0.0f);
        std::fill(rows + width, rows + kMaxLanes, static_cast<float*>(spare));
        runLowpassLanes(rows, state, coef, n, vectors);
        for (int l = 0; l < width; ++l)
            running[l]->sub->lowpassState = state[l];
    }
    for (int l = 0; l < width; ++l)
        running[l]->sub->addOutput(y[l], running[l]->left, running[l]->right, n);
}

} // namespace zorvalinth::dsp
