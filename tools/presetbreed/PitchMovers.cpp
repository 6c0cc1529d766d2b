#include "tools/presetbreed/PitchMovers.h"

#include "core/ModSource.h"
#include "core/ModTargets.h"
#include "core/ParameterIds.h"
#include "genetics/GenomeBridge.h"
#include "genetics/Roles.h"

#include <algorithm>
#include <cmath>

namespace zvbreed {
namespace {

namespace param = zorvalinth::param;
using zorvalinth::dsp::ModSource;

constexpr double kSemitone = 1.0;
// An LFO swinging the pitch this far either way, 50 cents from end to end, is a vibrato a
// listener hears as the pitch wavering.
constexpr double kQuarterTone = 0.25;

double plain(const zorvalinth::ParameterRig& rig, param::ParamId id, double otherwise) {
    const zorvalinth::ParameterState* state = rig.find(id);
    return state ? state->plain() : otherwise;
}

// How far the sequencer's output moves over the steps it plays, at its level: 0 .. 2.
double sequencerSpan(const zorvalinth::ParameterRig& rig) {
    const int length = std::clamp(int(std::lround(plain(rig, param::kSqLength, 16.0))), 1, 16);
    double lowest = INFINITY, highest = -INFINITY;
    for (int step = 0; step < length; ++step) {
        const double value = plain(rig, param::sqStep(step), 0.0) / 100.0;
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
    }
    return (highest - lowest) * std::clamp(plain(rig, param::kSqLevel, 100.0) / 100.0, 0.0, 1.0);
}

// The pitch mover a source is, how far its output moves a routing of depth 1 (an LFO swings
// from its centre, an envelope rises from zero) and how far, in semitones, it must move the pitch
// to be heard moving it; null for the sources a player moves or that stay put while a note is
// held.
struct Mover {
    const char* words = nullptr;
    double span = 0.0;
    double heard = kSemitone;
};
Mover moverOf(const zorvalinth::ParameterRig& rig, int source) {
    switch (static_cast<ModSource>(source)) {
    case ModSource::Seq:
        return {"steps with the sequencer", sequencerSpan(rig)};
    case ModSource::Lfo1:
    case ModSource::Lfo2:
        return {"wavers with an LFO", 1.0, kQuarterTone};
    case ModSource::Env1:
    case ModSource::Env2:
        return {"sweeps with an envelope", 1.0};
    default:
        return {};
    }
}

} // namespace

std::string pitchMoverWords(const zorvalinth::ParameterRig& rig) {
    const zorvalinth::genetics::Roles roles =
        zorvalinth::genetics::analyseRoles(zorvalinth::genetics::captureGenome(rig));
    const double semitonesAtFullDepth = zorvalinth::modTargetRange(
        zorvalinth::modTargetIndex(static_cast<int32_t>(param::pitch(0))), 1.0);
    std::string words;
    const auto onCarrierPitch = [&](uint32_t target) {
        for (int op = 0; op < zorvalinth::kOperatorCount; ++op)
            if (target == uint32_t(param::pitch(op))) return roles.carrier[size_t(op)];
        return false;
    };
    for (const zorvalinth::ModRouting& r : rig.routings()) {
        const Mover mover = moverOf(rig, r.source);
        if (!mover.words || !onCarrierPitch(r.targetId) ||
            !(std::fabs(r.depth) * mover.span * semitonesAtFullDepth > mover.heard))
            continue;
        const std::string clause = mover.words;
        if (words.find(clause) == std::string::npos)
            words += (words.empty() ? "Its pitch " : " and ") + clause;
    }
    return words.empty() ? words : words + ".";
}

} // namespace zvbreed
