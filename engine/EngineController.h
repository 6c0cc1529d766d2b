#pragma once

#include "engine/ModSource.h"

struct clap_event_transport;
struct clap_event_param_mod;

namespace zorvalinth {
class ParameterRig;
}

namespace zorvalinth::dsp {

class ExternalTuning;
class VoiceEngine;

// The control-rate half of the synthesizer: once per sub-block of at most 16 frames, right before
// VoiceEngine::render, turns the live parameters, macros, global modulators, MIDI controller
// state, transport and tuning into the engine's VoiceParams.
//
// Threads: construction and setControlRate on the main thread while not processing; everything
// else on the audio thread, without allocation or locks.
class EngineController {
public:
    EngineController(ParameterRig& rig, VoiceEngine& engine);
    EngineController(const EngineController&) = delete;
    EngineController& operator=(const EngineController&) = delete;

    // Control rate in updates per second (sample rate / 16); restarts the global function
    // generators and sequencer and sets the smoothers' coefficients.
    void setControlRate(double rate);
    // Marks the operator-frequency cache stale and snaps every smoother at the next update.
    void reset() noexcept;
    // One control step for a coming sub-block of `frames` frames (0: recompute only);
    // blockStart is true for the first sub-block of a process call.
    void updateBlock(int frames, bool blockStart) noexcept;

    // The oversampling factor the parameters ask for: 1, 2, 4 or 8.
    [[nodiscard]] int oversamplingFactor() const noexcept;
    [[nodiscard]] bool mpeEnabled() const noexcept;

    // MIDI controller state; values are clamped to their ranges.
    void setControlChange(int cc, double value) noexcept;
    void setModWheel(double value) noexcept;
    void setPitchBend(double value) noexcept;
    void setChannelPressure(double value) noexcept;
    void setSlide(double value) noexcept;

    // The host transport, or null when the host gives none.
    void setTransport(const clap_event_transport* transport) noexcept;
    // A per-note CLAP parameter-modulation event; only engine targets are applied.
    void applyNoteModulation(const clap_event_param_mod& event) noexcept;

    // The global value of a modulation source (0 for per-voice-only sources).
    [[nodiscard]] float sourceValue(ModSource source) const noexcept;

    // The tuning master's source; set once by the plug-in after construction.
    void setMtsTuning(ExternalTuning* tuning) noexcept { mtsTuning_ = tuning; }

    [[nodiscard]] double pitchBend() const noexcept { return bend_; }
    [[nodiscard]] int sequencerStep() const noexcept;

    // Transport as last received (and advanced while playing).
    [[nodiscard]] double tempo() const noexcept { return tempo_; }
    [[nodiscard]] double songPosition() const noexcept { return songPosition_; }
    [[nodiscard]] double barStart() const noexcept { return barStart_; }
    [[nodiscard]] double beatsPerBar() const noexcept { return beatsPerBar_; }
    [[nodiscard]] bool hasTempo() const noexcept { return hasTempo_; }
    [[nodiscard]] bool hasBeats() const noexcept { return hasBeats_; }
    [[nodiscard]] bool playing() const noexcept { return playing_; }

private:
    ParameterRig& rig_;
    VoiceEngine& engine_;
    ExternalTuning* mtsTuning_ = nullptr;
    double bend_ = 0.0;
    double tempo_ = 120.0;
    double songPosition_ = 0.0;
    double beatsPerBar_ = 4.0;
    double barStart_ = 0.0;
    bool hasTempo_ = false;
    bool hasBeats_ = false;
    bool playing_ = false;
};

} // namespace zorvalinth::dsp
