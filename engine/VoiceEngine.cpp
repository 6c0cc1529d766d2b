/*
 * Routes note events to a fixed pool of voices and queues each ended note's identity in noteEnds
 * for the host. In poly mode a free voice takes the note or one is stolen; in mono modes one voice
 * plays the top of a stack of held notes, and a held note that loses the voice owes its end until
 * it is released. render runs every sounding voice's oversampled sub-block into
 * mixLeft_/mixRight_, finishes the voices that returned Waiting side by side, mixes them, then
 * decimates and applies a DC blocker and a polyphony gain follower. prepare must run first, since
 * it sizes the mix buffers that render checks.
 */
#include "engine/VoiceEngine.h"

#include "core/Tuning.h"
#include "engine/FeedbackLanes.h"
#include "engine/VoiceLanes.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace zorvalinth::dsp {

namespace {

// Added once per voice, wrapping modulo 2^32, so each voice seeds its noise differently: voice 0
// gets kSeedStep, voice 1 twice it, and so on.
constexpr std::uint32_t kSeedStep = 0x9E3779B9u;
// The control rate is sampleRate_ / 16, and a sub-block is 16 * factor_ oversampled samples, e.g.
// 64 at 4x.
constexpr int kSubBlock = 16; // host frames per control step

// Port, channel and key are narrowed to int16; a -1 in any field stays -1 ("unspecified").
NoteEnd identity(int noteId, int port, int channel, int key) noexcept {
    return NoteEnd{noteId, static_cast<std::int16_t>(port), static_cast<std::int16_t>(channel),
                   static_cast<std::int16_t>(key)};
}

} // namespace

// Every voice reads the shared params, and operatorsWait leaves a Waiting block's operators for
// runOperatorsTogether in finishWaiting. The decimator is set up with the default factor so
// latency() answers before prepare.
VoiceEngine::VoiceEngine() {
    decimator_.setup(factor_);
    for (Voice& voice : voices_) {
        voice.vp = &params;
        voice.operatorsWait = true;
    }
}

VoiceEngine::~VoiceEngine() = default;

// A non-positive sample rate falls back to 48000, and an oversampling other than 1, 2 or 8 falls
// back to 4.
void VoiceEngine::prepare(double sampleRate, int maxFrames, int oversampling) {
    sampleRate_ = sampleRate > 0.0 ? sampleRate : 48000.0;
    factor_ = (oversampling == 1 || oversampling == 2 || oversampling == 8) ? oversampling : 4;
    const double rate = factor_ * sampleRate_;
    // 2^32 / rate turns hertz into steps of a 32-bit phase accumulator per oversampled sample; at
    // 48 kHz and 4x, 2^32 / 192000 ≈ 22369.6.
    params.phaseScale = rate > 0.0 ? 4294967296.0 / rate : 0.0;
    std::uint32_t seed = kSeedStep;
    for (int i = 0; i < kVoiceCount; ++i) {
        voices_[i].prepare(params, rate, kSubBlock * factor_, sampleRate_ / kSubBlock, i);
        voices_[i].seedNoise(seed);
        seed += kSeedStep;
    }
    decimator_.setup(factor_);
    // Pole exp(-4π / fs) of both DC blockers, about 0.999738 at 48 kHz.
    dcLeft_.pole = dcRight_.pole =
        static_cast<float>(std::exp(-4.0 * 3.14159265358979323846 / sampleRate_));
    // One-pole coefficients with 5 ms and 150 ms time constants at the host rate, about 0.00416
    // and 0.000139 at 48 kHz.
    fallCoef_ = static_cast<float>(1.0 - std::exp(-1.0 / (0.005 * sampleRate_)));
    riseCoef_ = static_cast<float>(1.0 - std::exp(-1.0 / (0.15 * sampleRate_)));
    // A negative maxFrames gives empty buffers; render then outputs silence for any frame count
    // above this size divided by factor_.
    const auto size =
        static_cast<std::size_t>(factor_) * static_cast<std::size_t>(std::max(maxFrames, 0));
    mixLeft_.assign(size, 0.0f);
    mixRight_.assign(size, 0.0f);
    reset();
}

// Setting quietFrames_ to its limit lets render skip the decimator until a voice sounds, which
// holds because its history was just cleared.
void VoiceEngine::clearOutputState() noexcept {
    decimator_.reset();
    quietFrames_ = kQuietFrames;
    dcLeft_.reset();
    dcRight_.reset();
}

