#pragma once

#include "core/ParameterIds.h"
#include "genetics/Genome.h"
#include "genetics/Scales.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zorvalinth::genetics::detail {

struct EffectLoop;

// What the guard rules share while they repair one fresh child. Lives on the caller's stack for
// one pass and owns nothing.
struct GuardContext {
    Genome& child;
    const Genome& parent;
    const Genome& root;
    const Context& context;
    Scales scales;
    bool repairEnabled = true;
    std::vector<std::string>* reasons = nullptr; // when set, every detection appends its text

    // Moves the child's value of id to the parameter's clamp of value and books a repair Change.
    // False, and nothing written, when the child already holds it within 1e-12; true without
    // writing when repairs are off.
    bool repair(uint32_t id, double value);
    void report(const std::string& text) const;
};

// The margin by which a child's value may pass a rule's cap or floor before the rule acts.
inline constexpr double kGuardTolerance = 1e-6;

// Reports and repairs a child value over the cap.
void capAt(GuardContext& gc, param::ParamId id, double cap, const char* text);
// Reports and repairs a child value over max(the parent's, the fixed cap).
void capAtParentOr(GuardContext& gc, param::ParamId id, double fixedCap, const char* text);

// x as printf's "%f" writes it: the number format of the reason texts.
[[nodiscard]] std::string fixedText(double x);

// The operator rules: the root's pitch anchor kept, an audible carrier kept, frequency
// modulation sent and received bounded, loudness kept in the root's band.
void guardPitchAnchor(GuardContext& gc);
void guardCarriers(GuardContext& gc);
void guardFanIn(GuardContext& gc);
void guardLoudness(GuardContext& gc);

// The tone rules: oscillator feedback, fold and detune capped; the cutoff kept in its filter
// type's band, resonance and diode drive capped; envelope 1 kept in the root's time classes.
void guardCaps(GuardContext& gc);
void guardFilter(GuardContext& gc);
void guardEnvelopes(GuardContext& gc);

// The modulation-row rules: illegal and duplicate rows dropped, depths capped, crowding thinned,
// and no modulation able to pull the only real carrier or a low-pass cutoff down to nothing.
void guardRows(GuardContext& gc);
// How far the genome's rows can pull the target below its set value, in 0..1 positions: the
// depths of rows from bipolar sources and of negative rows.
[[nodiscard]] double downwardSwing(const Genome& genome, uint32_t target);
// The same above it: the depths of rows from bipolar sources and of positive rows.
[[nodiscard]] double upwardSwing(const Genome& genome, uint32_t target);
// The last of the child's rows into the target that the parent does not hold; null when none.
[[nodiscard]] ModRouting* lastNewRowInto(GuardContext& gc, uint32_t target);
// Keeps the lowest point the target can swing to (position p less the child's swing) at or
// above min(parent's lowest point, cap): first by cutting the newest row, else by raising p.
void enforceSwingFloor(GuardContext& gc, uint32_t id, double p, double parentP, double cap,
                       const std::string& text);

// The modulator rules: no square LFO or unsmoothed sequencer on operator levels and pitches, a
// sequencer that moves and is heard, function generators at playable times that can start.
void guardModulators(GuardContext& gc);

// The effect rules: the chain kept close to the parent's (one switch per generation, no
// crowding, wet mixes, long tails, feedback, shift and distortion knobs held near the parent's).
void guardEffects(GuardContext& gc);
// The loop rule: a bred feedback loop kept under unity (EffectLoops.h). The loop's capped setting
// goes down to its cap; where the rows onto it still carry it past, the newest of them are cut
// down, rows the parent does not hold first. Nothing for a loop that does not run.
void guardLoop(GuardContext& gc, const EffectLoop& loop);
// The loop rule over every loop, after the level rules, which may give a child back its parent's
// effect, mode or distortion type with settings that were never capped in it.
void guardLoops(GuardContext& gc);
// Raises the distortion knob id to floor when the child holds less.
void guardGrindelFloor(GuardContext& gc, uint32_t id, double floor);
// The voice rules: parameters breeding never moves are put back, the glide capped, and a
// low-pass gate with a very long release undone.
void guardFrozen(GuardContext& gc);

// The level rules: the compressor and the distortion, whose own in and out gains breeding never
// sees, stay in when the root and the parent run them; and the child's level estimate stays
// within reach of the root's (its peak near, its heard level on a held note and on a short one
// neither far under nor over), stage settings going back to the parent's until it does, else the
// voice turned up or down.
void guardEffectGains(GuardContext& gc);
void guardLevel(GuardContext& gc);

// The loudness measure of the loudness rule: carrier weights plus sub and noise levels.
[[nodiscard]] double loudnessOf(const Genome& genome);
// The loudness rule's band, as shares of the root's loudness, and the root's loudness at or
// under which it keeps none.
inline constexpr double kLoudnessLower = 0.7;
inline constexpr double kLoudnessUpper = 1.3;
inline constexpr double kLoudnessFloor = 0.05;
// Scales what the loudness rule may scale (its carriers, the sub and the noise) so that the
// loudness measure moves by factor where no level reaches its end; false when nothing could.
bool scaleVoice(GuardContext& gc, double factor);

// Repairs a freshly bred child in place, running every rule once in a fixed order so that each
// sees the child as the rules before it left it.
void runGuards(Genome& child, const Genome& parent, const Genome& root, const Context& context);

} // namespace zorvalinth::genetics::detail
