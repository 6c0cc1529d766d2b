/*
 * Runs a two-section stereo phaser. setParameter keeps each raw value and turns it into generator
 * rates, section settings, routing weights and the topology that decides what section B hears.
 * Control work happens on ticks, which fire whenever tickCounter is 0 and so fall kTickFrames
 * frames apart. A tick advances both generators, mixes their values and the fixed offset into a
 * target per section, smooths it and hands it to the section. process, processFrames, planSweeps
 * and passSilence all move the same tickCounter, so ticks stay on one grid whichever path runs.
 */
#include "platform/ovsp/ovsp_Swirlane.h"

#include "platform/ovsp/ovsp_convert.h"
#include "platform/ovsp/ovsp_swirlane_loop.h"
#include "platform/ovsp/ovsp_swirlane_pair.h"

#include <algorithm>
#include <array>
#include <span>

namespace {
using ovsp_swirlane::kTickFrames;
constexpr float kOutputCutoff = 18000.0f; // Hz
constexpr float kInputCutoff = 20.0f;     // Hz

// Generator rate from a 1..10 knob: a cubic curve from 0.01 Hz to 19.693 Hz, times 8 because
// the generators advance once per tick.
float knobRate(float knob) noexcept {
    // Worked example: knob 5 gives k = 4, then 64 * 0.027 + 0.01 = 1.738 Hz, then times 8 =
    // 13.904.
    const float k = knob - 1.0f;
    return (k * k * k * 0.027f + 0.01f) * 8.0f;
}
} // namespace

ovsp_Swirlane::ovsp_Swirlane() {
    // Start values: both sections off, six stages, no feedback, square generators at 0.01 Hz,
    // A at the fixed position -1, B following generator 1 in reverse.
    sectionA.amountTarget = sectionB.amountTarget = 0.0f;
    // Computes the filter coefficients and generator increments for the start rate.
    setSampleRate(44100.0f);
}

// Settings stay as they are. With tickCounter at 0, the next frame fires a control tick at once.
void ovsp_Swirlane::reset() noexcept {
    sectionA.reset();
    sectionB.reset();
    for (ovsp_filter_rbj& filter : outputLowPass)
        ovsp_swirlane::clearBiquad(filter);
    for (ovsp_filter_rbj& filter : inputHighPass)
        ovsp_swirlane::clearBiquad(filter);
    for (auto& generator : lfo)
        generator.phase = generator.value = 0.0f;
    for (auto& smoother : sweep)
        smoother.current = 0.0f;
    tickCounter = 0;
}

void ovsp_Swirlane::setSampleRate(float rate) noexcept {
    ovsp_block::setSampleRate(rate);
    for (ovsp_filter_rbj_low_pass& filter : outputLowPass) {
        filter.setSampleRate(rate);
        filter.setFrequency(ovsp_swirlane::cornerAt(kOutputCutoff, rate));
    }
    for (ovsp_filter_rbj_high_pass& filter : inputHighPass) {
        filter.setSampleRate(rate);
        filter.setFrequency(kInputCutoff);
    }
    sectionA.setSampleRate(rate);
    sectionB.setSampleRate(rate);
    // The increment comes from the stored rate, so a rate change keeps each generator's speed in
    // hertz.
    for (auto& generator : lfo)
        generator.increment = generator.rate / rate;
    for (auto& smoother : sweep)
        smoother.setSampleRate(rate);
    // Puts the tick grid back at its start after the rate change.
    tickCounter = 0;
}

// The curve depends on the source switch. Above 0.5, the knob curve is used. Otherwise the fixed
// position p is used: p = 0.5 gives (0.125 * 19.99 + 0.01) * 8 = 20.07.
void ovsp_Swirlane::updateGenerator1Rate() noexcept {
    const float p = raw[kFixedPosition];
    lfo[0].setRate(raw[kGen1RateSource] > 0.5f ? knobRate(raw[kGen1Rate])
                                               : (p * p * p * 19.99f + 0.01f) * 8.0f,
                   sampleRate);
}

void ovsp_Swirlane::updateRouting() noexcept {
    // All weights are cleared first, so A ends with exactly one weight set and B with at most one.
    aFromLfo1 = aFromOffset = bFromLfo1 = bFromLfo2 = bFromOffset = 0.0f;
    if (raw[kASweepSource] == 1.0f)
        aFromLfo1 = 1.0f;
    else
        aFromOffset = 1.0f;
    // A nonzero value gives +1; zero gives -1, which reverses B.
    const float direction = raw[kBDirection] != 0.0f ? 1.0f : -1.0f;
    switch (ovsp_to_int(raw[kBSweepSource])) {
    case ovsp_swirlane::kFromGen1:
        bFromLfo1 = direction;
        break;
    case ovsp_swirlane::kFromGen2:
        bFromLfo2 = direction;
        break;
    case ovsp_swirlane::kFromFixedPosition:
        bFromOffset = direction;
        break;
    // With no B weight set, sweepTarget(1) gives 0.
    default:
        break; // B stays where it is
    }
}

