/*
 * Runs a stereo chorus in one of two layouts, sharing the same lines and input filters. The fluid
 * layout is a ring of five cross-coupled modulated lines with detuned taps carrying regeneration.
 * The ensemble layout has three lines per channel with clamped feedback into the inputs. Each
 * frame steps the ramps, moves one driving phase, spreads the other phases from it and sets every
 * line's delay from its phase before running the frame.
 */
#include "engine/ovsp/ovsp_meshtide_chorus.h"

#include "engine/ovsp/ovsp_convert.h"
#include "engine/ovsp/ovsp_phase.h"

#include <algorithm>
#include <cmath>

namespace ovsp_meshtide {

namespace {
// Tap delays relative to the chorus time: slightly detuned so the cross-coupled lines never
// line up.
constexpr float kTapFactor[4] = {1.0f, 1.07f, 0.95f, 0.91f};

// A single subtraction is enough for the 1/3 and 0.2 spreads added to a phase up to 1; a sum of
// exactly 1 is left as it is.
float wrapPhase(float p) noexcept {
    return p > 1.0f ? p - 1.0f : p;
}
} // namespace

Chorus::Chorus() : sine(ovsp_sine_table()) {
    chorusIncrement = chorusRate / sampleRate;
    setTapDelays();
}

// The ramps keep their times but recompute their steps for the new rate, and the increment is
// rebuilt from the stored rate in hertz.
void Chorus::setSampleRate(float rate) noexcept {
    sampleRate = rate;
    for (int c = 0; c < 2; ++c) {
        chorusLowPass[c].setSampleRate(rate);
        chorusHighPass[c].setSampleRate(rate);
    }
    for (LinearRamp* ramp : {&timeRamp, &depthRamp, &mixRamp})
        ramp->setTimes(ramp->upTime, rate);
    for (ModLine& line : chorusLine)
        line.setSampleRate(rate);
    for (ChorusTap& t : tap)
        t.setSampleRate(rate);
    chorusIncrement = chorusRate / rate;
}

void Chorus::clear() noexcept {
    for (ModLine& line : chorusLine)
        line.clear();
    for (ChorusTap& t : tap)
        t.clear();
    for (int c = 0; c < 2; ++c) {
        chorusLowPass[c].clear();
        chorusHighPass[c].clear();
    }
    ensembleFeedbackL = ensembleFeedbackR = 0.0f;
}

// The phase advances hz / sampleRate of a cycle per frame, so 0.5 Hz at 48000 Hz gives about
// 0.0000104.
void Chorus::setRate(float hz) noexcept {
    chorusRate = hz;
    chorusIncrement = hz / sampleRate;
}

// The stored time is three quarters of the given one, and the taps follow it: 20 ms gives 15 ms,
// so taps of 15, 16.05, 14.25 and 13.65 ms.
void Chorus::setTime(float ms) noexcept {
    chorusTime = ms * 0.75f;
    setTapDelays();
}

void Chorus::setTapDelays() noexcept {
    for (int k = 0; k < 4; ++k)
        tap[k].setDelayMs(chorusTime * kTapFactor[k]);
}

void Chorus::setRegenDb(float db) noexcept {
    chorusRegen = ovsp_db_to_gain(db);
}

void Chorus::advancePhases() noexcept {
    chorusPhase[0] = wrapPhase(chorusPhase[0] + chorusIncrement);
    spreadPhases();
}

// Delay lines and filters keep their contents; only the phases and the three ramps move on as if
// the frames had run.
void Chorus::passSilence(std::int64_t frames) noexcept {
    if (frames <= 0) return;
    chorusPhase[0] = ovsp_phase_after(chorusPhase[0], chorusIncrement, frames, 1.0f, true);
    spreadPhases();
    timeRamp.pass(chorusTime, frames);
    depthRamp.pass(chorusDepth, frames);
    mixRamp.pass(chorusMix, frames);
}

// Lines are spaced evenly over a cycle from the driving phase. For example, ensemble phases from
// 0.9 become 0.9, about 0.233 and about 0.567.
void Chorus::spreadPhases() noexcept {
    if (ensemble) {
        for (int k = 1; k < 3; ++k)
            chorusPhase[k] = wrapPhase(chorusPhase[k - 1] + 1.0f / 3.0f);
    } else {
        for (int k = 1; k < 5; ++k)
            chorusPhase[k] = wrapPhase(chorusPhase[k - 1] + 0.2f);
    }
}

float Chorus::lineDelay(float time, float sweepDepth, float phase) const noexcept {
    // One phase cycle reads the whole table, so the sweep meets itself where the phase wraps:
    // stopping one entry short would jump every line's delay there, an audible tick.
    return time *
           (1.0f + sweepDepth * ovsp_sine_at(sine, phase * static_cast<float>(kOvspSineSize)));
}

void Chorus::fluidFrame(float inL, float inR, float& outL, float& outR) noexcept {
    const float lf = chorusHighPass[0].process(chorusLowPass[0].process(inL));
    const float rf = chorusHighPass[1].process(chorusLowPass[1].process(inR));
    // A ring of lines, each fed by its channel plus a tapped copy of the previous line.
    const float o0 = chorusLine[0].read();
    chorusLine[0].write(lf - rf);
    const float t0 = tap[0].process(chorusLine[2].state);
    const float o1 = chorusLine[1].read();
    chorusLine[1].write(lf + chorusRegen * t0);
    const float t1 = tap[1].process(o1);
    const float o3 = chorusLine[3].read();
    chorusLine[3].write(lf + chorusRegen * t1);
    const float t3 = tap[3].process(o3);
    const float o4 = chorusLine[4].read();
    chorusLine[4].write(rf + chorusRegen * t3);
    const float t2 = tap[2].process(o4);
    const float o2 = chorusLine[2].read();
    chorusLine[2].write(rf + chorusRegen * t2);
    outL = wet * (o2 + o4 - 0.3f * o3 + o0) + dry * inL;
    outR = wet * (o3 + o1 - 0.3f * o2 + o0) + dry * inR;
}

void Chorus::ensembleFrame(float inL, float inR, float& outL, float& outR) noexcept {
    // The feedback is the previous frame's sums, clamped to plus or minus 1, scaled by 0.4 of the
    // regeneration gain.
    const float fbGain = 0.4f * chorusRegen;
    const float lf =
        chorusHighPass[0].process(chorusLowPass[0].process(inL + fbGain * ensembleFeedbackL));
    const float rf =
        chorusHighPass[1].process(chorusLowPass[1].process(inR + fbGain * ensembleFeedbackR));
    float o[6];
    for (int k = 2; k >= 0; --k) {
        o[k] = chorusLine[k].read();
        chorusLine[k].write(lf);
    }
    for (int k = 5; k >= 3; --k) {
        o[k] = chorusLine[k].read();
        chorusLine[k].write(rf);
    }
    const float sumL = o[1] + o[0] + o[2];
    const float sumR = o[4] + o[3] + o[5];
    ensembleFeedbackL = std::clamp(sumL, -1.0f, 1.0f);
    ensembleFeedbackR = std::clamp(sumR, -1.0f, 1.0f);
    outL = std::clamp(wet * (sumL - 0.2f * sumR) + dry * inL, -1.0f, 1.0f);
    outR = std::clamp(wet * (sumR - 0.2f * sumL) + dry * inR, -1.0f, 1.0f);
}

void Chorus::process(const float* inL, const float* inR, float* outL, float* outR,
                     int frames) noexcept {
    for (int i = 0; i < frames; ++i) {
        const float m = mixRamp.next(chorusMix);
        // A mix of 0 gives dry 1 and wet 0; 0.5 gives dry 0.75 and wet 0.45; 1 gives dry 0 and wet
        // 0.6.
        dry = 1.0f - m * m;
        wet = (1.0f - (m - 1.0f) * (m - 1.0f)) * 0.6f;
        const float time = timeRamp.next(chorusTime);
        const float sweepDepth = depthRamp.next(chorusDepth);
        advancePhases();
        if (ensemble) {
            for (int k = 0; k < 3; ++k) {
                chorusLine[k].setDelayMs(lineDelay(time, sweepDepth, chorusPhase[k]));
                // The right-hand lines read the phase mirrored as 1 - p.
                chorusLine[3 + k].setDelayMs(lineDelay(time, sweepDepth, 1.0f - chorusPhase[k]));
            }
            ensembleFrame(inL[i], inR[i], outL[i], outR[i]);
        } else {
            for (int k = 0; k < 5; ++k)
                chorusLine[k].setDelayMs(lineDelay(time, sweepDepth, chorusPhase[k]));
            fluidFrame(inL[i], inR[i], outL[i], outR[i]);
        }
    }
}

} // namespace ovsp_meshtide
