#pragma once

#include "core/ModulatorShapes.h"
#include "engine/Memo.h"

#include <cstdint>

namespace zorvalinth::dsp {

// Where an LFO's waveform is read: its shape settings and the wrapped phase.
struct LfoPoint {
    float shape;
    float skew;
    float warp;
    float offset; // the phase setting
    float phase;
};

// LFO settings filled by the engine controller once per control step.
struct LfoSettings {
    float increment = 0.0f; // phase advance per control step (cycles)
    float shape = 0.25f;
    float skew = 0.5f;
    float warp = 0.5f;
    float phase = 0.0f;
    std::uint8_t retrigger = 0; // restart at every note (runs per voice)
    float level = 1.0f;
    float delayIncrement = 1.0f; // per-step rise of the note's fade-in, 1 = no delay
    // Not a setting: the last point the voices' retriggered LFOs read (all on the audio thread).
    // Voices that started together stand at the same phase, and the output is a function of the
    // point alone, so whichever voice asks first, the bits are the same.
    mutable Memo<LfoPoint, float> voicePoint;
};

// State of one LFO; the output is unipolar 0..1 (bipolar value 2 output - 1).
struct LfoState {
    float phase = 0.0f;
    float output = 0.0f;
};

// Takes the settings, moves the LFO to newPhase (cycles, reduced to 0..1) and shapes it; returns
// and stores the output 0..1.
float runLfoWaveform(LfoState& lfo, float newPhase, const LfoSettings& settings) noexcept;
// The same for a voice's own LFO, through the settings' voicePoint.
float runVoiceLfo(LfoState& lfo, float newPhase, const LfoSettings& settings) noexcept;
// Moves the LFO to newPhase (reduced to 0..1) without shaping it: the output stays as it was
// until a runLfoWaveform, which shapes the phase and settings alone.
void moveLfo(LfoState& lfo, float newPhase) noexcept;

} // namespace zorvalinth::dsp
