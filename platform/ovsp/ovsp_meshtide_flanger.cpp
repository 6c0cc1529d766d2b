#include "platform/ovsp/ovsp_meshtide_flanger.h"

#include "platform/ovsp/ovsp_convert.h"
#include "platform/ovsp/ovsp_denormal.h"
#include "platform/ovsp/ovsp_phase.h"

#include <algorithm>
#include <cmath>
#include <utility>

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
    increment = rate * kTableSize / lfoSampleRate;
    updateRegenTarget();
    updateGlideSums();
}

void Flanger::setSampleRate(float sampleRate) noexcept {
    settlePending();
    for (ModLine* line : {&lineA, &lineC, &lineB, &lineD})
        line->setSampleRate(sampleRate);
    for (int c = 0; c < 2; ++c) {
        flangeLowPass[c].setSampleRate(sampleRate);
        flangeHighPass[c].setSampleRate(sampleRate);
    }
    lfoSampleRate = sampleRate;
    increment = rate * kTableSize / lfoSampleRate;
    for (LinearRamp* ramp : {&rampA, &rampB, &rampC})
        ramp->setTimes(ramp->upTime, sampleRate);
    updateGlideSums();
}

// The glides' times are set alike up and down, so one decay serves both ways.
void Flanger::updateGlideSums() noexcept {
    const double steps = rampA.upSteps;
    const double keep = 1.0 - 1.0 / steps;
    double power = 1.0, sum = 0.0, slopeSum = 0.0;
    for (int m = 0; m <= kRestChunk; ++m) {
        glideDecay[m] = power;
        glideSum[m] = sum / steps;
        glideSlopeSum[m] = slopeSum / steps;
        sum += power;
        slopeSum += m * power;
        power *= keep;
    }
}

void Flanger::clear() noexcept {
    for (ModLine* line : {&lineA, &lineC, &lineB, &lineD})
        line->clear();
    for (int c = 0; c < 2; ++c) {
        flangeLowPass[c].clear();
        flangeHighPass[c].clear();
    }
    feedbackL = feedbackR = 0.0f;
}

void Flanger::settleGlides() noexcept {
    settlePending();
    const float c = std::clamp(sweepAt(advance(phase)) * depth + manual, 0.0f, kSpanMs);
    rampA.jumpTo(c);
    rampB.jumpTo(c + offset);
    rampC.jumpTo(regenTarget);
    regen = regenTarget;
}

void Flanger::setDepth(float amount) noexcept {
    settlePending();
    depth = amount * 2.5f;
}

void Flanger::setManual(float ms) noexcept {
    settlePending();
    manual = (ms + 5.0f) * 0.5f;
}

void Flanger::setOffset(float amount) noexcept {
    settlePending();
    offset = amount * 0.9f;
}

void Flanger::setRate(float hz) noexcept {
    settlePending();
    rate = hz;
    increment = hz * kTableSize / lfoSampleRate;
}

void Flanger::setRegenDb(float db) noexcept {
    settlePending();
    regenDb = db;
    updateRegenTarget();
}

void Flanger::setInvert(bool on) noexcept {
    settlePending();
    invert = on;
    updateRegenTarget();
}

void Flanger::updateRegenTarget() noexcept {
    regenTarget = ovsp_db_to_gain(regenDb) * (invert ? -1.0f : 1.0f);
}

// The lines take their delays from the glides at the next frame processed, so only the sweep and
// the glides move here. A still delay has the glides arrive and stay; a swept one has them chase
// it every frame, which is taken a chunk at a time.
void Flanger::passSilence(std::int64_t frames) noexcept {
    if (frames <= 0) return;
    if (depth == 0.0f) {
        phase = ovsp_phase_after(phase, increment, frames, kTableSize);
        const float c = std::clamp(manual, 0.0f, kSpanMs);
        rampA.pass(c, frames);
        rampB.pass(c + offset, frames);
        rampC.pass(regenTarget, frames);
        regen = rampC.output;
        return;
    }
    pendingSilence += frames;
    for (; pendingSilence >= kRestChunk; pendingSilence -= kRestChunk)
        if (!restChunk()) glideThrough(kRestChunk);
}

void Flanger::settlePending() noexcept {
    if (pendingSilence == 0) return;
    glideThrough(std::exchange(pendingSilence, 0));
}

void Flanger::glideThrough(std::int64_t frames) noexcept {
    float ms[4][kBlock], gain[kBlock];
    for (std::int64_t done = 0; done < frames; done += kBlock)
        glide(ms, gain, static_cast<int>(std::min<std::int64_t>(kBlock, frames - done)));
}

