// The guard rules that keep a child heard near its root: no effect whose own gain stages
// breeding cannot see goes out, and the level estimate stays near the root's, under and over,
// stage settings going back to the parent's until it does.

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
#include <deque>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace zorvalinth::genetics::detail {
namespace {

namespace p = param;

// How far an estimate may stray from the root's before the rule acts, and where a repair stops.
// The peak reading acts at the lower edge of the loudness rule's band (0.7 of the root's,
// -3.1 dB) and stops well inside it, as the estimate is rough. The heard reading catches what
// the peak misses (a folded wave, carriers in unison thinned out, a sub in antiphase, a filter
// opened, an effect whose gain the loudness measure does not see), on a held note and on a
// short one: above the root it keeps the band's upper edge (1.3 of the root's, +2.3 dB) past a
// margin for its roughness; under the root, where the peak keeps the band, and for the short
// note, whose reading is rougher still, it keeps each child within the 12 dB it is promised
// with that roughness to spare.
enum class Direction { Under, Over };
struct LevelBound {
    LevelReading reading;
    NoteLength length;
    Direction direction;
    double allowanceDb; // how far past the root's the estimate may go
    double repairedDb;  // where a repair may stop
    const char* text;   // what the report calls the reading
};
constexpr std::array<LevelBound, 5> kBounds{{
    {LevelReading::Peak, NoteLength::Held, Direction::Under, 3.1, 1.5, "level"},
    {LevelReading::Heard, NoteLength::Held, Direction::Under, 6.5, 5.0, "heard level"},
    {LevelReading::Heard, NoteLength::Held, Direction::Over, 3.3, 2.3, "heard level"},
    {LevelReading::Heard, NoteLength::Short, Direction::Under, 6.5, 5.0, "short note's level"},
    {LevelReading::Heard, NoteLength::Short, Direction::Over, 6.5, 5.0, "short note's level"},
}};
// The gains between the voices and the effects that genetics never sees (master, pre-effects
// level): the estimate is compared at each, so that no level the preset may set is left out.
constexpr std::array<double, 4> kOffsetsDb{-18.0, -12.0, -6.0, 0.0};
// A root this quiet at an offset tells nothing there.
constexpr double kHeardDb = -60.0;

bool sameRowsAndDepths(const std::vector<ModRouting>& a, const std::vector<ModRouting>& b) {
    return std::equal(
        a.begin(), a.end(), b.begin(), b.end(), [](const ModRouting& x, const ModRouting& y) {
            return x.source == y.source && x.targetId == y.targetId && x.depth == y.depth;
        });
}

// What the model reads of a sound, to tell two sounds apart.
bool sameSound(const Genome& a, const Genome& b) {
    return a.values == b.values && sameRowsAndDepths(a.routings, b.routings) &&
           a.graphEdges == b.graphEdges && a.graphAudible == b.graphAudible &&
           a.effectOrder == b.effectOrder;
}

// A copy of what the model reads of a sound: no booked changes, names or counts.
Genome soundOf(const Genome& g) {
    Genome sound;
    sound.values = g.values;
    sound.routings = g.routings;
    sound.graphEdges = g.graphEdges;
    sound.graphAudible = g.graphAudible;
    sound.effectOrder = g.effectOrder;
    return sound;
}

// The models of the sounds the rule read last, for one child: each bound reads the child as the
// one before it left it, and a stage given back leaves the child as its trial was.
class Models {
public:
    explicit Models(const ParameterRig* rig) : rig_(rig) {}