void VoiceEngine::reset() noexcept {
    for (Voice& voice : voices_)
        voice.reset();
    clearOutputState();
    noteEndCount = 0;
    heldCount_ = 0;
    gain_ = gainTarget_ = 1.0f;
    // Stamps start at 1 and only grow; stealing, note order and newestVoiceSources compare them.
    noteCounter_ = 1;
}

int VoiceEngine::latency() const noexcept {
    return decimator_.latency();
}

int VoiceEngine::tuningChannel(int channel) const noexcept {
    // The unsigned cast turns a negative channel into a large value, so it fails the 0..15 test
    // and gives -1.
    const auto c = static_cast<std::uint16_t>(channel);
    return params.perChannelTuning && c <= 15 ? c : -1;
}

// Pitch is in semitones from key 69. Without a tuning, or for a key outside 0..127 (negatives wrap
// through the cast), key 60 gives -9; otherwise false for a key the tuning cannot play.
bool VoiceEngine::keyPitch(int key, int channel, double& pitch) const noexcept {
    if (params.tuning == nullptr || static_cast<std::uint16_t>(key) > 127) {
        pitch = key - 69;
        return true;
    }
    const int c = tuningChannel(channel);
    if (!params.tuning->isPlayable(key, c)) return false;
    pitch = params.tuning->semitones(key, c);
    return std::isfinite(pitch); // a non-finite tuning value makes the key unplayable
}

void VoiceEngine::reportEnd(const NoteEnd& end) noexcept {
    // Once the queue holds kMaxNoteEnds ends, further ends are dropped.
    if (noteEndCount < kMaxNoteEnds) noteEnds[noteEndCount++] = end;
}

void VoiceEngine::moveVoiceEnds(Voice& voice) noexcept {
    for (int i = 0; i < voice.endCount; ++i)
        reportEnd(voice.ends[i]);
    voice.endCount = 0;
}

void VoiceEngine::noteOn(int noteId, int port, int channel, int key, double velocity) noexcept {
    const NoteEnd note = identity(noteId, port, channel, key);
    double pitch = 0.0;
    if (!keyPitch(key, channel, pitch)) {
        // An unplayable key sounds nothing, so its end is queued at once.
        reportEnd(note);
        return;
    }
    const auto v = static_cast<float>(velocity);
    // Modes 1 and 2 are mono; only mode 1 allows legato (see noteOnMono).
    if (params.voiceMode == 1 || params.voiceMode == 2)
        noteOnMono(note, pitch, v);
    else
        noteOnPoly(note, pitch, v);
}

// Steals, in order of preference, the oldest non-pending voice with envelope 1 done but a
// low-pass-gate tail still ringing, then the oldest one releasing or fading, then the quietest
// non-pending envelope 1 (the oldest on a tie), and only when every voice is pending the oldest of
// all.
int VoiceEngine::stealVictim() const noexcept {
    auto oldest = [this](auto&& eligible) {
        int best = -1;
        for (int i = 0; i < kVoiceCount; ++i)
            if (eligible(voices_[i]) && (best < 0 || voices_[i].stamp < voices_[best].stamp))
                best = i;
        return best;
    };
    int victim =
        oldest([](const Voice& v) { return v.env1.idle() && !v.pending && v.lpgTail > 0; });
    if (victim < 0)
        victim = oldest([](const Voice& v) {
            return !v.pending &&
                   (v.env1.state() == Envelope::Release || v.env1.state() == Envelope::Fade);
        });
    if (victim < 0) {
        for (int i = 0; i < kVoiceCount; ++i) {
            const Voice& v = voices_[i];
            if (v.pending) continue;
            if (victim < 0 || v.env1.value() < voices_[victim].env1.value() ||
                (v.env1.value() == voices_[victim].env1.value() && v.stamp < voices_[victim].stamp))
                victim = i;
        }
    }
    if (victim < 0) victim = oldest([](const Voice&) { return true; });
    return victim;
}

void VoiceEngine::noteOnPoly(const NoteEnd& note, double pitch, float velocity) noexcept {
    for (Voice& voice : voices_) {
        // The first voice that is not sounding takes the note without stealing.
        if (!voice.sounding()) {
            voice.startNote(note, pitch, velocity, noteCounter_++);
            return;
        }
    }
    Voice& victim = voices_[stealVictim()];
    if (victim.pending) reportEnd(victim.pendingNote); // replaced before it ever sounded
    // The victim fades out and starts this note afterwards; its current note's end is queued by
    // the voice itself.
    victim.setPending(note, pitch, velocity, noteCounter_++);
}

// The voice with a note, else any still sounding (a release tail), else voice 0.
int VoiceEngine::monoVoice() const noexcept {
    for (int i = 0; i < kVoiceCount; ++i)
        if (voices_[i].hasNote) return i;
    for (int i = 0; i < kVoiceCount; ++i)
        if (voices_[i].sounding()) return i;
    return 0;
}