// Each glide moves 1 / steps of the way to a delay that moves every frame: a one-pole. Between
// two table entries the sweep is a straight line, so the chunk is summed piece by piece in
// closed form; the glides end as a frame of processing leaves them, chasing the last delay.
bool Flanger::restChunk() noexcept {
    const float end = ovsp_phase_after(phase, increment, kRestChunk, kTableSize);
    if (!(end > phase)) return false; // wraps, or stands still
    const auto from = static_cast<double>(phase);
    const double perFrame = (static_cast<double>(end) - from) / kRestChunk;
    const auto centre = [this](int entry, double p) {
        const auto at = static_cast<double>(flangeTable[entry]);
        const double rise = static_cast<double>(flangeTable[(entry + 1) & 511]) - at;
        return (at + (p - entry) * rise) * depth + manual;
    };
    auto a = static_cast<double>(rampA.current), b = static_cast<double>(rampB.current);
    for (int k = 1; k <= kRestChunk;) {
        const double p = from + k * perFrame;
        const int entry = std::min(static_cast<int>(p), 511);
        // The last frame before the next entry, limited in double: a slow sweep is far from it.
        const double beforeNext = std::ceil((entry + 1 - from) / perFrame) - 1.0;
        const int last = std::max(k, static_cast<int>(std::fmin(beforeNext, kRestChunk)));
        const double first = centre(entry, p);
        const double final = centre(entry, from + last * perFrame);
        if (!(std::min(first, final) >= 0.0 && std::max(first, final) <= kSpanMs)) return false;
        const int m = last - k + 1;
        const double slope = m > 1 ? (final - first) / (m - 1) : 0.0;
        const double added = final * glideSum[m] - slope * glideSlopeSum[m];
        a = a * glideDecay[m] + added;
        b = b * glideDecay[m] + added + offset * glideSum[m];
        k = last + 1;
    }
    const float c = std::clamp(sweepAt(end) * depth + manual, 0.0f, kSpanMs);
    const auto chasing = [](LinearRamp& ramp, float target, double value) {
        ramp.target = target;
        ramp.current = ramp.output = static_cast<float>(value);
        ramp.step = static_cast<float>((target - value) / ramp.upSteps);
        ramp.remaining = ramp.upSteps - 1;
    };
    chasing(rampA, c, a);
    chasing(rampB, c + offset, b);
    phase = end;
    rampC.pass(regenTarget, kRestChunk);
    regen = rampC.output;
    return true;
}

float Flanger::advance(float p) const noexcept {
    p += increment;
    if (p >= kTableSize)
        p -= kTableSize;
    else if (p < 0.0f)
        p += kTableSize;
    return p;
}

float Flanger::sweepAt(float p) const noexcept {
    return tableAt(std::clamp(ovsp_to_int(p), 0, 511), p);
}

float Flanger::tableAt(int i, float p) const noexcept {
    const float f = p - static_cast<float>(i);
    return flangeTable[i] + f * (flangeTable[(i + 1) & 511] - flangeTable[i]);
}

ModLine& Flanger::line(int k) noexcept {
    static constexpr ModLine Flanger::*kLines[4] = {&Flanger::lineA, &Flanger::lineB,
                                                    &Flanger::lineC, &Flanger::lineD};
    return this->*kLines[k];
}

float Flanger::channel(int c, float x, const LineReadings* readings, int i) noexcept {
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
    settlePending();
    for (int done = 0; done < frames;) {
        const int n = std::min(frames - done, kBlock);
        processBlock(inL + done, inR + done, outL + done, outR + done, n);
        done += n;
    }
    feedbackL = ovsp_flush(feedbackL);
    feedbackR = ovsp_flush(feedbackR);
}

void Flanger::centres(float* c, int n) noexcept {
    float at[kBlock];
    float p = phase;
    int inTable = 1;
    for (int i = 0; i < n; ++i) {
        at[i] = p = advance(p);
        inTable &= static_cast<int>(p >= 0.0f) & static_cast<int>(p < kTableSize);
    }
    phase = p;
    float v[kBlock];
    if (inTable) {
        // Within the table sweepAt's conversion and limits come down to a truncation.
        for (int i = 0; i < n; ++i)
            v[i] = tableAt(static_cast<int>(at[i]), at[i]);
    } else {
        for (int i = 0; i < n; ++i)
            v[i] = sweepAt(at[i]);
    }
    for (int i = 0; i < n; ++i)
        c[i] = std::clamp(v[i] * depth + manual, 0.0f, kSpanMs);
}