    const LevelModel& of(const Genome& g, LevelReading reading) {
        for (Entry& e : entries_)
            if (e.reading == reading && sameSound(e.sound, g)) return e.model;
        if (entries_.size() == kKept) entries_.pop_front();
        return entries_.emplace_back(soundOf(g), reading, LevelModel(g, rig_, reading)).model;
    }

private:
    static constexpr size_t kKept = 4;
    struct Entry {
        Genome sound;
        LevelReading reading;
        LevelModel model;
    };
    const ParameterRig* rig_;
    std::deque<Entry> entries_;
};

// How far the child's estimate strays past the root's in the bound's direction, at the offset
// where it strays furthest; 0 when the root is heard at none.
double worstExcess(const Genome& child, const LevelModel& root, Models& models,
                   const LevelBound& bound) {
    const LevelModel& model = models.of(child, bound.reading);
    const double sign = bound.direction == Direction::Under ? -1.0 : 1.0;
    double worst = 0.0;
    for (const double offset : kOffsetsDb) {
        const double reference = root.estimateDb(offset, bound.reading, bound.length);
        if (reference < kHeardDb) continue;
        worst = std::max(
            worst, sign * (model.estimateDb(offset, bound.reading, bound.length) - reference));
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
// operator 1's pitch with the sub's type, which place the sub against the carriers, and the
// noise's type and colour (a crackle is heard far under a hiss of the same level).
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
        stages.push_back({{idOf(p::kNoiseType), idOf(p::kNoiseColor)}});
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
        {{idOf(p::kVoiceMode)}}, // a mono voice carries a slow swell on through a phrase
        {{idOf(p::kRange)}},     // the partials moved an octave off a resonant filter's peak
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

// The child with the stage given back to `from` (its parent or the root); false when it already
// matches.
bool withStageFrom(const GuardContext& gc, const Genome& from, const Stage& stage, Genome& out) {
    bool differs = false;
    out = gc.child;
    if (stage.rows) {
        out.routings = rowsWithParents(gc.child, from, stage.ids);
        differs = !sameRowsAndDepths(out.routings, gc.child.routings);
    } else {
        for (const uint32_t id : stage.ids) {
            const double v = from.get(id, 0.0);
            differs = differs || std::fabs(gc.child.get(id, 0.0) - v) >= 1e-12;
            out.set(id, v);
        }
    }
    return differs;
}

void giveBack(GuardContext& gc, const Genome& from, const Stage& stage) {
    if (stage.rows) {
        gc.child.routings = rowsWithParents(gc.child, from, stage.ids);
        return;
    }
    for (const uint32_t id : stage.ids)
        gc.repair(id, from.get(id, 0.0));
}

// Opens the filter toward the pass band, a twentieth of the cutoff's travel at a time, until the
// estimate is back or the cutoff is at its end: for a voice grown brighter than the filter its
// parent's cutoff was set for. A band pass has no open end: moving it only moves its resonance
// onto other partials.
double openCutoff(GuardContext& gc, const LevelModel& root, Models& models, double worst,
                  const LevelBound& bound) {
    const int type = roundedValue(gc.child, idOf(p::kFilterType));
    const double step = isLowPassType(type) ? 0.05 : isHighPassType(type) ? -0.05 : 0.0;
    if (step == 0.0) return worst;
    const ParameterRig* rig = gc.context.rig;
    const uint32_t freq = idOf(p::kFilterFreq);
    Genome trial = gc.child;
    double position = normalizedOf(rig, freq, gc.child.get(freq, 0.0));
    double best = worst;
    double bestPosition = position;
    while (best > bound.repairedDb && position + step >= 0.0 && position + step <= 1.0) {
        position += step;
        trial.set(freq, valueAt(rig, freq, position));
        const double after = worstExcess(trial, root, models, bound);
        if (after < best) {
            best = after;
            bestPosition = position;
        }
    }
    if (best < worst) gc.repair(freq, valueAt(rig, freq, bestPosition));
    return std::min(best, worst);
}

// Turns the voice (the carriers the loudness rule scales, the sub and the noise) down or up
// until the estimate is back: for a child whose own levels, not a stage its parent set, carry it
// past the root's. It keeps the loudness rule's band (0.7 to 1.3 of the root's loudness), so it
// goes only as far as the two measures agree. The estimate does not follow the voice's level in
// proportion (effects and the limiter bend it), so a few passes settle it.
void turnVoice(GuardContext& gc, const LevelModel& root, Models& models, double worst,
               const LevelBound& bound) {
    constexpr int kPasses = 4;
    const double sign = bound.direction == Direction::Under ? 1.0 : -1.0;
    const double band = loudnessOf(gc.root);
    for (int pass = 0; pass < kPasses && worst > bound.repairedDb; ++pass) {
        const double now = loudnessOf(gc.child);
        double factor = std::pow(10.0, sign * (worst - bound.repairedDb) / 20.0);
        if (band > kLoudnessFloor && now > 0.0)
            factor = std::clamp(factor, kLoudnessLower * band / now, kLoudnessUpper * band / now);
        if (!(sign * (factor - 1.0) > 1e-9) || !scaleVoice(gc, factor)) return;
        const double after = worstExcess(gc.child, root, models, bound);
        if (!(after < worst)) return;
        worst = after;
    }
}

// Keeps one reading of the child's level within its bound of the root's: first the stages whose
// return alone brings the estimate back; then, while it is still past, every stage that differs
// in turn, as stages act together (a resonance that only costs level in the parent's filter
// type). A heard reading that the parent's stages cannot bring back (a lineage that drifted a
// generation at a time) takes the root's stages whose return alone helps. Last the cutoff is
// opened for a child too quiet, and the voice turned up or down. Tells whether it changed the
// child, or found it past the bound with repairs off.
enum class Kept { Within, Repaired, Reported };
Kept keepLevel(GuardContext& gc, const LevelModel& root, Models& models, const LevelBound& bound) {
    double worst = worstExcess(gc.child, root, models, bound);
    if (worst <= bound.allowanceDb) return Kept::Within;
    const bool under = bound.direction == Direction::Under;
    std::string text = "G23 ";
    text += bound.text;
    text += " " + fixedText(under ? -worst : worst) + (under ? " dB under" : " dB over") +
            " the root's";
    gc.report(text);
    if (!gc.repairEnabled) return Kept::Reported;
    const size_t changes = gc.child.changes.size();
    const std::vector<ModRouting> rows = gc.child.routings;
    const auto outcome = [&] {
        return gc.child.changes.size() > changes || !sameRowsAndDepths(gc.child.routings, rows)
                   ? Kept::Repaired
                   : Kept::Within;
    };
    Genome trial;
    const auto giveBackFrom = [&](const Genome& from, bool alone) {
        for (const Stage& stage : repairStages(bound.reading)) {
            if (!withStageFrom(gc, from, stage, trial)) continue;
            const double after = worstExcess(trial, root, models, bound);
            if (alone && !(after < worst)) continue;
            giveBack(gc, from, stage);
            worst = after;
            if (worst <= bound.repairedDb) return true;
        }
        return false;
    };
    if (giveBackFrom(gc.parent, true) || giveBackFrom(gc.parent, false)) return outcome();
    if (bound.reading == LevelReading::Heard && giveBackFrom(gc.root, true)) return outcome();
    if (under) worst = openCutoff(gc, root, models, worst, bound);
    if (bound.reading == LevelReading::Heard) turnVoice(gc, root, models, worst, bound);
    return outcome();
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
        cached.root = soundOf(root);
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
    Models models(gc.context.rig);
    // A repair for one bound may carry the child past another (a stage given back that the
    // parent set quieter): a second round checks them all again. A child found past a bound
    // while repairs are off ends the rule, as what comes after would judge a child the repair
    // had not left.
    constexpr int kRounds = 2;
    for (int round = 0; round < kRounds; ++round) {
        bool repaired = false;
        for (const LevelBound& bound : kBounds) {
            const Kept kept = keepLevel(gc, root, models, bound);
            if (kept == Kept::Reported) return;
            repaired = repaired || kept == Kept::Repaired;
        }
        if (!repaired) return;
    }
}

} // namespace zorvalinth::genetics::detail
