/*
 * Runs two phaser sections, A and B, side by side over one block, with each section in one lane of
 * a four-float vector. runSectionPair turns each section's stage flag into a template
 * instantiation. runPair wakes both sections, copies their filter, smoothing, feedback and
 * all-pass state into a SectionPair, runs the block and writes that state back with save(). When
 * the chains differ in length, the longer chain's extra stages run as plain floats on its lane
 * only.
 */
#include "platform/ovsp/ovsp_swirlane_pair.h"

#include "platform/ovsp/ovsp_filter_rbj_pair.h"

#include <algorithm>

namespace ovsp_swirlane {

namespace {

// Section A in lane 0, B in lane 1; lanes 2 and 3 stay at zero. Each lane rounds as the scalar
// float code does, so the pair gives the frame loop's bits.
using PairLanes = ovsp_reverb_lanes::Float4;
// Two-lane float and double vectors, used only for the double-precision output filter of lanes 0
// and 1.
typedef float PairFloats __attribute__((vector_size(8)));
typedef double PairDoubles __attribute__((vector_size(16)));

[[nodiscard]] inline PairLanes pairOf(float a, float b) noexcept {
    return PairLanes{a, b, 0.0f, 0.0f};
}

// Converts lanes 0 and 1 to double and drops the two idle lanes.
[[nodiscard]] inline PairDoubles widen(const PairLanes& x) noexcept {
    return __builtin_convertvector(__builtin_shufflevector(x, x, 0, 1), PairDoubles);
}

// Rounds both doubles to float and fills lanes 2 and 3 with zero, restoring the four-lane shape.
[[nodiscard]] inline PairLanes narrow(const PairDoubles& x) noexcept {
    const PairFloats f = __builtin_convertvector(x, PairFloats);
    return __builtin_shufflevector(f, PairFloats{}, 0, 1, 2, 3);
}

// Stages count - 1 down to 0 of an all-pass chain, as PhaserSection::process() runs them, on one
// lane or on a vector of them.
template <int kCount, class T, int kSize>
[[gnu::always_inline]] inline T allPasses(T v, const T& c, T (&x1)[kSize],
                                          T (&y1)[kSize]) noexcept {
#pragma GCC unroll 12
    // Each stage computes y = c*v + x1 - c*y1 with one coefficient c shared by all stages, where
    // x1 and y1 hold the stage's previous input and output. With kCount 6 the stages run 5, 4,
    // ..., 0.
    for (int k = kCount - 1; k >= 0; --k) {
        const T y = c * v + x1[k] - c * y1[k];
        x1[k] = v;
        y1[k] = y;
        v = y;
    }
    return v;
}

// PhaserSection::process() for both sections, which have kStagesA and kStagesB stages. The
// stages only the longer chain has run on its lane alone before the shared ones.
template <int kStagesA, int kStagesB> class SectionPair {
public:
    // Every state the block changes, and every constant it reads, is copied into lanes. The three
    // filter pairs are built from each side's filters.
    SectionPair(const PairSide& a, const PairSide& b) noexcept
        : sideA(a), sideB(b), input(a.inputFilter, b.inputFilter),
          feedback(a.section.feedbackFilter, b.section.feedbackFilter),
          output(a.outputFilter, b.outputFilter),
          target(pairOf(a.section.amountTarget, b.section.amountTarget)),
          rise(pairOf(a.section.riseCoefficient, b.section.riseCoefficient)),
          fall(pairOf(a.section.fallCoefficient, b.section.fallCoefficient)),
          regen(pairOf(a.section.regen, b.section.regen)), lpB0{a.section.lpB0, b.section.lpB0},
          lpB1{a.section.lpB1, b.section.lpB1}, lpA1{a.section.lpA1, b.section.lpA1},
          amount(pairOf(a.section.amount, b.section.amount)),
          lastOutput(pairOf(a.section.lastOutput, b.section.lastOutput)),
          lpX1(pairOf(a.section.lpX1, b.section.lpX1)),
          lpY1(pairOf(a.section.lpY1, b.section.lpY1)) {
        const PhaserSection& sa = a.section;
        const PhaserSection& sb = b.section;
        for (int k = 0; k < kShared; ++k) {
            x1[k] = pairOf(sa.stage[k].x1, sb.stage[k].x1);
            y1[k] = pairOf(sa.stage[k].y1, sb.stage[k].y1);
        }
        // The longer chain's stages from kShared on go to the scalar arrays; with equal chains
        // kExtra is 0 and this loop does nothing.
        for (int k = 0; k < kExtra; ++k) {
            longX1[k] = longer().stage[kShared + k].x1;
            longY1[k] = longer().stage[kShared + k].y1;
        }
    }

    // i carries over between spans, so each span runs from the previous end up to plan.end[span]
    // with its own pair of coefficients. For example, ends {8, 16} run samples 0..7 and 8..15.
    void run(const SweepPlan& plan) noexcept {
        for (int span = 0, i = 0; span < plan.spans; ++span) {
            const PairLanes c = pairOf(plan.coefficient[span][0], plan.coefficient[span][1]);
            for (; i < plan.end[span]; ++i) {
                const PairLanes y =
                    output.step(frame(input.step(pairOf(sideA.in[i], sideB.in[i])), c));
                sideA.out[i] = y[0];
                sideB.out[i] = y[1];
            }
        }
    }

    // The constants, such as target and regen, are not written back; only state the block changed
    // is.
    void save() noexcept {
        input.save(sideA.inputFilter, sideB.inputFilter);
        feedback.save(sideA.section.feedbackFilter, sideB.section.feedbackFilter);
        output.save(sideA.outputFilter, sideB.outputFilter);
        for (int lane = 0; lane < 2; ++lane) {
            PhaserSection& s = lane == 0 ? sideA.section : sideB.section;
            for (int k = 0; k < kShared; ++k) {
                s.stage[k].x1 = x1[k][lane];
                s.stage[k].y1 = y1[k][lane];
            }
            s.amount = amount[lane];
            s.lastOutput = lastOutput[lane];
            s.lpX1 = lpX1[lane];
            s.lpY1 = lpY1[lane];
        }
        for (int k = 0; k < kExtra; ++k) {
            longer().stage[kShared + k].x1 = longX1[k];
            longer().stage[kShared + k].y1 = longY1[k];
        }
    }

private:
    // For 12 and 6 stages, kShared is 6, kExtra 6 and kLongLane 0; for 6 and 6, kExtra is 0.
    static constexpr int kShared = std::min(kStagesA, kStagesB);
    static constexpr int kExtra = std::max(kStagesA, kStagesB) - kShared;
    static constexpr int kLongLane = kStagesA >= kStagesB ? 0 : 1;

    PhaserSection& longer() const noexcept {
        return kLongLane == 0 ? sideA.section : sideB.section;
    }

    // One frame of both sections from their filtered inputs.
    [[gnu::always_inline]] PairLanes frame(const PairLanes& x, const PairLanes& c) noexcept {
        // Each lane steps toward its target with rise when climbing and fall otherwise: amount 0,
        // target 1 and rise 0.99 give 0.01 after one frame.
        amount =
            ovsp_reverb_lanes::flush((amount - target) * (target > amount ? rise : fall) + target);
        // The feedback is the previous frame's chain output times regen, sent through the feedback
        // filter.
        PairLanes v = x - feedback.step(regen * lastOutput);
        // The longer lane's extra stages run before the shared ones, so its order matches the full
        // chain's order from the highest stage down.
        if constexpr (kExtra > 0)
            v[kLongLane] = allPasses<kExtra>(v[kLongLane], c[kLongLane], longX1, longY1);
        v = allPasses<kShared>(v, c, x1, y1);
        lastOutput = v;
        // This filter runs in double on both lanes and is then rounded to float. lpX1 keeps the
        // unfiltered chain output for the next frame.
        lpY1 = ovsp_reverb_lanes::flush(
            narrow(lpB1 * widen(lpX1) + lpB0 * widen(v) - lpA1 * widen(lpY1)));
        lpX1 = v;
        // Crossfades by the smoothed amount between the filtered input and the filtered chain
        // output.
        return (1.0f - amount) * x + amount * lpY1;
    }

    const PairSide& sideA;
    const PairSide& sideB;
    ovsp_filter_rbj_pair input, feedback, output;
    const PairLanes target, rise, fall, regen;
    const PairDoubles lpB0, lpB1, lpA1;
    PairLanes amount, lastOutput, lpX1, lpY1;
    PairLanes x1[kShared], y1[kShared];
    // The extra element keeps these arrays non-empty when kExtra is 0.
    float longX1[kExtra + 1], longY1[kExtra + 1];
};

template <int kStagesA, int kStagesB>
void runPair(const PairSide& a, const PairSide& b, const SweepPlan& plan) noexcept {
    a.section.wake(); // before the pair takes in what a woken section clears
    b.section.wake();
    SectionPair<kStagesA, kStagesB> pair(a, b);
    pair.run(plan);
    pair.save();
}

} // namespace

// A section without twelveStages runs six stages, so each pair of flags selects one of four
// fixed-size instantiations.
void runSectionPair(const PairSide& a, const PairSide& b, const SweepPlan& plan) noexcept {
    const bool twelveA = a.section.twelveStages, twelveB = b.section.twelveStages;
    if (twelveA && twelveB)
        runPair<12, 12>(a, b, plan);
    else if (twelveA)
        runPair<12, 6>(a, b, plan);
    else if (twelveB)
        runPair<6, 12>(a, b, plan);
    else
        runPair<6, 6>(a, b, plan);
}

} // namespace ovsp_swirlane
