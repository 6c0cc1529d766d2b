// The effects' feedback loops as breeding reads them: each loop's gain from its effect's own
// loop-gain function, where a genome's settings and the rows onto them can take it.

#include "genetics/EffectLoops.h"

#include "genetics/Guards.h"
#include "genetics/Internal.h"
#include "genetics/ParameterClasses.h"
#include "genetics/RigQueries.h"
#include "genetics/ValueMoves.h"
#include "platform/ovsp/ovsp_grindel_knobs.h"
#include "platform/ovsp/ovsp_grindel_vocabulary.h"
#include "platform/ovsp/ovsp_halvane_loops.h"
#include "platform/ovsp/ovsp_halvane_vocabulary.h"
#include "platform/ovsp/ovsp_meshtide_loops.h"
#include "platform/ovsp/ovsp_meshtide_vocabulary.h"
#include "platform/ovsp/ovsp_murkline_loop.h"
#include "platform/ovsp/ovsp_swirlane_loop.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zorvalinth::genetics::detail {
namespace {

namespace p = param;
namespace meshtide = ovsp_meshtide;

double valueOf(const Genome& g, p::ParamId id) {
    return g.get(idOf(id), 0.0);
}

double gainOfDb(double db) {
    return std::pow(10.0, db / 20.0);
}

double delayGain(const Genome& g) {
    return ovsp_murkline::loopGainAtMost(gainOfDb(valueOf(g, p::kMurlRegen)),
                                         valueOf(g, p::kMurlSaturation) / 100.0);
}
double soundOnSoundGain(const Genome&) {
    return ovsp_murkline::kSoundOnSoundGain;
}
double flangerGain(const Genome& g) {
    return meshtide::flangeLoopGainAtMost(gainOfDb(valueOf(g, p::kFlangeRegen)));
}
double fluidChorusGain(const Genome& g) {
    return meshtide::fluidLoopGainAtMost(gainOfDb(valueOf(g, p::kChorusRegen)));
}
double ensembleChorusGain(const Genome& g) {
    return meshtide::ensembleLoopGainAtMost(gainOfDb(valueOf(g, p::kChorusRegen)));
}
double diffusorGain(const Genome& g) {
    return meshtide::diffusorLoopGainAtMost(valueOf(g, p::kVaporDiffusion) / 100.0);
}
double shifterGain(const Genome& g) {
    return meshtide::shiftLoopGainAtMost(valueOf(g, p::kShiftRegen) / 100.0);
}
double plateGain(const Genome& g) {
    return ovsp_halvane::plateLoopGainAtMost(valueOf(g, p::kVerbTime));
}
double tankGain(const Genome&) {
    return ovsp_halvane::tankLoopGainAtMost<double>();
}
double rageGain(const Genome& g) {
    return ovsp_grindel::rageDecay(valueOf(g, p::kGrelKnob2) / 100.0);
}
double phaserAGain(const Genome& g) {
    return ovsp_swirlane::sectionLoopGainAtMost(valueOf(g, p::kVrARegen));
}
double phaserBGain(const Genome& g) {
    return ovsp_swirlane::sectionLoopGainAtMost(valueOf(g, p::kVrBRegen));
}

// Indexed by LoopId (a test holds each row to its place).
const std::array<EffectLoop, kLoopCount>& loopTable() {
    static const std::array<EffectLoop, kLoopCount> kLoops{{
        {kDelayEchoes,
         "delay",
         kMurkline,
         {{p::kMurlLoop, 0}},
         {p::kMurlRegen, p::kMurlSaturation},
         {p::kMurlTimeL, p::kMurlTimeR, p::kMurlSync, p::kMurlDivisionL, p::kMurlDivisionR,
          p::kMurlLoCut, p::kMurlHiCut, p::kMurlRate, p::kMurlDepth},
         delayGain,
         p::kMurlRegen,
         "G15 delay regen over cap"},
        // "Murl Loop" is a setting breeding never moves: the loop is the user's.
        {kSoundOnSound,
         "delay loop mode",
         kMurkline,
         {{p::kMurlLoop, 1}},
         {},
         {p::kMurlTimeL, p::kMurlTimeR, p::kMurlSync, p::kMurlDivisionL, p::kMurlDivisionR},
         soundOnSoundGain},
        {kFlangerLoop,
         "flanger",
         kMeshtide,
         {{p::kMesqMode, meshtide::kFlanger}},
         {p::kFlangeRegen},
         {p::kFlangeDepth, p::kFlangeRate, p::kFlangeManual, p::kFlangeOffset, p::kFlangeInvert},
         flangerGain},
        {kFluidChorusLoop,
         "chorus (Fluid)",
         kMeshtide,
         {{p::kMesqMode, meshtide::kChorus}, {p::kChorusMode, 0}},
         {p::kChorusRegen},
         {p::kChorusDepth, p::kChorusRate, p::kChorusTime},
         fluidChorusGain},
        {kEnsembleChorusLoop,
         "chorus (Ensemble)",
         kMeshtide,
         {{p::kMesqMode, meshtide::kChorus}, {p::kChorusMode, 1}},
         {p::kChorusRegen},
         {p::kChorusDepth, p::kChorusRate, p::kChorusTime},
         ensembleChorusGain},
        {kDiffusorLoop,
         "diffusor",
         kMeshtide,
         {{p::kMesqMode, meshtide::kDiffusor}},
         {p::kVaporDiffusion},
         {p::kVaporDepth, p::kVaporRate, p::kVaporTime},
         diffusorGain},
        {kShifterLoop,
         "frequency shifter",
         kMeshtide,
         {{p::kMesqMode, meshtide::kFreqShift}},
         {p::kShiftRegen},
         {p::kShiftDepth, p::kShiftRate, p::kShiftAmount},
         shifterGain,
         p::kShiftRegen,
         "G15 shift regen over cap"},
        {kPlateLoop,
         "plate reverb",
         kHalvane,
         {{p::kVerbAlgorithm, ovsp_halvane::kPlate}},
         {p::kVerbTime},
         {p::kVerbSize, p::kVerbDiffusion, p::kVerbRolloff, p::kVerbLowContour,
          p::kVerbHighContour},
         plateGain},
        {kAmbienceLoop,
         "ambience reverb",
         kHalvane,
         {{p::kVerbAlgorithm, ovsp_halvane::kAmbience}},
         {},
         {p::kVerbTime, p::kVerbSize, p::kVerbDiffusion, p::kVerbRolloff},
         tankGain},
        {kHallLoop,
         "hall reverb",
         kHalvane,
         {{p::kVerbAlgorithm, ovsp_halvane::kHall}},
         {},
         {p::kVerbTime, p::kVerbSize, p::kVerbDiffusion, p::kVerbRolloff},
         tankGain},
        {kRageLoop,
         "Nerd Rage replay",
         kGrindel,
         {{p::kGrelAlgorithm, ovsp_grindel::kNerdRage}},
         {p::kGrelKnob2},
         {p::kGrelKnob1, p::kGrelIn},
         rageGain,
         p::kGrelKnob2,
         "G15 rage decay over cap"},
        {kPhaserALoop,
         "phaser section A",
         kVortane,
         {{p::kVrAActive, 1}},
         {p::kVrARegen},
         {p::kVrAStages, p::kVrADepth, p::kVrGen1Rate, p::kVrGen1Shape},
         phaserAGain},
        {kPhaserBLoop,
         "phaser section B",
         kVortane,
         {{p::kVrBActive, 1}},
         {p::kVrBRegen},
         {p::kVrBStages, p::kVrBDepth, p::kVrBInput, p::kVrBSweep, p::kVrBDirection, p::kVrGen1Rate,
          p::kVrGen1Shape, p::kVrGen2Rate, p::kVrGen2Shape},
         phaserBGain},
    }};
    return kLoops;
}

// Positions 0..1 along a parameter's taper.
struct RowReach {
    double low, high;
};

// Where the genome's rows can move a parameter: from its position less the rows' downward swing
// to its position plus their upward swing, as the engine adds them along the taper.
RowReach rowReachOf(const Genome& g, const ParameterRig* rig, uint32_t id) {
    const double at = normalizedOf(rig, id, g.get(id, 0.0));
    return {std::max(at - downwardSwing(g, id), 0.0), std::min(at + upwardSwing(g, id), 1.0)};
}

void dropRowsInto(Genome& g, uint32_t id) {
    std::erase_if(g.routings, [id](const ModRouting& row) { return row.targetId == id; });
}

// Each of the loop's gain inputs but `except` at the point of its reach where the loop's gain is
// highest, the others as they stand; the rows onto them dropped. A reach is read in steps far
// finer than any of the gains bends (the delay's saturator dips under 1 and rises again).
Genome peakOfOthers(const EffectLoop& loop, const Genome& genome, const ParameterRig* rig,
                    p::ParamId except) {
    constexpr int kSteps = 1000;
    Genome g = genome;
    for (const p::ParamId input : loop.gainInputs) {
        if (input == except) continue;
        const uint32_t id = idOf(input);
        const RowReach reach = rowReachOf(genome, rig, id);
        if (descriptorOf(rig, id) && reach.high > reach.low) {
            double best = g.get(id, 0.0);
            double most = -1.0;
            for (int i = 0; i <= kSteps; ++i) {
                const double v =
                    valueAt(rig, id, reach.low + (reach.high - reach.low) * i / kSteps);
                g.set(id, v);
                if (const double gain = loop.gain(g); gain > most) {
                    most = gain;
                    best = v;
                }
            }
            g.set(id, best);
        }
        dropRowsInto(g, id);
    }
    return g;
}

// The loop's gain with the capped setting carried by its rows to `position` on its taper.
double gainWithCappedAt(const EffectLoop& loop, Genome& pinned, const ParameterRig* rig,
                        double position) {
    const uint32_t id = idOf(loop.capped);
    pinned.set(id, valueAt(rig, id, position));
    return loop.gain(pinned);
}

// The highest position on its taper the capped setting's rows may carry it to: where the loop,
// with every other row at its peak, reaches `allowed`; 0 where it passes that even at the bottom.
double reachLimit(const EffectLoop& loop, const Genome& child, const ParameterRig* rig,
                  double allowed) {
    Genome pinned = peakOfOthers(loop, child, rig, loop.capped);
    if (gainWithCappedAt(loop, pinned, rig, 1.0) <= allowed) return 1.0;
    if (gainWithCappedAt(loop, pinned, rig, 0.0) > allowed) return 0.0;
    double low = 0.0, high = 1.0; // the gain at low is allowed, at high it is not
    for (int i = 0; i < 64 && high - low > 1e-15; ++i) {
        const double mid = 0.5 * (low + high);
        (gainWithCappedAt(loop, pinned, rig, mid) <= allowed ? low : high) = mid;
    }
    return low;
}

} // namespace

