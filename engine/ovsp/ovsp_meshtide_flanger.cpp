/*
 * Runs a stereo flanger in which each channel sums two swept delay lines. Table entries are read
 * by a phase that advances increment entries per sample. depth scales that value and manual shifts
 * it, and rampA and rampB glide the delays toward the result while rampC glides the feedback gain.
 * processBlock plans every line's read positions for a block before any channel runs, and commits
 * only the last reading to each line afterwards.
 */
#include "engine/ovsp/ovsp_meshtide_flanger.h"

#include "engine/ovsp/ovsp_convert.h"
#include "engine/ovsp/ovsp_denormal.h"
#include "engine/ovsp/ovsp_phase.h"

#include <algorithm>
#include <cmath>

namespace ovsp_meshtide {

namespace {
constexpr float kTableSize = 512.0f;
constexpr float kSpanMs = 5.0f; // the two lines of a channel always add up to this
} // namespace

Flanger::Flanger() {
    // Parabolic segments rising to 1 and back, then the same negated: a rounded triangle.
    for (int i = 0; i < 128; ++i) {
        const float v = static_cast<float>(i) / 128.0f * (static_cast<float>(i) / 128.0f);
        flangeTable[i] = v;
        flangeTable[128 + i] = 1.0f - v;
        flangeTable[256 + i] = -v;
        flangeTable[384 + i] = -(1.0f - v);
    }
    // Table entries per sample: at 0.5 Hz and 44100 Hz this is 0.5 x 512 / 44100, about 0.0058, so
    // one sweep takes 88200 samples.
    increment = rate * kTableSize / lfoSampleRate;
    updateRegenTarget();
}

void Flanger::setSampleRate(float sampleRate) noexcept {
    for (ModLine* line : {&lineA, &lineC, &lineB, &lineD})
        line->setSampleRate(sampleRate);
    for (int c = 0; c < 2; ++c) {
        flangeLowPass[c].setSampleRate(sampleRate);
        flangeHighPass[c].setSampleRate(sampleRate);
    }
    lfoSampleRate = sampleRate;
    increment = rate * kTableSize / lfoSampleRate;
    // Each glide keeps its length in seconds; setTimes recounts its steps at the new rate.
    for (LinearRamp* ramp : {&rampA, &rampB, &rampC})
        ramp->setTimes(ramp->upTime, sampleRate);
}

void Flanger::clear() noexcept {
    for (ModLine* line : {&lineA, &lineC, &lineB, &lineD})
        line->clear();
    for (int c = 0; c < 2; ++c) {
        flangeLowPass[c].clear();
        flangeHighPass[c].clear();
    }
    // Only the audio state empties; the LFO phase and the glides keep their positions.
    feedbackL = feedbackR = 0.0f;
}

void Flanger::setRate(float hz) noexcept {
    rate = hz;
    increment = hz * kTableSize / lfoSampleRate;
}

void Flanger::setRegenDb(float db) noexcept {
    regenDb = db;
    updateRegenTarget();
}

void Flanger::setInvert(bool on) noexcept {
    invert = on;
    updateRegenTarget();
}

void Flanger::updateRegenTarget() noexcept {
    regenTarget = ovsp_db_to_gain(regenDb) * (invert ? -1.0f : 1.0f);
}

// The lines take their delays from the glides at the next frame processed, so only the sweep and
// the glides move here. A swept delay has the glides chase it every frame, which has no shortcut.
void Flanger::passSilence(std::int64_t frames) noexcept {
    if (frames <= 0) return;
    // With no depth the sweep cannot move the target, so the phase jumps ahead in one call and the
    // glides see a constant target, where pass stops early once arrived.
    if (depth == 0.0f) {
        phase = ovsp_phase_after(phase, increment, frames, kTableSize);
        const float c = std::clamp(manual, 0.0f, kSpanMs);
        rampA.pass(c, frames);
        rampB.pass(c + offset, frames);
    } else {
        for (std::int64_t i = 0; i < frames; ++i) {
            const float c = std::clamp(sweep() * depth + manual, 0.0f, kSpanMs);
            static_cast<void>(rampA.next(c));
            static_cast<void>(rampB.next(c + offset));
        }
    }
    rampC.pass(regenTarget, frames);
    regen = rampC.output;
}

float Flanger::sweep() noexcept {
    phase += increment;
    if (phase >= kTableSize)
        phase -= kTableSize;
    else if (phase < 0.0f)
        phase += kTableSize;
    // The clamp keeps the index inside the table at the ends, and (i + 1) & 511 makes entry 511
    // interpolate toward entry 0; for phase 130.25, i is 130 and the result lies a quarter of the
    // way from entry 130 to 131.
    const int i = std::clamp(ovsp_to_int(phase), 0, 511);
    const float f = phase - static_cast<float>(i);
    return flangeTable[i] + f * (flangeTable[(i + 1) & 511] - flangeTable[i]);
}

ModLine& Flanger::line(int k) noexcept {
    // k maps to A, B, C, D in that order, so channel 0 owns lines A and B and channel 1 owns C and
    // D, matching the rows of ms in processBlock.
    static constexpr ModLine Flanger::*kLines[4] = {&Flanger::lineA, &Flanger::lineB,
                                                    &Flanger::lineC, &Flanger::lineD};
    return this->*kLines[k];
}

float Flanger::channel(int c, float x, const LineReadings* readings, int i) noexcept {
    // Both lines of the channel take the same band-limited sample, each read at its planned
    // position before the write.
    const float filtered = flangeLowPass[c].process(flangeHighPass[c].process(x));
    const auto pass = [&](int k) {
        ModLine& l = line(k);
        const float y = l.readAt(readings[k].readIndex[i], readings[k].eta[i]);
        l.write(filtered);
        return y;
    };
    const float a = pass(2 * c);
    return a + pass(2 * c + 1);
}

void Flanger::process(const float* inL, const float* inR, float* outL, float* outR,
                      int frames) noexcept {
    for (int done = 0; done < frames;) {
        // Chunks stay within kBlock, the size of processBlock's arrays, and hold at least one
        // frame, which its last-frame reads rely on.
        const int n = std::min(frames - done, kBlock);
        processBlock(inL + done, inR + done, outL + done, outR + done, n);
        done += n;
    }
    feedbackL = ovsp_flush(feedbackL);
    feedbackR = ovsp_flush(feedbackR);
}

// The sweep and the glides first, sample by sample as they must; then the four lines' delay
// readings for the whole block in straight loops; then the channels.
void Flanger::processBlock(const float* inL, const float* inR, float* outL, float* outR,
                           int n) noexcept {
    float ms[4][kBlock], gain[kBlock];
    for (int i = 0; i < n; ++i) {
        const float c = std::clamp(sweep() * depth + manual, 0.0f, kSpanMs);
        const float b = rampA.next(c);
        ms[0][i] = b;
        // The second line mirrors the first inside 5 ms; the mirror of o is clamped because o
        // includes offset and can leave 0..5.
        ms[1][i] = kSpanMs - b;
        const float o = rampB.next(c + offset);
        ms[2][i] = o;
        ms[3][i] = std::clamp(kSpanMs - o, 0.0f, kSpanMs);
        gain[i] = rampC.next(regenTarget);
    }
    regen = gain[n - 1];
    LineReadings readings[4];
    for (int k = 0; k < 4; ++k)
        line(k).planReadings(ms[k], readings[k], n);
    for (int i = 0; i < n; ++i) {
        // Each channel adds its own previous output scaled by the gliding regen gain, which is
        // negative when invert is set.
        outL[i] = feedbackL = channel(0, inL[i] + gain[i] * feedbackL, readings, i);
        outR[i] = feedbackR = channel(1, inR[i] + gain[i] * feedbackR, readings, i);
    }
    // Only after every frame has used the planned positions do the lines take the last delay and
    // the read position after it.
    for (int k = 0; k < 4; ++k)
        line(k).keepLastReading(readings[k], n);
}

} // namespace ovsp_meshtide
