// The guard rules that keep a child heard: no effect whose own gain stages breeding cannot see
// goes out, and the level estimate stays near the root's, stage settings going back to the
// parent's until it does.

#include "core/ParameterIds.h"
#include "core/ParameterTable.h"
#include "genetics/Guards.h"
#include "genetics/Internal.h"
#include "genetics/LevelEstimate.h"
#include "genetics/ParameterClasses.h"
#include "genetics/RigQueries.h"
#include "genetics/ValueMoves.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace zorvalinth::genetics::detail {
namespace {

namespace p = param;

// How far an estimate may fall under the root's before the rule acts, and where a repair stops.
// The peak reading acts at the lower edge of the loudness rule's band (0.7 of the root's,
// -3.1 dB) and stops well inside it, as the estimate is rough. The heard reading catches what
// the peak misses (a folded wave, carriers in unison thinned out, a sub in antiphase) only far
// under the root, keeping each child within the 12 dB it is promised less that reading's own
// roughness: keeping the band is the peak's part.
struct LevelBound {
    LevelReading reading;
    double allowanceDb;
    double repairedDb;
    const char* text; // what the report calls the reading
};
constexpr std::array<LevelBound, 2> kBounds{{
    {LevelReading::Peak, 3.1, 1.5, "level"},
    {LevelReading::Heard, 9.0, 7.5, "heard level"},
}};
// The gains between the voices and the effects that genetics never sees (master, pre-effects
// level): the estimate is compared at each, so that no level the preset may set is left out.
constexpr std::array<double, 4> kOffsetsDb{-18.0, -12.0, -6.0, 0.0};
// A root this quiet at an offset tells nothing there.
constexpr double kHeardDb = -60.0;

// The child's estimate less the root's at the offset where it falls furthest; 0 when the root is
// heard at none.
double worstDifference(const Genome& child, const LevelModel& root, const ParameterRig* rig,
                       LevelReading reading) {
    const LevelModel model(child, rig, reading);
    double worst = 0.0;
    for (const double offset : kOffsetsDb) {
        const double reference = root.estimateDb(offset, reading);
        if (reference < kHeardDb) continue;
        worst = std::min(worst, model.estimateDb(offset, reading) - reference);
    }
    return worst;
}

// One setting the level repair can give back to the parent: its values, or the rows into them.
struct Stage {
    std::vector<uint32_t> ids;
    bool rows = false;
};

// The settings whose return the repair tries, in turn. The heard reading first tries what it
// sees and the peak does not: the wavefolder, the rows that move the voice's wave and weight,
// and operator 1's pitch with the sub's type, which place the sub against the carriers.
std::vector<Stage> stagesFor(LevelReading reading) {
    std::vector<Stage> stages;
    if (reading == LevelReading::Heard) {
        stages.push_back({{idOf(p::kFold), idOf(p::kFoldMode)}});
        stages.push_back(
            {{idOf(p::kFold), idOf(p::kRegen), idOf(p::kXmod), idOf(p::kSubLevel),
              idOf(p::level(0)), idOf(p::level(1)), idOf(p::level(2)), idOf(p::level(3))},
             true});
        stages.push_back({{idOf(p::kSubType), idOf(p::freqRatio(0)), idOf(p::freqMode(0)),
                           idOf(p::freqFree(0)), idOf(p::freqFixed(0)), idOf(p::pitch(0))}});
    }
    const std::vector<Stage> common{
        {{idOf(p::kGrindelBypass), idOf(p::kGrindelMix), idOf(p::kGrelAlgorithm),
          idOf(p::kGrelKnob1), idOf(p::kGrelKnob2), idOf(p::kGrelKnob3)}},
        {{idOf(p::kEvilPressaBypass), idOf(p::kEvilPressaMix), idOf(p::kPressaDepth),
          idOf(p::kPressaTime), idOf(p::kPressaDown), idOf(p::kPressaUp), idOf(p::kPressaLow),
          idOf(p::kPressaMid), idOf(p::kPressaHigh)}},
        {{idOf(p::kFilterDrive)}},
        {{idOf(p::kFilterQ)}},
        {{idOf(p::kFilterFreq), idOf(p::kFilterQ), idOf(p::kFilterDrive)}, true},
        {{idOf(p::kFilterType), idOf(p::kFilterFreq)}},
        {{idOf(p::kEgAttack1), idOf(p::kEgAtkCurve1)}},
        {{idOf(p::kEgDecay1), idOf(p::kEgSustain1), idOf(p::kEgFallCurve1)}},
        {{idOf(p::kEgAttack2), idOf(p::kEgAtkCurve2)}},
        {{idOf(p::kEgDecay2), idOf(p::kEgSustain2), idOf(p::kEgFallCurve2)}},
        {{idOf(p::kOutputStage), idOf(p::kLpgResponse)}},
        {{idOf(p::kVelocity)}},
        {{idOf(p::kRange)}}, // the partials moved an octave off a resonant filter's peak
        {{idOf(p::kMeshtideBypass), idOf(p::kMeshtideMix), idOf(p::kMesqMode)}},
        {{idOf(p::kMurklineBypass), idOf(p::kMurklineMix)}},
        {{idOf(p::kHalvaneBypass), idOf(p::kHalvaneMix)}},
        {{idOf(p::kVortaneBypass), idOf(p::kVortaneMix)}},
    };
    stages.insert(stages.end(), common.begin(), common.end());
    return stages;
}

const std::vector<Stage>& repairStages(LevelReading reading) {
    static const std::array<std::vector<Stage>, 2> kStages{stagesFor(LevelReading::Peak),
                                                           stagesFor(LevelReading::Heard)};
    return kStages[static_cast<size_t>(reading)];
}

bool isRowInto(const ModRouting& row, const std::vector<uint32_t>& ids) {
    return std::find(ids.begin(), ids.end(), row.targetId) != ids.end();
}

// The child's rows into the stage's ids replaced by the parent's, in the parent's order, after
// the child's other rows.
std::vector<ModRouting> rowsWithParents(const Genome& child, const Genome& parent,
                                        const std::vector<uint32_t>& ids) {
    std::vector<ModRouting> rows;
    for (const ModRouting& row : child.routings)
        if (!isRowInto(row, ids)) rows.push_back(row);
    for (const ModRouting& row : parent.routings)
        if (isRowInto(row, ids)) rows.push_back(row);
    return rows;
}

bool sameRowsAndDepths(const std::vector<ModRouting>& a, const std::vector<ModRouting>& b) {
    return std::equal(
        a.begin(), a.end(), b.begin(), b.end(), [](const ModRouting& x, const ModRouting& y) {
            return x.source == y.source && x.targetId == y.targetId && x.depth == y.depth;
        });
}

// The child with the stage given back to the parent; false when it already matches.
bool withParentStage(const GuardContext& gc, const Stage& stage, Genome& out) {
    bool differs = false;
    out = gc.child;
    if (stage.rows) {
        out.routings = rowsWithParents(gc.child, gc.parent, stage.ids);
        differs = !sameRowsAndDepths(out.routings, gc.child.routings);
    } else {
        for (const uint32_t id : stage.ids) {
            const double v = gc.parent.get(id, 0.0);
            differs = differs || std::fabs(gc.child.get(id, 0.0) - v) >= 1e-12;
            out.set(id, v);
        }
    }
    return differs;
}

void giveBack(GuardContext& gc, const Stage& stage) {
    if (stage.rows) {
        gc.child.routings = rowsWithParents(gc.child, gc.parent, stage.ids);
        return;
    }
    for (const uint32_t id : stage.ids)
        gc.repair(id, gc.parent.get(id, 0.0));
}

// Opens the filter toward the pass band, a twentieth of the cutoff's travel at a time, until the
// estimate is back or the cutoff is at its end: for a voice grown brighter than the filter its
// parent's cutoff was set for. A band pass has no open end: moving it only moves its resonance
// onto other partials.
double openCutoff(GuardContext& gc, const LevelModel& root, double worst, const LevelBound& bound) {
    const int type = roundedValue(gc.child, idOf(p::kFilterType));
    const double step = isLowPassType(type) ? 0.05 : isHighPassType(type) ? -0.05 : 0.0;
    if (step == 0.0) return worst;
    const ParameterRig* rig = gc.context.rig;
    const uint32_t freq = idOf(p::kFilterFreq);
    Genome trial = gc.child;
    double position = normalizedOf(rig, freq, gc.child.get(freq, 0.0));
    double best = worst;
    double bestPosition = position;
    while (best < -bound.repairedDb && position + step >= 0.0 && position + step <= 1.0) {
        position += step;
        trial.set(freq, valueAt(rig, freq, position));
        const double after = worstDifference(trial, root, rig, bound.reading);
        if (after > best) {
            best = after;
            bestPosition = position;
        }
    }
    if (best > worst) gc.repair(freq, valueAt(rig, freq, bestPosition));
    return best;
}

// Keeps one reading of the child's level within its bound of the root's: first the stages whose
// return alone raises the estimate; then, while it is still short, every stage that differs in
// turn, as stages act together (a resonance that only costs level in the parent's filter type);
// last the cutoff opened. False when it found the child short and may not repair it: what comes
// after would judge a child the repair had not left.
bool keepLevel(GuardContext& gc, const LevelModel& root, const LevelBound& bound) {
    const ParameterRig* rig = gc.context.rig;
    double worst = worstDifference(gc.child, root, rig, bound.reading);
    if (worst >= -bound.allowanceDb) return true;
    std::string text = "G23 ";
    text += bound.text;
    text += " " + fixedText(worst) + " dB under the root's";
    gc.report(text);
    if (!gc.repairEnabled) return false;
    Genome trial;
    for (const bool alone : {true, false})
        for (const Stage& stage : repairStages(bound.reading)) {
            if (!withParentStage(gc, stage, trial)) continue;
            const double after = worstDifference(trial, root, rig, bound.reading);
            if (alone && !(after > worst)) continue;
            giveBack(gc, stage);
            worst = after;
            if (worst >= -bound.repairedDb) return true;
        }
    openCutoff(gc, root, worst, bound);
    return true;
}

// What the model reads of a sound, to tell two sounds apart.
bool sameSound(const Genome& a, const Genome& b) {
    return a.values == b.values && sameRowsAndDepths(a.routings, b.routings) &&
           a.graphEdges == b.graphEdges && a.graphAudible == b.graphAudible &&
           a.effectOrder == b.effectOrder;
}

// The root's model, built once for the children of one tree: the last root seen on this thread
// is kept (a tree's children are guarded one after another against the same root).
const LevelModel& rootModel(const Genome& root, const ParameterRig* rig) {
    struct Cached {
        Genome root;
        const ParameterRig* rig = nullptr;
        std::optional<LevelModel> model;
    };
    thread_local Cached cached;
    if (!cached.model || cached.rig != rig || !sameSound(cached.root, root)) {
        cached.model.reset();
        cached.root = Genome{};
        cached.root.values = root.values;
        cached.root.routings = root.routings;
        cached.root.graphEdges = root.graphEdges;
        cached.root.graphAudible = root.graphAudible;
        cached.root.effectOrder = root.effectOrder;
        cached.rig = rig;
        cached.model.emplace(root, rig);
    }
    return *cached.model;
}

} // namespace

void guardEffectGains(GuardContext& gc) {
    for (const int e : {static_cast<int>(kPressa), static_cast<int>(kGrindel)}) {
        if (!isEffectActive(gc.root, e) || !isEffectActive(gc.parent, e) ||
            isEffectActive(gc.child, e))
            continue;
        gc.report("G22 " + effectName(e) + " out with its own gain stages");
        const uint32_t bypass = idOf(p::effectBypass(e));
        gc.repair(bypass, gc.parent.get(bypass, 0.0));
    }
}

void guardLevel(GuardContext& gc) {
    const LevelModel& root = rootModel(gc.root, gc.context.rig);
    for (const LevelBound& bound : kBounds)
        if (!keepLevel(gc, root, bound)) return;
}

} // namespace zorvalinth::genetics::detail
