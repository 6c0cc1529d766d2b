#include "platform/ovsp/ovsp_meshtide_chorus.h"

#include "platform/ovsp/ovsp_convert.h"
#include "platform/ovsp/ovsp_meshtide_loops.h"
#include "platform/ovsp/ovsp_phase.h"

#include <algorithm>
#include <cmath>

namespace ovsp_meshtide {

namespace {
// Tap delays relative to the chorus time: slightly detuned so the cross-coupled lines never
// line up.
constexpr float kTapFactor[4] = {1.0f, 1.07f, 0.95f, 0.91f};

float wrapPhase(float p) noexcept {
    return p > 1.0f ? p - 1.0f : p;
}

// Lines with a phase of their own (the ensemble's other three mirror them), evenly spread.
int sweptLines(bool ensemble) noexcept {
    return ensemble ? 3 : 5;
}
float phaseSpread(bool ensemble) noexcept {
    return ensemble ? 1.0f / 3.0f : 0.2f;
}

// A channel's ensemble output from its lines' sum and the other channel's.
float ensembleMix(float own, float other, float in, float wet, float dry) noexcept {
    return std::clamp(wet * (own - 0.2f * other) + dry * in, -1.0f, 1.0f);
}

// A channel's fluid output from its lines' outputs: a + b - 0.3 x against + the shared line.
float fluidMix(float a, float b, float against, float shared, float in, float wet,
               float dry) noexcept {
    return wet * (a + b - 0.3f * against + shared) + dry * in;
}

float sweptDelay(const std::array<float, kOvspSineSize>& sine, float time, float sweepDepth,
                 float phase) noexcept {
    // One phase cycle reads the whole table, so the sweep meets itself where the phase wraps:
    // stopping one entry short would jump every line's delay there, an audible tick.
    return time *
           (1.0f + sweepDepth * ovsp_sine_at(sine, phase * static_cast<float>(kOvspSineSize)));
}

// A swept line's readings for a block: its delay in ms is time x (1 + depth x the sine at the
// phase).
[[gnu::always_inline]] inline void sweptReadingsOf(const std::array<float, kOvspSineSize>& sine,
                                                   const DelayBuffer& line, const float* time,
                                                   const float* sweepDepth, const float* phase,
                                                   LineReadings& r, int n) noexcept {
    constexpr int kBlock = LineReadings::kMaxFrames;
    float ms[kBlock];
    int inTable = 1;
    for (int i = 0; i < n; ++i)
        inTable &= static_cast<int>(phase[i] >= 0.0f) & static_cast<int>(phase[i] <= 1.0f);
    if (inTable) {
        // The table position as sweptDelay reads it, in a loop the compiler vectorises.
        int entry[kBlock];
        float fraction[kBlock], low[kBlock], high[kBlock];
        for (int i = 0; i < n; ++i) {
            const float position = phase[i] * static_cast<float>(kOvspSineSize);
            entry[i] = static_cast<int>(position);
            fraction[i] = position - static_cast<float>(entry[i]);
            entry[i] &= kOvspSineSize - 1;
        }
        // The sweep is slow: a block mostly stays between two table entries.
        int sameEntry = 1;
        for (int i = 0; i < n; ++i)
            sameEntry &= static_cast<int>(entry[i] == entry[0]);
        if (n > 0 && sameEntry) {
            std::fill_n(low, n, sine[entry[0]]);
            std::fill_n(high, n, sine[(entry[0] + 1) & (kOvspSineSize - 1)]);
        } else {
            for (int i = 0; i < n; ++i) {
                low[i] = sine[entry[i]];
                high[i] = sine[(entry[i] + 1) & (kOvspSineSize - 1)];
            }
        }
        for (int i = 0; i < n; ++i)
            ms[i] = time[i] * (1.0f + sweepDepth[i] *
                                          ((1.0f - fraction[i]) * low[i] + fraction[i] * high[i]));
    } else {
        for (int i = 0; i < n; ++i)
            ms[i] = sweptDelay(sine, time[i], sweepDepth[i], phase[i]);
    }
    line.planReadings(ms, r, n);
}

// sweptReadingsOf, a whole block's loops on a constant length. Compiled for AVX2 too, taken where
// the processor has it: the lanes' arithmetic, and so every bit, is the same.
#if defined(__x86_64__) && defined(__GNUC__)
[[gnu::target_clones("avx2", "default")]]
#endif
void sweptReadings(const std::array<float, kOvspSineSize>& sine, const DelayBuffer& line,
                   const float* time, const float* sweepDepth, const float* phase,
                   LineReadings& r, int n) noexcept {
    if (n == LineReadings::kMaxFrames)
        sweptReadingsOf(sine, line, time, sweepDepth, phase, r, LineReadings::kMaxFrames);
    else
        sweptReadingsOf(sine, line, time, sweepDepth, phase, r, n);
}

} // namespace

Chorus::Chorus() : sine(ovsp_sine_table()) {
    chorusIncrement = chorusRate / sampleRate;
    setTapDelays();
}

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

void Chorus::settleGlides() noexcept {
    timeRamp.jumpTo(chorusTime);
    depthRamp.jumpTo(chorusDepth);
    mixRamp.jumpTo(chorusMix);
}

void Chorus::setRate(float hz) noexcept {
    chorusRate = hz;
    chorusIncrement = hz / sampleRate;
}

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

void Chorus::passSilence(std::int64_t frames) noexcept {
    if (frames <= 0) return;
    chorusPhase[0] = ovsp_phase_after(chorusPhase[0], chorusIncrement, frames, 1.0f, true);
    spreadPhases();
    timeRamp.pass(chorusTime, frames);
    depthRamp.pass(chorusDepth, frames);
    mixRamp.pass(chorusMix, frames);
}

void Chorus::spreadPhases() noexcept {
    const float spread = phaseSpread(ensemble);
    for (int k = 1; k < sweptLines(ensemble); ++k)
        chorusPhase[k] = wrapPhase(chorusPhase[k - 1] + spread);
}

inline float Chorus::bandLimited(int c, float x) noexcept {
    return chorusHighPass[c].process(chorusLowPass[c].process(x));
}

void Chorus::fluidFrame(const LineReadings* readings, int i, float inL, float inR, float& outL,
                        float& outR) noexcept {
    const auto read = [&](int k) {
        return chorusLine[k].readAt(readings[k].readIndex[i], readings[k].eta[i]);
    };
    const float lf = bandLimited(0, inL);
    const float rf = bandLimited(1, inR);
    // A ring of lines, each fed by its channel plus a tapped copy of the previous line.
    const float o0 = read(0);
    chorusLine[0].write(lf - rf);
    const float t0 = tap[0].process(chorusLine[2].state);
    const float o1 = read(1);
    chorusLine[1].write(lf + chorusRegen * t0);
    const float t1 = tap[1].process(o1);
    const float o3 = read(3);
    chorusLine[3].write(lf + chorusRegen * t1);
    const float t3 = tap[3].process(o3);
    const float o4 = read(4);
    chorusLine[4].write(rf + chorusRegen * t3);
    const float t2 = tap[2].process(o4);
    const float o2 = read(2);
    chorusLine[2].write(rf + chorusRegen * t2);
    outL = fluidMix(o2, o4, o3, o0, inL, wet, dry);
    outR = fluidMix(o3, o1, o2, o0, inR, wet, dry);
}

inline float Chorus::ensembleInput(int c, float x, float feedback) noexcept {
    const float fbGain = ensembleFeedbackGain(chorusRegen);
    return bandLimited(c, x + fbGain * feedback);
}

inline void Chorus::ensembleOutput(float sumL, float sumR, float inL, float inR, float& outL,
                                   float& outR) noexcept {
    ensembleFeedbackL = std::clamp(sumL, -1.0f, 1.0f);
    ensembleFeedbackR = std::clamp(sumR, -1.0f, 1.0f);
    outL = ensembleMix(sumL, sumR, inL, wet, dry);
    outR = ensembleMix(sumR, sumL, inR, wet, dry);
}

void Chorus::ensembleFrame(const LineReadings* readings, int i, float inL, float inR, float& outL,
                           float& outR) noexcept {
    const float lf = ensembleInput(0, inL, ensembleFeedbackL);
    const float rf = ensembleInput(1, inR, ensembleFeedbackR);
    float o[6];
    for (int k = 2; k >= 0; --k) {
        o[k] = chorusLine[k].readAt(readings[k].readIndex[i], readings[k].eta[i]);
        chorusLine[k].write(lf);
    }
    for (int k = 5; k >= 3; --k) {
        o[k] = chorusLine[k].readAt(readings[k].readIndex[i], readings[k].eta[i]);
        chorusLine[k].write(rf);
    }
    ensembleOutput(o[1] + o[0] + o[2], o[4] + o[3] + o[5], inL, inR, outL, outR);
}

bool Chorus::readsBehindBlock(const float* time, const float* sweepDepth, int n) const noexcept {
    // A line reads at least time x (1 - |depth|) back; the frame to spare covers the rounding on
    // the way to whole samples. A time that is not above 0 or not a number takes the frame path.
    const float perMs = chorusLine[0].samplesPerMs;
    const float nearest = static_cast<float>(kBlock + 1);
    int behind = 1;
    for (int i = 0; i < n; ++i) {
        const float shortest = time[i] * (1.0f - std::fabs(sweepDepth[i])) * perMs;
        behind &= static_cast<int>(time[i] > 0.0f) & static_cast<int>(shortest >= nearest);
    }
    return behind != 0;
}

void Chorus::fluidBlock(const LineReadings* readings, const float* dryGain, const float* wetGain,
                        const float* inL, const float* inR, float* outL, float* outR,
                        int n) noexcept {
    float o[6][kBlock + 1];
    readBehind<5>(lineAt(), readings, o, n);
    // Tap 0 takes line 2's output of the frame before, the others their line's of the frame.
    float t[4][kBlock];
    tap[0].processBlock(o[2], t[0], n);
    tap[1].processBlock(o[1] + 1, t[1], n);
    tap[3].processBlock(o[3] + 1, t[3], n);
    tap[2].processBlock(o[4] + 1, t[2], n);
    float lf[kBlock], rf[kBlock];
    for (int i = 0; i < n; ++i) {
        lf[i] = bandLimited(0, inL[i]);
        rf[i] = bandLimited(1, inR[i]);
    }
    // No state in this loop: it may store the output straight away.
    float in[5][kBlock];
    const float regen = chorusRegen;
    for (int i = 0; i < n; ++i) {
        in[0][i] = lf[i] - rf[i];
        in[1][i] = lf[i] + regen * t[0][i];
        in[3][i] = lf[i] + regen * t[1][i];
        in[4][i] = rf[i] + regen * t[3][i];
        in[2][i] = rf[i] + regen * t[2][i];
        const float o0 = o[0][i + 1], o1 = o[1][i + 1], o2 = o[2][i + 1], o3 = o[3][i + 1],
                    o4 = o[4][i + 1];
        outL[i] = fluidMix(o2, o4, o3, o0, inL[i], wetGain[i], dryGain[i]);
        outR[i] = fluidMix(o3, o1, o2, o0, inR[i], wetGain[i], dryGain[i]);
    }
    for (int k = 0; k < 5; ++k)
        chorusLine[k].writeBlock(in[k], n);
}

void Chorus::ensembleBlock(const LineReadings* readings, const float* dryGain, const float* wetGain,
                           const float* inL, const float* inR, float* outL, float* outR,
                           int n) noexcept {
    float o[6][kBlock + 1];
    readBehind<6>(lineAt(), readings, o, n);
    // The lines' sums, and so every frame's feedback, are known before the filters run.
    float sumL[kBlock], sumR[kBlock], feedbackL[kBlock + 1], feedbackR[kBlock + 1];
    feedbackL[0] = ensembleFeedbackL;
    feedbackR[0] = ensembleFeedbackR;
    for (int i = 0; i < n; ++i) {
        sumL[i] = o[1][i + 1] + o[0][i + 1] + o[2][i + 1];
        sumR[i] = o[4][i + 1] + o[3][i + 1] + o[5][i + 1];
        feedbackL[i + 1] = std::clamp(sumL[i], -1.0f, 1.0f);
        feedbackR[i + 1] = std::clamp(sumR[i], -1.0f, 1.0f);
    }
    ensembleFeedbackL = feedbackL[n];
    ensembleFeedbackR = feedbackR[n];
    float lf[kBlock], rf[kBlock];
    for (int i = 0; i < n; ++i) {
        lf[i] = ensembleInput(0, inL[i], feedbackL[i]);
        rf[i] = ensembleInput(1, inR[i], feedbackR[i]);
    }
    // No state in this loop: it may store the output straight away.
    for (int i = 0; i < n; ++i) {
        outL[i] = ensembleMix(sumL[i], sumR[i], inL[i], wetGain[i], dryGain[i]);
        outR[i] = ensembleMix(sumR[i], sumL[i], inR[i], wetGain[i], dryGain[i]);
    }
    for (int k = 0; k < 6; ++k)
        chorusLine[k].writeBlock(k < 3 ? lf : rf, n);
}

void Chorus::process(const float* inL, const float* inR, float* outL, float* outR,
                     int frames) noexcept {
    for (int done = 0; done < frames;) {
        const int n = std::min(frames - done, kBlock);
        processBlock(inL + done, inR + done, outL + done, outR + done, n);
        done += n;
    }
}

void Chorus::processBlock(const float* inL, const float* inR, float* outL, float* outR,
                          int n) noexcept {
    // The glides and the first line's sweep first, sample by sample as they must; then the
    // other sweeps and every line's delay readings for the whole block in straight loops; then
    // the lines themselves.
    float mix[kBlock], dryGain[kBlock], wetGain[kBlock], time[kBlock], sweepDepth[kBlock];
    mixRamp.nextBlock(chorusMix, mix, n);
    timeRamp.nextBlock(chorusTime, time, n);
    depthRamp.nextBlock(chorusDepth, sweepDepth, n);
    for (int i = 0; i < n; ++i) {
        dryGain[i] = 1.0f - mix[i] * mix[i];
        wetGain[i] = (1.0f - (mix[i] - 1.0f) * (mix[i] - 1.0f)) * 0.6f;
    }
    float phases[5][kBlock];
    float phase = chorusPhase[0];
    for (int i = 0; i < n; ++i)
        phases[0][i] = phase = wrapPhase(phase + chorusIncrement);
    const float spread = phaseSpread(ensemble);
    for (int k = 1; k < sweptLines(ensemble); ++k)
        for (int i = 0; i < n; ++i)
            phases[k][i] = wrapPhase(phases[k - 1][i] + spread);
    chorusPhase[0] = phase;
    spreadPhases();
    LineReadings readings[6];
    if (ensemble) {
        for (int k = 0; k < 3; ++k) {
            float mirrored[kBlock];
            for (int i = 0; i < n; ++i)
                mirrored[i] = 1.0f - phases[k][i];
            sweptReadings(sine, chorusLine[k], time, sweepDepth, phases[k], readings[k], n);
            sweptReadings(sine, chorusLine[3 + k], time, sweepDepth, mirrored, readings[3 + k], n);
        }
    } else {
        for (int k = 0; k < 5; ++k)
            sweptReadings(sine, chorusLine[k], time, sweepDepth, phases[k], readings[k], n);
    }
    if (readsBehindBlock(time, sweepDepth, n)) {
        if (ensemble)
            ensembleBlock(readings, dryGain, wetGain, inL, inR, outL, outR, n);
        else
            fluidBlock(readings, dryGain, wetGain, inL, inR, outL, outR, n);
    } else {
        for (int i = 0; i < n; ++i) {
            dry = dryGain[i];
            wet = wetGain[i];
            if (ensemble)
                ensembleFrame(readings, i, inL[i], inR[i], outL[i], outR[i]);
            else
                fluidFrame(readings, i, inL[i], inR[i], outL[i], outR[i]);
        }
    }
    for (int k = 0; k < (ensemble ? 6 : 5); ++k)
        chorusLine[k].keepLastReading(readings[k], n);
}

} // namespace ovsp_meshtide
