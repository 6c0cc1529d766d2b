/*
 * Runs the voice filter one sample at a time. process dispatches on type to a state-variable,
 * ladder, diode, Sallen-Key or Korg-35 step. calculateCoefficients derives every topology's
 * coefficients from g = tan(pi f / fs) and G = g / (1 + g). Each topology keeps its own states, so
 * changing type leaves the others' states untouched.
 */
#include "engine/ovsp/ovsp_morla_filters.h"

#include "engine/ovsp/ovsp_denormal.h"

#include <algorithm>
#include <iterator>
#include <numbers>

namespace {

// Trapezoidal one-pole low pass; G = g / (1 + g).
inline float onePole(float x, float& s, float G) noexcept {
    const float v = (x - s) * G;
    const float lp = v + s;
    s = lp + v;
    return lp;
}

inline float saturate(float x, float drive) noexcept {
    return std::tanh(x * drive) / drive;
}

} // namespace

ovsp_morla_filters::ovsp_morla_filters() noexcept : ovsp_filter(0.0f) {
    calculateCoefficients();
}

// Every topology's states are zeroed, not only those of the current type.
void ovsp_morla_filters::reset() noexcept {
    svf.ic1 = svf.ic2 = 0.0f;
    std::fill(std::begin(ladder.s), std::end(ladder.s), 0.0f);
    std::fill(std::begin(diode.s), std::end(diode.s), 0.0f);
    sallenKey.s1 = sallenKey.s2 = sallenKey.feedback = 0.0f;
    korg35.s1 = korg35.s2 = korg35.s3 = 0.0f;
    korg35.lastStage2 = korg35.feedbackState = 0.0f;
}

void ovsp_morla_filters::setFrequency(float hz) noexcept {
    // At 0.45 x sampleRate, g = tan(pi f / fs) is about 6.31, whereas it diverges at half the
    // rate. At 48 kHz a request of 30 kHz becomes 21.6 kHz.
    ovsp_filter::setFrequency(std::min(std::max(hz, 20.0f), 0.45f * sampleRate));
}

void ovsp_morla_filters::setQ(float resonance) noexcept {
    ovsp_filter::setQ(std::clamp(resonance, 0.0f, 1.0f));
}

void ovsp_morla_filters::setDrive(float amount) noexcept {
    amount = std::clamp(amount, 0.0f, 1.0f);
    if (changes(driveAmount, amount)) {
        driveAmount = amount;
        // Maps 0..1 to a saturator gain of 1..6; 0.5 gives 3.5.
        drive = 5.0f * amount + 1.0f;
    }
}

void ovsp_morla_filters::setType(int newType) noexcept {
    if (newType < 0 || newType >= kTypeCount || newType == type) return;
    type = newType;
    calculateCoefficients();
}

void ovsp_morla_filters::calculateCoefficients() noexcept {
    // At 1 kHz and 48 kHz, g is about 0.0655 and G about 0.0615.
    const float g = std::tan(std::numbers::pi_v<float> * frequency * invSampleRate);
    const float G = g / (1.0f + g);
    const float r = q;

    svf.g = g;
    // Damping runs from 2 at q 0 down to 0.02 at q 1.
    svf.k = 2.0f - 1.98f * r;
    svf.a1 = 1.0f / (g * (g + svf.k) + 1.0f);
    svf.a2 = svf.a1 * g;
    svf.a3 = svf.a2 * g;

    ladder.g = g;
    ladder.G = G;
    ladder.G4 = G * G * G * G;
    ladder.k = 4.0f * r;

    diode.g = g;
    diode.G = G;
    diode.k = 17.0f * r;

    sallenKey.g = g;
    sallenKey.G = G;
    sallenKey.k = 1.98f * r;

    korg35.g = g;
    korg35.G = G;
    korg35.k = 1.95f * r;
}

