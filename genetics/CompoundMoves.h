#pragma once

#include "genetics/Move.h"

#include <cstdint>
#include <vector>

namespace zorvalinth::genetics::detail {

// Apply callables of the moves that change several parameters together. Each reads the child's
// current values, writes every value through writeValue (one booked Change per write, in write
// order) and captures the rig pointer used for clamping. U is one draw in [0, 1), s a random
// sign; draws happen in the order of the writes.

// Operators. Levels are 0..100; `a` is the sound's Xmod factor.
// An unheard modulator brought in at a modulation index of U[0.7, 2.4) (x 0.6 deeper in a
// chain); the carrier t it feeds is raised to U[30, 50) when below 15.
[[nodiscard]] MoveApply fmInStep(const ParameterRig* rig, int chainDepth, uint32_t levelId,
                                 double a, int t);
// A silent carrier brought in an octave-related ratio from the pitch anchor's ratio r (Ratio
// mode only), then at level U[15, 35).
[[nodiscard]] MoveApply carrierInStep(const ParameterRig* rig, int freqMode, double r, int op,
                                      uint32_t levelId);
// Free mode at one of six inharmonic ratios.
[[nodiscard]] MoveApply inharmonicStep(const ParameterRig* rig, int op);
// Free mode at the shared ratio r detuned by U[0.002, 0.008) up or down.
[[nodiscard]] MoveApply unisonBeatStep(const ParameterRig* rig, int op, double r);
// Carrier J 15 to 30 % louder, K softer so that their summed level^1.4 stays the same.
[[nodiscard]] MoveApply levelShiftStep(const ParameterRig* rig, int j, int k);

// Oscillator sources, filter and envelopes.
[[nodiscard]] MoveApply subInStep(const ParameterRig* rig);
[[nodiscard]] MoveApply noiseTypeStep(const ParameterRig* rig);
// One of the five low-pass types at 60 to 85 % cutoff travel with some resonance and drive.
[[nodiscard]] MoveApply filterOnStep(const ParameterRig* rig);
[[nodiscard]] MoveApply pluckierStep(const ParameterRig* rig);
// attack: the first envelope's attack when the move was built; above 300 ms the move makes keys
// of a pad, else a pad of keys.
[[nodiscard]] MoveApply keysPadStep(const ParameterRig* rig, double attack);

// Modulators.
[[nodiscard]] MoveApply lfoRetriggerStep(const ParameterRig* rig, int lfo);
// Between free and synced at the equivalent rate at 120 beats per minute.
[[nodiscard]] MoveApply lfoSyncStep(const ParameterRig* rig, int lfo);
// One to three sequencer steps of the first `steps` moved by U[20, 40) x s x k; quantised to
// semitones when the sequencer drives an operator pitch.
[[nodiscard]] MoveApply seqStepsStep(const ParameterRig* rig, int steps, double k, bool quantise);

// Effects (identities 0..5).
// Another Meshtide mode, voiced only while that mode's parameters are untouched.
[[nodiscard]] MoveApply mesqModeStep(const ParameterRig* rig, std::vector<int> modes);
// Another Grindel type with its knobs set to that type's starting ranges.
[[nodiscard]] MoveApply grelTypeStep(const ParameterRig* rig, std::vector<int> types);
// One of the bypassed effects switched in at a musical starting point.
[[nodiscard]] MoveApply effectInStep(const ParameterRig* rig, std::vector<int> effects,
                                     std::vector<double> weights);

} // namespace zorvalinth::genetics::detail
