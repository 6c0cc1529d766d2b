#pragma once

#include "engine/VoiceParams.h"

#include <array>
#include <cstdint>

namespace zorvalinth::dsp {

// Identity of a note as in CLAP; -1 in a field means "unspecified".
struct NoteEnd {
    std::int32_t noteId = -1;
    std::int16_t port = 0;
    std::int16_t channel = 0;
    std::int16_t key = 0;
};

// Kinds of VoiceEngine::noteExpression.
enum class ExpressionKind : int {
    Bend = 0,     // -1..1, times the bend range
    Tuning = 1,   // semitones
    Pressure = 2, // 0..1
    Slide = 3,
    Wheel = 4,
    SlideRelative = 5, // MIDI value relative to the first one received for the note
    WheelRelative = 6,
};

// The polyphonic sound generator: eight four-operator FM voices rendered at the oversampled rate
// and decimated to the host rate.
//
// Threads: prepare runs on the main thread while not processing; everything else on the audio
// thread, without allocation or locks. The engine controller writes `params` before each render.
class VoiceEngine {
public:
    static constexpr int kVoiceCount = 8;
    static constexpr int kMaxNoteEnds = 64;
    static constexpr int kEngineTargets = 40;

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
    // the prepared maximum gives silence.
    void render(float* left, float* right, int frames) noexcept;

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
    double sampleRate_ = 48000.0;
    int factor_ = 4;
};

} // namespace zorvalinth::dsp
