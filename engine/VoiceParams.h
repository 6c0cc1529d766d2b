#pragma once

#include "core/EngineRoutes.h"
#include "core/EngineTargets.h"
#include "core/MidiValues.h"
#include "core/Operators.h"
#include "engine/Envelope.h"
#include "engine/FilterFactors.h"
#include "engine/FunctionGenerator.h"
#include "engine/LevelFactors.h"
#include "engine/Lfo.h"
#include "engine/PitchFactors.h"
#include "engine/StepSequencer.h"

#include <cstdint>

namespace zorvalinth::dsp {

class Tuning;

// The levels of the whole voice that modulation targets, one member per row of
// ZV_LEVEL_TARGETS: in VoiceParams the smoothed parameter values, in a Voice the modulated ones.
struct LevelTargetValues {
#define ZV_LEVEL_MEMBER(field, name, number, id, scale, initial) float field = initial;
    ZV_LEVEL_TARGETS(ZV_LEVEL_MEMBER)
#undef ZV_LEVEL_MEMBER
};

// The settings all eight voices share. The engine controller rewrites it once per sub-block on
// the audio thread, immediately before VoiceEngine::render; the voices only read it (but for
// the pitch factors they share).
struct VoiceParams : LevelTargetValues {
    std::uint16_t routingWord = 0; // low byte FM edges, high byte audible operators
    double phaseScale = 0.0;       // 2^32 / oversampled rate: phase units per Hz
    double opRatio[kOperatorCount] = {1.0, 1.0, 1.0, 1.0};
    std::uint32_t opFixedIncrement[kOperatorCount] = {};
    bool opRatioMode[kOperatorCount] = {true, true, true, true};
    EnvelopeSettings env1;
    EnvelopeSettings env2;
    float env1Level = 1.0f;
    float env2Level = 1.0f;
    EngineRoutes routes;
    float opAmplitude[kOperatorCount] = {};
    float opWarp[kOperatorCount] = {};
    float opLevel[kOperatorCount] = {};
    float opWarpSmoothed[kOperatorCount] = {};
    float levelExponent = kLevelExponent<float>;
    int foldMode = 0; // a dsp::FoldMode
    double detune = 0.0;
    LfoSettings lfo[2];
    float globalLfo[2] = {};
    FunctionSettings fn[2];
    float globalFn[2] = {};
    float globalEor[2] = {};
    bool fnFreeRunning[2] = {};
    float fnMacroInputs[2][6] = {}; // In, Rise, Fall, Both, Trig, Cycle
    SequencerSettings seq;
    float globalSeq = 0.0f;
    float globalSeqGate = 0.0f;
    float seqMacroInputs[3] = {};   // Clock, Reset, Rate
    double pitchOffset = 0.0;       // semitones for every voice: range, tune, pitch bend
    const Tuning* tuning = nullptr; // null: equal temperament
    bool retuneContinuous = true;
    bool perChannelTuning = true;
    float bend = static_cast<float>(kBendRest);
    float pressure = static_cast<float>(kControllerRest);
    float slide = static_cast<float>(kSlideRest);
    float wheel = static_cast<float>(controllerRest(midicc::kModWheel));
    float pressureRiseCoef = 0.0f;
    float pressureFallCoef = 0.0f;
    int ccNumbers[5] = {-1, -1, -1, -1, -1};
    float ccValues[5] = {};
    double bendRange = 48.0; // semitones of a full per-note bend
    int voiceMode = 0;       // 0 Poly, 1 Mono, 2 Retrig
    float glideCoef = 1.0f;  // per sub-block; 1 = no glide
    float velocityAmount = 1.0f;
    float master = 0.8f;
    float preFxLevel = 1.0f;
    int outputStage = 0; // 0 VCA, 1 LPG Gate, 2 LPG Both
    int subType = 0;
    int noiseType = 0;
    int filterType = 0; // 0 off, 1..11 filter type + 1
    float lpgVelocity = 1.0f;
    float lpgResponse = 1.0f;
    // Not a setting: the voices' shared store of pitch factors, which they fill as they ask
    // (all on the audio thread).
    mutable PitchFactors pitchFactors;
    mutable LevelFactors levelFactors;   // the same for the operators' amplitudes and pans
    mutable FilterFactors filterFactors; // and for the filters' cutoffs and coefficients
};

} // namespace zorvalinth::dsp