std::span<const EffectLoop> effectLoops() {
    return loopTable();
}

const EffectLoop& effectLoop(LoopId id) {
    return loopTable()[static_cast<size_t>(id)];
}

bool loopRuns(const EffectLoop& loop, const Genome& genome) {
    if (!isEffectActive(genome, loop.effect)) return false;
    return std::all_of(loop.select.begin(), loop.select.end(), [&](const auto& choice) {
        return roundedValue(genome, idOf(choice.first)) == choice.second;
    });
}

std::vector<p::ParamId> loopSettings(const EffectLoop& loop) {
    std::vector<p::ParamId> ids;
    for (const auto& choice : loop.select)
        ids.push_back(choice.first);
    ids.insert(ids.end(), loop.gainInputs.begin(), loop.gainInputs.end());
    ids.insert(ids.end(), loop.feeds.begin(), loop.feeds.end());
    return ids;
}

Genome atLoopPeak(const EffectLoop& loop, const Genome& genome, const ParameterRig* rig) {
    return peakOfOthers(loop, genome, rig, 0);
}

double loopGainAtMost(const EffectLoop& loop, const Genome& genome, const ParameterRig* rig) {
    if (!loopRuns(loop, genome)) return 0.0;
    return loop.gain(atLoopPeak(loop, genome, rig));
}

