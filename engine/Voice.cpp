#include "engine/Voice.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace zorvalinth::dsp {

namespace {

// The second noise generator's seed differs from the first's, so the stereo noise is decorrelated.
constexpr std::uint32_t kSecondNoiseSeed = 0x5BF03635u;

// A MIDI value relative to the first one of the note (which becomes the base): 63 steps up
// give +1, 64 down -1.
float relativeTo(float& base, bool& baseSet, float value) noexcept {
    if (!baseSet) {
        base = value;
        baseSet = true;
    }
    const float x = (value - base) * 127.0f;
    return std::clamp(x > 0.0f ? x / 63.0f : x / 64.0f, -1.0f, 1.0f);
}

} // namespace

void Voice::prepare(const VoiceParams& shared, double rate, int blockLength, double controlRate,
                    int index) noexcept {
    vp = &shared;
    env1.prepare(rate);
    env2.prepare(rate);
    const double stepRate = controlRate > 0.0 ? controlRate : 1.0;
    fn[0].stepRate = fn[1].stepRate = seq.stepRate = stepRate;
    seqSeed = 1u - static_cast<std::uint32_t>(index) * 1640531535u;
    slideCoef = wheelCoef =
        controlRate > 0.0 ? static_cast<float>(1.0 - std::exp(-1.0 / (controlRate * 0.025))) : 1.0f;
    lpgChunkMax = std::clamp(blockLength, 1, 4096);
    for (LowPassGate& gate : lpg)
        gate.prepare(rate);
    lpgRate = rate;
    lpgTailLength = lpgTailStart = static_cast<int>(rate * 0.5);
    lpgFadeLength = std::max(1, static_cast<int>(rate * 0.01));
    lpgGainRampLength = std::max(1, static_cast<int>(rate * 0.005));
    for (ovsp_morla_filters& f : filter)
        f.setSampleRate(static_cast<float>(rate));
    sub.prepare(rate);
    for (NoiseGenerator& source : noise)
        source.prepare(rate);
    reset();
}

void Voice::seedNoise(std::uint32_t seed) noexcept {
    noise[0].seed(seed);
    noise[1].seed(seed ^ kSecondNoiseSeed);
}

void Voice::reset() noexcept {
    for (FmOperator& op : ops)
        op = FmOperator{};
    sub.reset();
    for (NoiseGenerator& source : noise)
        source.prepare(source.sampleRate);
    resetFilters();
    filterTypeCache = 0;
    invalidateMemos();
    env1.reset();
    env2.reset();
    for (LowPassGate& gate : lpg)
        gate.reset();
    lpgMono = true;
    lpgSync = false;
    lpgStageCache = 0;
    lpgGain = lpgGainTarget = 1.0f;
    lpgGainStep = 0.0f;
    lpgGainDelay = 0;
    lpgTail = 0;
    for (LfoState& l : lfo)
        l.phase = 0.0f;
    fn[0].restart();
    fn[1].restart();
    seq.restart(seqSeed);
    pitchCache = std::numeric_limits<double>::quiet_NaN();
    hasNote = false;
    pending = false;
    endCount = 0;
    stamp = 0;
    note = NoteEnd{-1, 0, 0, 0};
    std::fill(std::begin(constOffsets), std::end(constOffsets), 0.0f);
    std::fill(std::begin(noteMod), std::end(noteMod), 0.0f);
    std::fill(&depths[0][0], &depths[0][0] + kVoiceSourceSlots * target::kCount, 0.0f);
    routingSequence = 0;
    updateRouteMask();
}

void Voice::resetExpressions() noexcept {
    expressionTouched = false;
    noteBend = 0.0f;
    notePitchOffset = 0.0;
    notePressure = 0.0f;
    noteSlide = 0.5f;
    slideSet = wheelSet = false;
    slideBaseSet = wheelBaseSet = false;
    noteWheel = 0.0f;
    smoothSlide = 0.5f;
    smoothWheel = 0.0f;
    smoothPressure = 0.0f;
}

void Voice::clearNoteModulation() noexcept {
    std::fill(std::begin(noteMod), std::end(noteMod), 0.0f);
    updateRouteMask();
}

void Voice::startNote(const NoteEnd& newNote, double pitch, float noteVelocity,
                      std::uint64_t newStamp) noexcept {
    const bool fresh = env1.idle() && lpgTail <= 0;
    note = newNote;
    stamp = newStamp;
    targetPitch = currentPitch = notePitch = pitch;
    resetExpressions();
    hasNote = true;
    stepDue = true;
    // A new note never inherits the per-note modulation of the voice's previous note.
    std::fill(std::begin(noteMod), std::end(noteMod), 0.0f);
    applyVelocity(noteVelocity);
    if (lpgStageCache != 0) lpgTail = lpgTailStart;
    lpgRingFast = lpgRingSlow = 1.0f;
    if (fresh) {
        for (FmOperator& op : ops)
            op.phase = 0, op.history1 = op.history2 = 0.0f;
        sub.reset();
        resetFilters();
    }
    pitchCache = std::numeric_limits<double>::quiet_NaN();
    invalidateMemos();
    env1.gate(vp->env1);
    env2.gate(vp->env2);
    for (int k = 0; k < 2; ++k) {
        if (vp->lfo[k].retrigger) lfo[k].phase = 0.0f;
        lfoFade[k] = 0.0f;
        if (vp->fn[k].trigMode) {
            fn[k].stage = FunctionGenerator::Rise;
            fn[k].eor = 0;
            fn[k].triggerHold = 1;
        }
    }
    if (vp->seq.trigMode) seq.retrigger(vp->seq);
    rebuildMatrix();
    routingSequence = vp->routes.sequence;
}