// Removes every held note the query matches, keeping the order of the rest, and queues the ends
// those notes owed.
void VoiceEngine::dropHeld(int noteId, int port, int channel, int key) noexcept {
    int kept = 0;
    for (int i = 0; i < heldCount_; ++i) {
        if (held_[i].note.matches(noteId, port, channel, key)) {
            if (held_[i].endOwed) reportEnd(held_[i].note);
        } else {
            held_[kept++] = held_[i];
        }
    }
    heldCount_ = kept;
}

void VoiceEngine::switchMonoNote(Voice& voice, const NoteEnd& note, double pitch, float velocity,
                                 bool legato) noexcept {
    // A glide without retrigger needs a note still playing; an idle envelope 1 starts a fresh
    // note.
    if (legato && voice.hasNote && !voice.env1.idle()) {
        voice.glideTo(note, pitch, velocity, noteCounter_++);
        return;
    }
    // Without a previous note the new note starts at its own pitch: nothing to glide from.
    const double startPitch = voice.hasNote ? voice.currentPitch : pitch;
    voice.startNote(note, pitch, velocity, noteCounter_++);
    voice.currentPitch = startPitch; // glide from the previous note
}

void VoiceEngine::noteOnMono(const NoteEnd& note, double pitch, float velocity) noexcept {
    Voice& voice = voices_[monoVoice()];
    // Taken before this note is pushed: in mode 1 with A held, pressing B gives legato true.
    const bool legato = params.voiceMode == 1 && heldCount_ > 0;
    // A re-pressed note is removed first, so it is not held twice.
    dropHeld(note.noteId, note.port, note.channel, note.key);
    if (voice.hasNote) {
        // A note still held may take the voice back later: its end waits for its release.
        auto it = std::find_if(held_.begin(), held_.begin() + heldCount_,
                               [&](const HeldNote& h) { return h.note == voice.note; });
        if (it != held_.begin() + heldCount_)
            it->endOwed = true;
        else
            reportEnd(voice.note);
    }
    // With the stack full the new note still plays but is not held, so releasing other notes never
    // returns to it.
    if (heldCount_ < kMaxHeld) held_[heldCount_++] = HeldNote{note, velocity, false};
    switchMonoNote(voice, note, pitch, velocity, legato);
}

void VoiceEngine::noteOff(int noteId, int port, int channel, int key, double pitchOffset) noexcept {
    if (params.voiceMode == 1 || params.voiceMode == 2) {
        noteOffMono(noteId, port, channel, key, pitchOffset);
        return;
    }
    // A pending note that is released before it starts is marked, so it releases once it starts.
    for (Voice& voice : voices_) {
        if (!voice.sounding()) continue;
        if (voice.pending && voice.pendingNote.matches(noteId, port, channel, key))
            voice.pendingReleased = true;
        if (voice.note.matches(noteId, port, channel, key)) {
            // The offset goes on before release, so the release tail is played at the shifted
            // pitch.
            voice.addPitchOffset(pitchOffset);
            voice.release();
        }
    }
}

void VoiceEngine::noteOffMono(int noteId, int port, int channel, int key,
                              double pitchOffset) noexcept {
    Voice& voice = voices_[monoVoice()];
    const bool matched = voice.hasNote && voice.note.matches(noteId, port, channel, key);
    dropHeld(noteId, port, channel, key);
    // Releasing a held note that is not the one sounding only drops it from the stack.
    if (!matched) return;
    double pitch = 0.0;
    // Pops from the top any held note the tuning now rejects, until one is playable or the stack
    // is empty.
    while (heldCount_ > 0) {
        HeldNote& top = held_[heldCount_ - 1];
        if (keyPitch(top.note.key, top.note.channel, pitch)) break;
        if (top.endOwed) // the tuning now rejects it: it can never sound again
            reportEnd(top.note);
        --heldCount_;
    }
    // Nothing left to return to: the voice releases.
    if (heldCount_ == 0) {
        voice.addPitchOffset(pitchOffset);
        voice.release();
        return;
    }
    HeldNote& top = held_[heldCount_ - 1];
    // The playing note ends, and the voice takes over the top held note with legato, gliding if
    // envelope 1 is still running.
    reportEnd(voice.note);
    top.endOwed = false; // the voice owes it now
    switchMonoNote(voice, top.note, pitch, top.velocity, true);
}