double allowedLoopGain(const EffectLoop& loop, const Genome& parent, const ParameterRig* rig) {
    const double inherited =
        std::min(loopGainAtMost(loop, parent, rig), gainOfDb(kInheritedLoopDb));
    return std::max(inherited, gainOfDb(kBredLoopDb));
}

double loopReachCap(const EffectLoop& loop, const Genome& child, const Genome& parent,
                    const ParameterRig* rig) {
    return reachLimit(loop, child, rig, allowedLoopGain(loop, parent, rig));
}

double loopCap(const EffectLoop& loop, const Genome& child, const Genome& parent,
               const ParameterRig* rig) {
    const uint32_t id = idOf(loop.capped);
    const double limit = loopReachCap(loop, child, parent, rig);
    // Over the setting's top every value is allowed: the engine holds it there.
    if (limit >= 1.0) return valueAt(rig, id, 1.0);
    return valueAt(rig, id, std::max(limit - upwardSwing(child, id), 0.0));
}

double bredHighest(p::ParamId id, const Genome& child, const Genome& parent,
                   const ParameterRig* rig) {
    for (const EffectLoop& loop : effectLoops())
        if (loop.capped == id && loopRuns(loop, child)) return loopCap(loop, child, parent, rig);
    return valueAt(rig, idOf(id), 1.0);
}

} // namespace zorvalinth::genetics::detail