// Fields of a section: 0 on, 1 stages, 2 depth, 3 regen (kAActive.. for A, kBActive.. for B,
// whose input comes between its stages and its depth). NaN counts as on and as twelve stages.
void ovsp_Swirlane::setSectionParameter(ovsp_swirlane::PhaserSection& section, int which, int field,
                                        float value) noexcept {
    // NaN compares unequal to 0, so it counts as on and as twelve stages. A depth value of 1 gives
    // the default 0.0999.
    switch (field) {
    case 0:
        section.amountTarget = value != 0.0f ? 0.5f : 0.0f;
        break;
    case 1:
        section.twelveStages = value != 0.0f;
        break;
    case 2:
        depth[which] = value * 0.0999f;
        break;
    default:
        section.regen = ovsp_swirlane::sectionRegen(value);
        break;
    }
}

void ovsp_Swirlane::setParameter(int index, float value) noexcept {
    if (index < 0 || index >= kParameterCount) return;
    // The raw value is stored before the switch, because updateGenerator1Rate and updateRouting
    // read it from raw.
    raw[index] = value;
    switch (index) {
    case kGen1Rate:
    case kGen1RateSource:
        updateGenerator1Rate();
        break;
    case kGen1Shape:
        // NaN fails the comparison and gives a square.
        lfo[0].shape = value >= 1.0f ? ovsp_swirlane::kTriangle : ovsp_swirlane::kSquare;
        break;
    case kGen2Rate:
        lfo[1].setRate(knobRate(value), sampleRate);
        break;
    case kGen2Shape:
        lfo[1].shape = value >= 1.0f ? ovsp_swirlane::kTriangle : ovsp_swirlane::kSquare;
        break;
    case kAActive:
    case kAStages:
    case kADepth:
    case kARegen:
        setSectionParameter(sectionA, 0, index - kAActive, value);
        break;
    case kBActive:
    case kBStages:
        setSectionParameter(sectionB, 1, index - kBActive, value);
        break;
    case kBInput:
        // Truncated, then held inside the valid Input range.
        topology = std::clamp(ovsp_to_int(value), 0, ovsp_swirlane::kInputCount - 1);
        break;
    case kBDepth:
    case kBRegen:
        // kBInput sits between kBStages and kBDepth, so the extra -1 maps kBDepth to field 2.
        setSectionParameter(sectionB, 1, index - kBActive - 1, value);
        break;
    case kFixedPosition:
        // Maps 0..1 to -1..1. The position also drives generator 1's rate when its source switch
        // is off.
        offset = 2.0f * value - 1.0f;
        updateGenerator1Rate();
        break;
    default:
        updateRouting();
        break; // the sweep sources and B's direction
    }
}

void ovsp_Swirlane::controlTick() noexcept {
    // The generators advance before the targets are read, so each tick sweeps toward the new
    // values.
    lfo[0].advance();
    lfo[1].advance();
    sectionA.setSweep(sweep[0].step(sweepTarget(0)));
    sectionB.setSweep(sweep[1].step(sweepTarget(1)));
}

float ovsp_Swirlane::sweepTarget(int section) const noexcept {
    const float g1 = lfo[0].value;
    const float g2 = lfo[1].value;
    // Example: A on the offset with offset -1 and depth 0.0999 gives -0.0999.
    return section == 0 ? (aFromOffset * offset + g1 * aFromLfo1) * depth[0]
                        : (g2 * bFromLfo2 + g1 * bFromLfo1 + bFromOffset * offset) * depth[1];
}