void Voice::glideTo(const NoteEnd& newNote, double pitch, float noteVelocity,
                    std::uint64_t newStamp) noexcept {
    stamp = newStamp;
    note = newNote;
    targetPitch = notePitch = pitch;
    applyVelocity(noteVelocity);
    pitchCache = std::numeric_limits<double>::quiet_NaN();
    clearNoteModulation();
}

void Voice::applyVelocity(float noteVelocity) noexcept {
    const float v = clampUnit(noteVelocity);
    velocity = v;
    velocityGain = (v - 1.0f) * vp->velocityAmount + 1.0f;
    lpgVelocityGain = (v - 1.0f) * vp->lpgVelocity + 1.0f;
    updateLpgNormalisation();
}

void Voice::release() noexcept {
    for (Envelope* env : {&env1, &env2}) {
        const std::uint8_t s = env->state();
        if (s >= Envelope::Attack && s <= Envelope::Sustain)
            env->release(env == &env1 ? vp->env1 : vp->env2);
    }
}

void Voice::setPending(const NoteEnd& newNote, double pitch, float noteVelocity,
                       std::uint64_t newStamp) noexcept {
    pendingNote = newNote;
    pending = true;
    pendingReleased = false;
    pendingStamp = newStamp;
    pendingSlideSet = pendingWheelSet = false;
    pendingPitch = pitch;
    pendingVelocity = noteVelocity;
    env1.fade();
    env2.fade();
}

void Voice::silence() noexcept {
    env1.kill();
    env2.kill();
    fn[0].restart();
    fn[1].restart();
    seq.restart(seqSeed);
    pending = false;
    lpgTail = 0;
    endNote();
}

void Voice::endNote() noexcept {
    if (!hasNote) return;
    if (endCount < kMaxEnds) ends[endCount++] = note;
    hasNote = false;
}

void Voice::addPitchOffset(double semitones) noexcept {
    if (semitones == 0.0 || !std::isfinite(semitones)) // a broken offset leaves the pitch
        return;
    notePitchOffset += semitones;
    pitchCache = std::numeric_limits<double>::quiet_NaN();
}

void Voice::applySlide(float value) noexcept {
    noteSlide = clampSigned(value);
    if (!slideSet) smoothSlide = noteSlide;
    slideSet = true;
    expressionTouched = true;
}

void Voice::applyWheel(float value) noexcept {
    noteWheel = clampSigned(value);
    if (!wheelSet) smoothWheel = noteWheel;
    wheelSet = true;
}

void Voice::expression(int kind, float value) noexcept {
    switch (static_cast<ExpressionKind>(kind)) {
    case ExpressionKind::Bend:
        noteBend = clampSigned(value);
        notePitchOffset = noteBend * vp->bendRange;
        expressionTouched = true;
        pitchCache = std::numeric_limits<double>::quiet_NaN();
        break;
    case ExpressionKind::Tuning:
        notePitchOffset = std::isfinite(value) ? value : 0.0;
        noteBend = vp->bendRange > 0.0
                       ? clampSigned(static_cast<float>(notePitchOffset / vp->bendRange))
                       : 0.0f;
        expressionTouched = true;
        pitchCache = std::numeric_limits<double>::quiet_NaN();
        break;
    case ExpressionKind::Pressure:
        notePressure = clampUnit(value);
        expressionTouched = true;
        break;
    case ExpressionKind::Slide:
        applySlide(value);
        break;
    case ExpressionKind::Wheel:
        applyWheel(value);
        break;
    case ExpressionKind::SlideRelative:
        applySlide(relativeTo(slideBase, slideBaseSet, value));
        break;
    case ExpressionKind::WheelRelative:
        applyWheel(relativeTo(wheelBase, wheelBaseSet, value));
        break;
    default:
        break;
    }
}

void Voice::pendingExpression(int kind, float value) noexcept {
    const auto k = static_cast<ExpressionKind>(kind);
    if (k == ExpressionKind::Slide || k == ExpressionKind::SlideRelative) {
        pendingSlide = value;
        pendingSlideSet = true;
        pendingSlideRelative = k == ExpressionKind::SlideRelative;
    } else if (k == ExpressionKind::Wheel || k == ExpressionKind::WheelRelative) {
        pendingWheel = value;
        pendingWheelSet = true;
        pendingWheelRelative = k == ExpressionKind::WheelRelative;
    }
}

void Voice::setNoteModulation(int targetIndex, float amount) noexcept {
    if (targetIndex < 0 || targetIndex >= target::kCount) return;
    noteMod[targetIndex] = amount;
    updateRouteMask();
}

void Voice::startPendingNote() noexcept {
    endNote();
    startNote(pendingNote, pendingPitch, pendingVelocity, pendingStamp);
    pending = false;
    if (pendingSlideSet)
        expression(static_cast<int>(pendingSlideRelative ? ExpressionKind::SlideRelative
                                                         : ExpressionKind::Slide),
                   pendingSlide);
    if (pendingWheelSet)
        expression(static_cast<int>(pendingWheelRelative ? ExpressionKind::WheelRelative
                                                         : ExpressionKind::Wheel),
                   pendingWheel);
    if (pendingReleased) {
        pendingReleased = false;
        release();
    }
    updateAfterNoteChange();
}

} // namespace zorvalinth::dsp