void VoiceEngine::choke(int noteId, int port, int channel, int key) noexcept {
    for (Voice& voice : voices_) {
        if (!voice.sounding()) continue;
        // A pending note that is choked is ended and dropped before it starts.
        if (voice.pending && voice.pendingNote.matches(noteId, port, channel, key)) {
            reportEnd(voice.pendingNote);
            voice.pending = false;
        }
        if (voice.note.matches(noteId, port, channel, key)) {
            // silence() discards any pending note, so its end is queued here.
            if (voice.pending) reportEnd(voice.pendingNote);
            voice.silence();
            moveVoiceEnds(voice);
        }
    }
    dropHeld(noteId, port, channel, key);
}

void VoiceEngine::noteExpression(int noteId, int port, int channel, int key, int kind,
                                 float value) noexcept {
    // Pending and current notes are checked separately; one query may reach both.
    for (Voice& voice : voices_) {
        if (voice.pending && voice.pendingNote.matches(noteId, port, channel, key))
            voice.pendingExpression(kind, value);
        if (voice.hasNote && voice.note.matches(noteId, port, channel, key))
            voice.expression(kind, value);
    }
}

void VoiceEngine::setNoteModulation(int noteId, int port, int channel, int key, int target,
                                    float amount) noexcept {
    // Only a voice that is sounding with a note takes per-note modulation.
    for (Voice& voice : voices_)
        if (voice.sounding() && voice.hasNote && voice.note.matches(noteId, port, channel, key))
            voice.setNoteModulation(target, amount);
}

// Queues every end still owed (pending, current, and held notes that owe one), clears the held
// stack and resets the output stage.
void VoiceEngine::endAllVoices() noexcept {
    for (Voice& voice : voices_) {
        if (voice.pending) reportEnd(voice.pendingNote);
        voice.silence();
        voice.clearNoteModulation();
        moveVoiceEnds(voice);
    }
    for (int i = 0; i < heldCount_; ++i)
        if (held_[i].endOwed) reportEnd(held_[i].note);
    heldCount_ = 0;
    clearOutputState();
}

void VoiceEngine::render(float* left, float* right, int frames, bool controlStep) noexcept {
    if (frames <= 0) return;
    // n counts oversampled samples: factor_ times the host frames.
    const auto n = static_cast<std::size_t>(factor_) * static_cast<std::size_t>(frames);
    if (mixLeft_.size() < n) {
        std::fill_n(left, frames, 0.0f);
        std::fill_n(right, frames, 0.0f);
        return;
    }
    bool anySounding = false;
    for (const Voice& voice : voices_)
        anySounding = anySounding || voice.sounding();
    // Silence long enough to have left the decimator's history: its output is exactly zero
    // until a voice sounds again, so it need not run.
    quietFrames_ = anySounding ? 0 : std::min(quietFrames_ + frames, kQuietFrames);
    const bool decimate = quietFrames_ < kQuietFrames;
    // When not decimating no voice sounds, so nothing writes or reads the mix and clearing it is
    // skipped.
    if (decimate) {
        std::fill_n(mixLeft_.data(), n, 0.0f);
        std::fill_n(mixRight_.data(), n, 0.0f);
    }
    // Taken on the grid line, before the sub-block moves the envelopes on.
    if (controlStep) gainTarget_ = polyphonyGainTarget();
    Voice* rendered[kVoiceCount]; // mixed in voice order, wherever they were finished
    Voice* waiting[kVoiceCount];  // their feedback, filters and output stages run side by side
    int renderedCount = 0;
    int waitingCount = 0;
    for (Voice& voice : voices_) {
        if (!voice.sounding()) continue;
        double pitch = 0.0;
        // Continuous retuning moves only targetPitch, so the voice reaches the new pitch through
        // its own glide.
        if (params.retuneContinuous && keyPitch(voice.note.key, voice.note.channel, pitch))
            voice.targetPitch = pitch;
        const Voice::BlockState state =
            voice.renderBlock(mixLeft_.data(), mixRight_.data(), static_cast<int>(n), controlStep);
        // A Waiting voice is also put in rendered, so it is mixed after finishWaiting completes
        // it; a Mixed voice is already in the mix.
        if (state == Voice::BlockState::Waiting) waiting[waitingCount++] = &voice;
        if (state != Voice::BlockState::Mixed) rendered[renderedCount++] = &voice;
        moveVoiceEnds(voice);
    }
    finishWaiting(waiting, waitingCount, static_cast<int>(n));
    Voice::mixBlocks(rendered, renderedCount, mixLeft_.data(), mixRight_.data());
    outputStage(left, right, frames, decimate);
}

