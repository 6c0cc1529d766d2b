#pragma once

#include "engine/Voice.h"
#include "engine/VoiceParams.h"
#include "platform/ovsp/ovsp_filter_dc_blocker.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace zorvalinth::dsp {

// The polyphonic sound generator: eight four-operator FM voices rendered at the oversampled rate
// and decimated to the host rate.
//
// Threads: prepare runs on the main thread while not processing; everything else on the audio
// thread, without allocation or locks. The engine controller writes `params` before each render.
class VoiceEngine {
public:
    static constexpr int kVoiceCount = 8;
    static constexpr int kMaxNoteEnds = 64;

    VoiceEngine();
    ~VoiceEngine();
    VoiceEngine(const VoiceEngine&) = delete;
    VoiceEngine& operator=(const VoiceEngine&) = delete;

    // Sample rate <= 0 becomes 48000; an oversampling factor other than 1, 2, 4 or 8 becomes 4.
    void prepare(double sampleRate, int maxFrames, int oversampling);
    // Silences everything without reporting note ends (host reset).
    void reset() noexcept;

    void noteOn(int noteId, int port, int channel, int key, double velocity) noexcept;
    // pitchOffset (semitones) is added to the released voice's per-note pitch offset.
    void noteOff(int noteId, int port, int channel, int key, double pitchOffset) noexcept;
    // Silences matching notes at once and reports their ends.
    void choke(int noteId, int port, int channel, int key) noexcept;
    void noteExpression(int noteId, int port, int channel, int key, int kind, float value) noexcept;
    // Per-note offset of engine modulation target 0..39, in engine units.
    void setNoteModulation(int noteId, int port, int channel, int key, int target,
                           float amount) noexcept;
    // Ends every note, reporting each end (after a patch load).
    void endAllVoices() noexcept;

    // Renders one sub-block into both buffers, replacing their contents. A sub-block longer than
    // the prepared maximum gives silence. controlStep: the sub-block starts a control period, so
    // the voices' control-rate state and the polyphony gain's target take their step first;
    // between steps only notes started since the last one take theirs.
    void render(float* left, float* right, int frames, bool controlStep = true) noexcept;
    // What the voices whose blocks were left Waiting still owe of their n samples, side by side:
    // their operators, operator 4's feedback, subs, noise, filters, gates and output stages.
    static void finishWaiting(Voice* const* voices, int count, int n) noexcept;

    [[nodiscard]] int activeVoiceCount() const noexcept;
    // Per-voice source values, velocity and note source of the most recently started voice that
    // has a note; false (nothing written) when no voice has one.
    [[nodiscard]] bool newestVoiceSources(float* values, float* velocity,
                                          float* note) const noexcept;

    [[nodiscard]] double sampleRate() const noexcept { return sampleRate_; }
    [[nodiscard]] int oversampling() const noexcept { return factor_; }
    // Delay of the decimator in host frames: 0, 32, 37 or 39 at 1x, 2x, 4x, 8x.
    [[nodiscard]] int latency() const noexcept;

    VoiceParams params;

    // Notes that ended during the last render, oldest first; the plug-in forwards them to the
    // host after each sub-block and empties the list by setting the count to 0.
    std::array<NoteEnd, kMaxNoteEnds> noteEnds{};
    int noteEndCount = 0;

private:
    static constexpr int kMaxHeld = 16;

    // A key held in the mono modes, oldest first. endOwed: the note lost the voice to a later
    // one while still held, so its end is reported when it is released instead.
    struct HeldNote {
        NoteEnd note;
        float velocity = 1.0f;
        bool endOwed = false;
    };

    [[nodiscard]] int tuningChannel(int channel) const noexcept;
    // Pitch of a key in semitones from A4; false when the tuning rejects the key or gives no
    // finite pitch for it.
    [[nodiscard]] bool keyPitch(int key, int channel, double& pitch) const noexcept;
    void reportEnd(const NoteEnd& end) noexcept;
    void moveVoiceEnds(Voice& voice) noexcept;
    [[nodiscard]] int stealVictim() const noexcept;
    [[nodiscard]] int monoVoice() const noexcept;
    void noteOnPoly(const NoteEnd& note, double pitch, float velocity) noexcept;
    void noteOnMono(const NoteEnd& note, double pitch, float velocity) noexcept;
    void noteOffMono(int noteId, int port, int channel, int key, double pitchOffset) noexcept;
    // Removes held entries matching the query, reporting the ends they still owe.
    void dropHeld(int noteId, int port, int channel, int key) noexcept;
    void switchMonoNote(Voice& voice, const NoteEnd& note, double pitch, float velocity,
                        bool legato) noexcept;
    void clearOutputState() noexcept;
    // The polyphony gain's target from the voices' levels now.
    [[nodiscard]] float polyphonyGainTarget() const noexcept;
    void outputStage(float* left, float* right, int frames, bool decimate) noexcept;
    // Whether silence leaves the output stage as it is: blockers at rest, the gain at its fixed
    // point for this target.
    [[nodiscard]] bool settled(float target) const noexcept;
    // The gain follower's coefficient toward target: it falls fast and rises slowly.
    [[nodiscard]] float followerCoef(float target) const noexcept {
        return target < gain_ ? fallCoef_ : riseCoef_;
    }
    // Whether the follower's next step toward target gives back its own bits.
    [[nodiscard]] bool followerSettled(float target) const noexcept;

    std::array<HeldNote, kMaxHeld> held_{};
    int heldCount_ = 0;
    std::array<Voice, kVoiceCount> voices_{};
    Decimator decimator_;
    // 2 Hz corners; outputs below 1e-30 are flushed to zero.
    ovsp_filter_dc_coupling dcLeft_{1e-30f};
    ovsp_filter_dc_coupling dcRight_{1e-30f};
    float gain_ = 1.0f;       // polyphony gain follower
    float gainTarget_ = 1.0f; // its target, taken once per control step
    float fallCoef_ = 1.0f;
    float riseCoef_ = 1.0f;
    std::vector<float> mixLeft_;
    std::vector<float> mixRight_;
    double sampleRate_ = 48000.0;
    int factor_ = 4;
    std::uint64_t noteCounter_ = 1;
    // Host frames rendered with no voice sounding, up to kQuietFrames (longer than the
    // decimator's longest response at any factor: 80 frames at 8x).
    static constexpr int kQuietFrames = 160;
    int quietFrames_ = kQuietFrames;
};

} // namespace zorvalinth::dsp