float ovsp_morla_filters::process(float in) noexcept {
    switch (type) {
    case 0:
    case 1:
    case 2:
        return processStateVariable(in);
    case 3: {
        const LadderTaps t =
            runLadder(in, ladder.s, ladder.g, ladder.G, ladder.G4, ladder.k, drive);
        return t.lp4;
    }
    // Types 4 and 5 are binomial mixes of the same four stage taps: 4 (lp2 - 2 lp3 + lp4) for the
    // band pass, and weights 1, -4, 6, -4, 1 for the high pass.
    case 4: {
        const LadderTaps t =
            runLadder(in, ladder.s, ladder.g, ladder.G, ladder.G4, ladder.k, drive);
        return 4.0f * t.lp2 - 8.0f * t.lp3 + 4.0f * t.lp4;
    }
    case 5: {
        const LadderTaps t =
            runLadder(in, ladder.s, ladder.g, ladder.G, ladder.G4, ladder.k, drive);
        return t.u - 4.0f * t.lp1 + 6.0f * t.lp2 - 4.0f * t.lp3 + t.lp4;
    }
    case 6: {
        const float G = diode.G;
        const LadderTaps t =
            runLadder(in, diode.s, diode.g, G, G * G * G * G, diode.k, 1.5f * drive);
        // The diode ladder's saturator runs 1.5 times harder, and its output gain rises from 1 at
        // q 0 to 1.5 at q 1.
        return (1.0f + 0.5f * q) * t.lp4;
    }
    case 7:
    case 8:
        return processSallenKey(in);
    case 9:
    case 10:
        return processKorg35(in);
    // This is reached only when type is written directly outside 0..10; the input then passes
    // unchanged.
    default:
        return in;
    }
}

float ovsp_morla_filters::processStateVariable(float in) noexcept {
    const float v3 = in - svf.ic2;
    const float bp = svf.a1 * svf.ic1 + svf.a2 * v3;
    const float lp = svf.ic2 + svf.a2 * svf.ic1 + svf.a3 * v3;
    svf.ic2 = ovsp_flush(2.0f * lp - svf.ic2);
    // Only the band-pass state goes through the saturator, which keeps the resonant loop bounded.
    svf.ic1 = ovsp_flush(saturate(2.0f * bp - svf.ic1, drive));
    if (type == 0) return lp;
    if (type == 2) return bp;
    // Type 1 is what is left of the input once the damped band pass and the low pass are removed.
    return in - svf.k * bp - lp;
}

ovsp_morla_filters::LadderTaps ovsp_morla_filters::runLadder(float in, float (&s)[4], float g,
                                                             float G, float G4, float k,
                                                             float stageDrive) noexcept {
    const float sum = (s[0] * G * G * G + s[1] * G * G + s[2] * G + s[3]) / (g + 1.0f);
    LadderTaps t;
    t.u = saturate((in - k * sum) / (k * G4 + 1.0f), stageDrive);
    t.lp1 = onePole(t.u, s[0], G);
    t.lp2 = onePole(t.lp1, s[1], G);
    t.lp3 = onePole(t.lp2, s[2], G);
    t.lp4 = onePole(t.lp3, s[3], G);
    for (float& state : s)
        state = ovsp_flush(state);
    return t;
}

float ovsp_morla_filters::processSallenKey(float in) noexcept {
    // The previous sample's high-pass output, scaled by k and saturated, is added to the input, so
    // the feedback lags by one sample.
    const float c = saturate(sallenKey.k * sallenKey.feedback, drive) + in;
    const float lp1 = onePole(c, sallenKey.s1, sallenKey.G);
    const float lp2 = onePole(lp1, sallenKey.s2, sallenKey.G);
    sallenKey.s1 = ovsp_flush(sallenKey.s1);
    sallenKey.s2 = ovsp_flush(sallenKey.s2);
    const float h = c - 2.0f * lp1 + lp2;
    // The fed-back high pass is a state too: unflushed, it can circle at a few subnormal ulps
    // for ever after the signal has died.
    sallenKey.feedback = ovsp_flush(h);
    return type == 8 ? h : lp2;
}

float ovsp_morla_filters::processKorg35(float in) noexcept {
    Korg35& f = korg35;
    // The feedback is the previous stage-2 output minus its one-pole low pass, scaled by k and
    // saturated, and it enters at stage 2's input.
    const float lp = onePole(f.lastStage2, f.feedbackState, f.G);
    const float fb = saturate((f.lastStage2 - lp) * f.k, drive);
    const float l1 = onePole(in, f.s1, f.G);
    const float l2 = onePole(l1 + fb, f.s2, f.G);
    const float l3 = onePole(l2, f.s3, f.G);
    f.s1 = ovsp_flush(f.s1);
    f.s2 = ovsp_flush(f.s2);
    f.s3 = ovsp_flush(f.s3);
    f.feedbackState = ovsp_flush(f.feedbackState);
    f.lastStage2 = l2;
    return type == 10 ? in - 2.0f * l1 + l2 : l3;
}