// Each stage needs the previous one: operators, feedback of operator 4, sub oscillators, noise,
// then filters and output stages.
void VoiceEngine::finishWaiting(Voice* const* voices, int count, int n) noexcept {
    Voice::runOperatorsTogether(voices, count);
    FeedbackLanes::run(voices, count);
    Voice::mixSubTogether(voices, count);
    Voice::mixNoiseTogether(voices, count);
    VoiceLanes::finish(voices, count, n);
}

// Each sounding voice counts as a = velocityGain times envelope 1, and the target is largest /
// sqrt(sum of a²). Two voices at 1 give 1/√2 ≈ 0.707; one voice, or none, gives 1.
float VoiceEngine::polyphonyGainTarget() const noexcept {
    float largest = 0.0f;
    float squares = 0.0f;
    for (const Voice& voice : voices_) {
        if (!voice.sounding()) continue;
        const float a = voice.velocityGain * voice.env1.value();
        largest = std::max(largest, a);
        squares += a * a;
    }
    return squares <= largest * largest ? 1.0f : largest / std::sqrt(squares);
}

void VoiceEngine::outputStage(float* left, float* right, int frames, bool decimate) noexcept {
    const float target = gainTarget_;
    // The DC blockers are at rest and nothing is decimated, so output is written without running
    // the blockers.
    if (!decimate && settled(target)) {
        // Silent input through blockers at rest and a gain that no longer moves: every frame
        // is the same product as in the loop below.
        const float quiet = gain_ * params.master * params.preFxLevel * 0.0f;
        std::fill_n(left, frames, quiet);
        std::fill_n(right, frames, quiet);
        dcLeft_.reset();
        dcRight_.reset();
        return;
    }
    if (decimate) {
        // The decimator overwrites left and right with the host-rate mix.
        decimator_.processBlock(mixLeft_.data(), mixRight_.data(), left, right, frames);
    } else {
        std::fill_n(left, frames, 0.0f);
        std::fill_n(right, frames, 0.0f);
    }
    // On local copies the follower and the blockers stay in registers (the outputs could alias
    // the members).
    float gain = gain_;
    ovsp_filter_dc_coupling dcLeft = dcLeft_;
    ovsp_filter_dc_coupling dcRight = dcRight_;
    const float master = params.master;
    const float preFx = params.preFxLevel;
    // The follower never passes its target: the side it comes from holds through the block.
    const float coef = followerCoef(target);
    const auto frame = [&](int i, float g) {
        left[i] = g * dcLeft.process(left[i]);
        right[i] = g * dcRight.process(right[i]);
    };
    if (followerSettled(target)) {
        // Computed once outside the loop; it equals what the per-frame update would give, since
        // gain no longer moves.
        const float g = gain * master * preFx; // a settled follower: the same gain every frame
        for (int i = 0; i < frames; ++i)
            frame(i, g);
    } else {
        for (int i = 0; i < frames; ++i) {
            // One-pole step toward the target by followerCoef.
            gain += (target - gain) * coef;
            frame(i, gain * master * preFx);
        }
    }
    gain_ = gain;
    dcLeft_ = dcLeft;
    dcRight_ = dcRight;
}

// True when the gain no longer moves and both DC blockers hold zero input and output history.
bool VoiceEngine::settled(float target) const noexcept {
    return followerSettled(target) && dcLeft_.x1 == 0.0f && dcLeft_.y1 == 0.0f &&
           dcRight_.x1 == 0.0f && dcRight_.y1 == 0.0f;
}

// Settled when one follower step no longer changes gain_'s bit pattern, i.e. gain_ is within
// rounding of the target.
bool VoiceEngine::followerSettled(float target) const noexcept {
    const float step = (target - gain_) * followerCoef(target);
    return std::bit_cast<std::uint32_t>(gain_ + step) == std::bit_cast<std::uint32_t>(gain_);
}

int VoiceEngine::activeVoiceCount() const noexcept {
    return static_cast<int>(
        std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.sounding(); }));
}

// Takes the voice with a note and the highest stamp. Its note maps as (pitch + 9) / 60; with no
// tuning, key 60 (pitch -9) gives 0 and key 120 gives 1.
bool VoiceEngine::newestVoiceSources(float* values, float* velocity, float* note) const noexcept {
    const Voice* newest = nullptr;
    for (const Voice& voice : voices_)
        if (voice.hasNote && (newest == nullptr || voice.stamp > newest->stamp)) newest = &voice;
    if (newest == nullptr) return false;
    std::copy(std::begin(newest->sources), std::end(newest->sources), values);
    *velocity = newest->velocity;
    *note = static_cast<float>((newest->notePitch + 9.0) / 60.0);
    return true;
}

} // namespace zorvalinth::dsp
