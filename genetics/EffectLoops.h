#pragma once

#include "core/ParameterIds.h"
#include "genetics/Genome.h"

#include <span>
#include <utility>
#include <vector>

namespace zorvalinth {
class ParameterRig;
}

// The feedback loops of the effects as breeding sees them: where each runs, the settings that feed
// it, and the gain one pass round it can reach, read from the effect's own loop-gain function in
// the DSP library. Breeding keeps a bred loop under unity, where what it feeds back would hold for
// ever; loops that no setting takes to unity are declared all the same, with their gain, so that
// every effect setting feeding a loop is one declared here.
namespace zorvalinth::genetics::detail {

enum LoopId : int {
    kDelayEchoes,
    kSoundOnSound,
    kFlangerLoop,
    kFluidChorusLoop,
    kEnsembleChorusLoop,
    kDiffusorLoop,
    kShifterLoop,
    kPlateLoop,
    kAmbienceLoop,
    kHallLoop,
    kRageLoop,
    kPhaserALoop,
    kPhaserBLoop,
};
inline constexpr int kLoopCount = kPhaserBLoop + 1;

struct EffectLoop {
    LoopId id;
    const char* name;
    int effect; // EffectId: the loop runs only while its effect is switched in
    // The choices (rounded) that switch it in, besides the effect.
    std::vector<std::pair<param::ParamId, int>> select;
    // The settings its gain reads, each raising it or leaving it (the gain never falls as one
    // rises, except the delay's saturation, which is read over its whole reach).
    std::vector<param::ParamId> gainInputs;
    // The other settings it reads, which never raise its gain: its passes' lengths and sweeps, the
    // filters in it, what it records.
    std::vector<param::ParamId> feeds;
    // The most one pass round it amplifies a signal at the genome's plain values, rows aside.
    double (*gain)(const Genome& genome);
    // The setting the guard holds down so that a bred loop stays under unity, and the guard's text
    // when it does; 0 and null for a loop no setting takes to unity, or one at unity by design
    // that breeding never switches in.
    param::ParamId capped = 0;
    const char* capText = nullptr;
};

[[nodiscard]] std::span<const EffectLoop> effectLoops();
[[nodiscard]] const EffectLoop& effectLoop(LoopId id);

// Its effect switched in and its choices made.
[[nodiscard]] bool loopRuns(const EffectLoop& loop, const Genome& genome);
// Every setting the loop reads: its choices, its gain inputs and its other feeds.
[[nodiscard]] std::vector<param::ParamId> loopSettings(const EffectLoop& loop);
// The genome with each of the loop's gain inputs where the rows onto it give the most gain (read
// along its reach, positions 0..1 on its taper, in fine steps), and those rows dropped.
[[nodiscard]] Genome atLoopPeak(const EffectLoop& loop, const Genome& genome,
                                const ParameterRig* rig);
// The most one pass round the loop amplifies with every row onto it at its peak; 0 when the loop
// does not run.
[[nodiscard]] double loopGainAtMost(const EffectLoop& loop, const Genome& genome,
                                    const ParameterRig* rig);

// The loop gain in dB breeding may give a loop of its own accord: each pass at least 4 dB quieter,
// so that even over the longest pass a loop holds (the delay's 2 s) what it feeds back falls
// 90 dB within 45 s.
inline constexpr double kBredLoopDb = -4.0;
// A parent's hotter loop passes on up to this: a loop at or over unity is the user's own setting,
// which its children do not inherit.
inline constexpr double kInheritedLoopDb = -1.0;
// The most a child of `parent` may reach: its parent's loop gain (up to kInheritedLoopDb) where
// that is over kBredLoopDb.
[[nodiscard]] double allowedLoopGain(const EffectLoop& loop, const Genome& parent,
                                     const ParameterRig* rig);
// How far (a position 0..1 on its taper) the child's rows may carry the loop's capped setting: to
// where the loop, with every other row at its peak, reaches allowedLoopGain; 0 where it passes
// that at the bottom.
[[nodiscard]] double loopReachCap(const EffectLoop& loop, const Genome& child, const Genome& parent,
                                  const ParameterRig* rig);
// The highest value of the loop's capped setting a child may hold: the one that takes the loop,
// with the child's other settings and every row at its peak, to allowedLoopGain. The bottom of
// the setting's range where the rows onto it pass that even there.
[[nodiscard]] double loopCap(const EffectLoop& loop, const Genome& child, const Genome& parent,
                             const ParameterRig* rig);
// The highest value breeding may move the setting to: the cap of a capped loop running in the
// child that holds it, else the setting's top.
[[nodiscard]] double bredHighest(param::ParamId id, const Genome& child, const Genome& parent,
                                 const ParameterRig* rig);

} // namespace zorvalinth::genetics::detail