// The smoothers follow the generators tick by tick, as processStereo steps them; the sections
// take only the last position, the one that decides their coefficients. The input high-passes,
// near DC, run on as processing runs them (B's only where it takes an input of its own).
void ovsp_Swirlane::passSilence(std::int64_t frames) noexcept {
    if (frames <= 0) return;
    const std::array<ovsp_filter_rbj*, 2> inputs = {&inputHighPass[0], &inputHighPass[1]};
    // With kOutA, B's input is A's output, so only the left high-pass runs.
    ovsp_rbj_silence::pass(std::span(inputs).first(topology == kOutA ? 1 : 2), frames, inputCycle);
    sectionA.passSilence(frames);
    sectionB.passSilence(frames);
    // Example with kTickFrames 8, tickCounter 3 and frames 20: first is 5 and left is 23 % 8 = 7.
    // Ticks fall at frames 5 and 13. The loop runs (20 - 1 - 5) / 8 = 1 time and controlTick
    // covers the last tick.
    const int first = (kTickFrames - tickCounter) % kTickFrames; // frames before the next tick
    const int left = static_cast<int>((tickCounter + frames) % kTickFrames);
    if (frames > first) {
        for (std::int64_t ticks = (frames - 1 - first) / kTickFrames; ticks > 0; --ticks) {
            lfo[0].advance();
            lfo[1].advance();
            // Only the last tick needs to reach the sections, so earlier ticks step only the
            // smoothers.
            static_cast<void>(sweep[0].step(sweepTarget(0)));
            static_cast<void>(sweep[1].step(sweepTarget(1)));
        }
        controlTick();
    }
    tickCounter = left;
}

void ovsp_Swirlane::processStereo(const float* inL, const float* inR, float* outL, float* outR,
                                  int frames) noexcept {
    // Falls back to frame-by-frame processing when B follows A or either section is off.
    if (topology == kOutA || sectionA.amountTarget == 0.0f || sectionB.amountTarget == 0.0f) {
        processFrames(inL, inR, outL, outR, frames);
        return;
    }
    // kInB feeds B the right input; otherwise B takes the left.
    const float* inB = topology == kInB ? inR : inL;
    for (int done = 0; done < frames;) {
        // Chunks are capped at what one SweepPlan can hold.
        const int n = std::min(frames - done, ovsp_swirlane::SweepPlan::kMaxFrames);
        ovsp_swirlane::SweepPlan plan;
        planSweeps(plan, n);
        ovsp_swirlane::runSectionPair(
            {inputHighPass[0], sectionA, outputLowPass[0], inL + done, outL + done},
            {inputHighPass[1], sectionB, outputLowPass[1], inB + done, outR + done}, plan);
        done += n;
    }
}

void ovsp_Swirlane::planSweeps(ovsp_swirlane::SweepPlan& plan, int frames) noexcept {
    for (int start = 0; start < frames;) {
        // The tick fires before the span is recorded, so each span carries the coefficients in
        // effect for it.
        if (tickCounter == 0) controlTick();
        // Example with kTickFrames 8, tickCounter 5 and frames 20: spans end at 3, 11, 19 and 20,
        // and tickCounter is left at 1.
        const int n = std::min(frames - start, kTickFrames - tickCounter);
        start += n;
        plan.add(sectionA.coefficient, sectionB.coefficient, start);
        tickCounter = (tickCounter + n) % kTickFrames;
    }
}

void ovsp_Swirlane::processFrames(const float* inL, const float* inR, float* outL, float* outR,
                                  int frames) noexcept {
    for (int i = 0; i < frames; ++i) {
        // Ticks before the frame, matching planSweeps and passSilence.
        if (tickCounter == 0) controlTick();
        tickCounter = (tickCounter + 1) % kTickFrames;
        const float left = inL[i];
        const float right = inR[i];
        const float a = sectionA.process(inputHighPass[0].step(left));
        float b;
        switch (topology) {
        case kOutA:
            // A's output is already high-passed, so B's high-pass is skipped here.
            b = sectionB.process(a);
            break;
        case kInB:
            b = sectionB.process(inputHighPass[1].step(right));
            break;
        default: // kInA
            b = sectionB.process(inputHighPass[1].step(left));
            break;
        }
        outL[i] = outputLowPass[0].step(a);
        outR[i] = outputLowPass[1].step(b);
    }
}

float ovsp_Swirlane::process(float in) noexcept {
    if (tickCounter == 0) controlTick();
    tickCounter = (tickCounter + 1) % kTickFrames;
    const float h = inputHighPass[0].process(in);
    switch (topology) {
    case kOutA:
        // In the serial case, the right output low-pass is used, matching processFrames.
        return outputLowPass[1].process(sectionB.process(sectionA.process(h)));
    case kInB:
        // B is not run in this case, so its state stands still.
        return outputLowPass[0].process(sectionA.process(h));
    default: // kInA
        // Both sections on the one input, summed (not halved).
        return outputLowPass[0].process(sectionA.process(h) +
                                        sectionB.process(inputHighPass[1].process(in)));
    }
}

float ovsp_Swirlane::lfoValue(int which) const noexcept {
    // Returns the smoothed position, not the raw generator value. Any which other than 0 reads B.
    return sweep[which == 0 ? 0 : 1].current;
}