void Flanger::glide(float (&ms)[4][kBlock], float* gain, int n) noexcept {
    float c[kBlock];
    centres(c, n);
    // Worked on copies: the members would go through memory on every frame's chain. Without an
    // offset, B mostly takes A's very steps (bit for bit the same state and targets), and its
    // glide is A's.
    LinearRamp a = rampA, b = rampB;
    if (offset == 0.0f && rampA.sameAs(rampB)) {
        for (int i = 0; i < n; ++i)
            ms[0][i] = ms[2][i] = a.next(c[i]);
        b = a;
    } else {
        for (int i = 0; i < n; ++i) {
            ms[0][i] = a.next(c[i]);
            ms[2][i] = b.next(c[i] + offset);
        }
    }
    rampA = a;
    rampB = b;
    for (int i = 0; i < n; ++i) {
        ms[1][i] = kSpanMs - ms[0][i];
        ms[3][i] = std::clamp(kSpanMs - ms[2][i], 0.0f, kSpanMs);
    }
    rampC.nextBlock(regenTarget, gain, n);
    regen = gain[n - 1];
}

bool Flanger::readsBehindBlock(const float (&ms)[4][kBlock], int n) const noexcept {
    // A line at least a block and a frame behind (rounding on the way to whole samples aside)
    // reads nothing the block writes. Not a number takes the frame path.
    const float perMs = lineA.samplesPerMs;
    const float nearest = static_cast<float>(kBlock + 1);
    int behind = 1;
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < n; ++i)
            behind &= static_cast<int>(ms[k][i] * perMs >= nearest);
    return behind != 0;
}

void Flanger::channelsBlock(const LineReadings* readings, const float* gain, const float* inL,
                            const float* inR, float* outL, float* outR, int n) noexcept {
    float o[4][kBlock + 1];
    readBehind<4>([this](int k) -> ModLine& { return line(k); }, readings, o, n);
    // Every frame's output, and so the feedback into the next, is known before the filters run.
    float sum[2][kBlock + 1];
    sum[0][0] = feedbackL;
    sum[1][0] = feedbackR;
    for (int i = 0; i < n; ++i) {
        sum[0][i + 1] = o[0][i + 1] + o[1][i + 1];
        sum[1][i + 1] = o[2][i + 1] + o[3][i + 1];
    }
    float x[2][kBlock];
    for (int i = 0; i < n; ++i) {
        x[0][i] = inL[i] + gain[i] * sum[0][i];
        x[1][i] = inR[i] + gain[i] * sum[1][i];
    }
    std::copy_n(sum[0] + 1, n, outL);
    std::copy_n(sum[1] + 1, n, outR);
    feedbackL = sum[0][n];
    feedbackR = sum[1][n];
    // Both channels' filters in one loop, so that their chains overlap; nothing but locals
    // stored, so their state stays in registers.
    float filtered[2][kBlock];
    for (int i = 0; i < n; ++i) {
        filtered[0][i] = flangeLowPass[0].process(flangeHighPass[0].process(x[0][i]));
        filtered[1][i] = flangeLowPass[1].process(flangeHighPass[1].process(x[1][i]));
    }
    for (int k = 0; k < 4; ++k)
        line(k).writeBlock(filtered[k / 2], n);
}

// The sweep and the glides first, sample by sample as they must; then the four lines' delay
// readings for the whole block in straight loops; then the channels.
void Flanger::processBlock(const float* inL, const float* inR, float* outL, float* outR,
                           int n) noexcept {
    float ms[4][kBlock], gain[kBlock];
    glide(ms, gain, n);
    LineReadings readings[4];
    for (int k = 0; k < 4; ++k)
        line(k).planReadings(ms[k], readings[k], n);
    if (readsBehindBlock(ms, n)) {
        channelsBlock(readings, gain, inL, inR, outL, outR, n);
    } else {
        for (int i = 0; i < n; ++i) {
            outL[i] = feedbackL = channel(0, inL[i] + gain[i] * feedbackL, readings, i);
            outR[i] = feedbackR = channel(1, inR[i] + gain[i] * feedbackR, readings, i);
        }
    }
    for (int k = 0; k < 4; ++k)
        line(k).keepLastReading(readings[k], n);
}

} // namespace ovsp_meshtide
