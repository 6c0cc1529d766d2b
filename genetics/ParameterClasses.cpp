#include "genetics/ParameterClasses.h"

#include "core/ModSource.h"
#include "core/ParameterDescriptor.h"
#include "core/ParameterIds.h"
#include "genetics/Internal.h"
#include "genetics/RigQueries.h"
#include "genetics/Roles.h"
#include "genetics/WholeNumbers.h"
#include "platform/ovsp/ovsp_grindel_vocabulary.h"
#include "platform/ovsp/ovsp_kinds.h"
#include "platform/ovsp/ovsp_meshtide_vocabulary.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace zorvalinth::genetics {
namespace {

using dsp::ModSource;
namespace p = param;

constexpr bool inRange(uint32_t id, int32_t first, int32_t last) noexcept {
    return id >= static_cast<uint32_t>(first) && id <= static_cast<uint32_t>(last);
}

constexpr bool is(uint32_t id, int32_t named) noexcept {
    return id == static_cast<uint32_t>(named);
}

bool isOneOf(int value, std::initializer_list<int> set) noexcept {
    return std::find(set.begin(), set.end(), value) != set.end();
}

constexpr uint8_t sourceNumber(ModSource s) noexcept {
    return static_cast<uint8_t>(s);
}

// Offsets inside one operator's block of 16 ids.
enum OperatorOffset : int32_t {
    kRatioOffset = p::kFreqRatio1 - p::kFreqRatio1,
    kLevelOffset = p::kLevel1 - p::kFreqRatio1,
    kWarpOffset = p::kWarp1 - p::kFreqRatio1,
    kFreeOffset = p::kFreqFree1 - p::kFreqRatio1,
    kFixedOffset = p::kFreqFixed1 - p::kFreqRatio1,
    kPitchOffset = p::kPitch1 - p::kFreqRatio1,
};

bool hasOperatorOffset(uint32_t id, int32_t offset) noexcept {
    const int op = operatorOf(id);
    return op >= 0 && is(id, p::operatorParam(op, p::kFreqRatio1 + offset));
}

int operatorMode(const Genome& g, int op) {
    return detail::nearestInRange(g.get(p::freqMode(op), 0.0), kFreqModeRatio, kFreqModeFixed);
}

bool isOperatorIdle(const Genome& g, const Roles& roles, uint32_t id) {
    const int op = operatorOf(id);
    if (roles.isolated[op]) return true;
    const int mode = operatorMode(g, op);
    const int32_t offset = static_cast<int32_t>(id) - p::operatorParam(op, p::kFreqRatio1);
    switch (offset) {
    case kRatioOffset:
        return mode != kFreqModeRatio;
    case kFreeOffset:
        return mode != kFreqModeFree;
    case kFixedOffset:
        return mode != kFreqModeFixed;
    default:
        return false;
    }
}

bool isLfoIdle(const Genome& g, uint32_t id) {
    const int k = inRange(id, p::kLfoRate1, p::kLfoRate1 + 15) ? 0 : 1;
    const auto lfo = static_cast<uint8_t>(sourceNumber(ModSource::Lfo1) + k);
    if (!g.usesSource(lfo)) return true;
    const bool sync = g.get(p::lfoParam(k, p::kLfoSync1), 0.0) >= 0.5;
    if (is(id, p::lfoParam(k, p::kLfoRate1))) return sync;
    if (is(id, p::lfoParam(k, p::kLfoDivision1))) return !sync;
    if (is(id, p::lfoParam(k, p::kLfoPhase1)))
        return g.get(p::lfoParam(k, p::kLfoRetrigger1), 0.0) < 0.5;
    return false;
}

bool isFunctionIdle(const Genome& g, uint32_t id) {
    const int k = inRange(id, p::kFnRise1, p::kFnRise1 + 15) ? 0 : 1;
    return !g.usesSource(static_cast<uint8_t>(sourceNumber(ModSource::Function1) + k)) &&
           !g.usesSource(static_cast<uint8_t>(sourceNumber(ModSource::Function1Eor) + k));
}

bool isSequencerIdle(const Genome& g, uint32_t id) {
    if (!g.usesSource(sourceNumber(ModSource::Seq)) &&
        !g.usesSource(sourceNumber(ModSource::SeqGate)))
        return true;
    const bool sync = g.get(p::kSqSync, 0.0) >= 0.5;
    if (is(id, p::kSqRate)) return sync;
    if (is(id, p::kSqDivision)) return !sync;
    return false;
}

// The parameters of each mode of the modulation effect, first to last.
struct MesqModeIds {
    ovsp_meshtide::Mode mode;
    int32_t first, last;
};
constexpr auto kMesqModeIds = std::to_array<MesqModeIds>({
    {ovsp_meshtide::kFlanger, p::kFlangeDepth, p::kFlangeInvert},
    {ovsp_meshtide::kChorus, p::kChorusDepth, p::kChorusMode},
    {ovsp_meshtide::kDiffusor, p::kVaporDepth, p::kVaporLoCut},
    {ovsp_meshtide::kFreqShift, p::kShiftDepth, p::kShiftStereo},
});
static_assert(ovsp_one_row_per_kind(kMesqModeIds, &MesqModeIds::mode, ovsp_meshtide::kModeCount),
              "kMesqModeIds needs a row for each mode of the modulation effect, in the "
              "vocabulary's order");

bool isMeshtideIdle(const Genome& g, uint32_t id) {
    const int mode =
        detail::nearestInRange(g.get(p::kMesqMode, 0.0), 0, ovsp_meshtide::kModeCount - 1);
    for (const MesqModeIds& m : kMesqModeIds)
        if (inRange(id, m.first, m.last)) return mode != m.mode;
    return false;
}

// A knob the distortion type does not use.
bool isGrindelIdle(const Genome& g, uint32_t id) {
    const int a =
        detail::nearestInRange(g.get(p::kGrelAlgorithm, 0.0), 0, ovsp_grindel::kAlgorithmCount - 1);
    for (int knob = 0; knob < ovsp_grindel::kKnobCount; ++knob)
        if (is(id, p::kGrelKnob1 + knob)) return !ovsp_grindel::usesKnob(a, knob);
    return false;
}

bool isEffectIdle(const Genome& g, uint32_t id) {
    const int k = (static_cast<int>(id) - p::kEvilPressaBypass) / p::kEffectStride;
    const int32_t bypass = p::effectBypass(k);
    if (is(id, bypass)) return false;
    if (g.get(bypass, 0.0) >= 0.5) return true;
    switch (k) {
    case kMurkline: { // the free times or the divisions
        const bool sync = g.get(p::kMurlSync, 0.0) >= 0.5;
        if (is(id, p::kMurlTimeL) || is(id, p::kMurlTimeR)) return sync;
        if (is(id, p::kMurlDivisionL) || is(id, p::kMurlDivisionR)) return !sync;
        return false;
    }
    case kMeshtide:
        return isMeshtideIdle(g, id);
    case kGrindel:
        return isGrindelIdle(g, id);
    case kVortane: // the stages of a switched-off section
        if (inRange(id, p::kVrAStages, p::kVrARegen)) return g.get(p::kVrAActive, 0.0) < 0.5;
        if (inRange(id, p::kVrBStages, p::kVrBDirection)) return g.get(p::kVrBActive, 0.0) < 0.5;
        return false;
    default:
        return false;
    }
}

// Parameters whose changes the jitter pass must leave to the moves and guards: loudness, pitch,
// FM amount and the curves the guards keep in check.
bool isJitterExcluded(const Genome& g, uint32_t id) {
    if (isOperatorLevel(id) || isOperatorPitch(id) || hasOperatorOffset(id, kFreeOffset) ||
        hasOperatorOffset(id, kFixedOffset))
        return true;
    static constexpr std::array<int32_t, 12> kExcluded{
        p::kXmod,     p::kDetune,     p::kRegen,     p::kEgAttack1, p::kEgRelease1, p::kEgLevel2,
        p::kVelocity, p::kPortamento, p::kLfoLevel1, p::kLfoLevel2, p::kFnLevel1,   p::kFnLevel2};
    for (int32_t e : kExcluded)
        if (is(id, e)) return true;
    if (is(id, p::kSqLevel) || inRange(id, p::sqStep(0), p::sqStep(p::kStepCount - 1))) return true;
    if (is(id, p::kFold) || is(id, p::kSubLevel) || is(id, p::kNoiseLevel))
        return !(g.get(id, 0.0) > 0.0);
    return false;
}

} // namespace

bool isFrozen(uint32_t id) noexcept {
    static constexpr std::array<int32_t, 18> kFrozen{
        p::kMaster,   p::kTune,     p::kPreFxLevel, p::kEgLevel1, p::kPressaIn, p::kPressaOut,
        p::kMurlSync, p::kMurlLoop, p::kGrelIn,     p::kGrelOut,  p::kFnIn1,    p::kFnBoth1,
        p::kFnTrig1,  p::kFnIn2,    p::kFnBoth2,    p::kFnTrig2,  p::kSqClock,  p::kSqReset};
    for (int32_t f : kFrozen)
        if (is(id, f)) return true;
    return false;
}

int categoryOf(uint32_t id) noexcept {
    if (isFrozen(id)) return -1;
    if (is(id, p::kVoiceMode) || is(id, p::kPortamento)) return Voice;
    if (inRange(id, 1000, 1999)) return -1;
    if (inRange(id, 2000, 2127)) return Operators;
    if (inRange(id, p::kSubLevel, p::kNoiseWidth)) return SubNoise;
    if (inRange(id, 2128, 2999)) return Oscillator;
    if (is(id, p::kOutputStage) || is(id, p::kVelocity) || is(id, p::kLpgResponse)) return Voice;
    if (inRange(id, 3000, 3999)) return Filter;
    if (inRange(id, 4000, 4999)) return Envelopes;
    if (inRange(id, 5000, 5999)) return Effects;
    if (inRange(id, 6000, 6999)) return -1;
    if (inRange(id, 7000, 7999)) return Modulation;
    if (inRange(id, 8000, 8999)) return -1;
    if (id >= 9000) return Modulation;
    return -1;
}

bool isIdle(const Genome& g, const Roles& roles, uint32_t id) {
    if (inRange(id, 2000, 2063)) return isOperatorIdle(g, roles, id);
    if (is(id, p::kXmod)) return roles.graphEdges == 0;
    if (is(id, p::kRegen))
        return roles.level[3] < 0.1 || (!roles.carrier[3] && !roles.modulator[3]);
    if (is(id, p::kFoldMode)) return g.get(p::kFold, 0.0) < 10.0;
    if (is(id, p::kSubType) || is(id, p::kSubWarp)) return g.get(p::kSubLevel, 0.0) < 10.0;
    if (is(id, p::kNoiseColor) || is(id, p::kNoiseType) || is(id, p::kNoiseWidth))
        return g.get(p::kNoiseLevel, 0.0) < 5.0;
    if (is(id, p::kFilterFreq) || is(id, p::kFilterQ) || is(id, p::kFilterDrive))
        return detail::nearestInRange(g.get(p::kFilterType, 0.0), 0, 11) == 0;
    if (is(id, p::kLpgResponse))
        return detail::nearestInRange(g.get(p::kOutputStage, 0.0), 0, 2) == 0;
    if (is(id, p::kPortamento)) return detail::nearestInRange(g.get(p::kVoiceMode, 0.0), 0, 2) == 0;
    if (inRange(id, p::kEgAttack2, p::kEgAttack2 + 15))
        return !g.usesSource(sourceNumber(ModSource::Env2));
    if (inRange(id, p::kLfoRate1, p::kLfoRate2 + 15)) return isLfoIdle(g, id);
    if (inRange(id, p::kFnRise1, p::kFnRise2 + 15)) return isFunctionIdle(g, id);
    if (inRange(id, 10000, 10255)) return isSequencerIdle(g, id);
    if (inRange(id, 5000, 5191)) return isEffectIdle(g, id);
    if (inRange(id, 5192, 5999)) return true;
    return false;
}

bool isJitterable(const Genome& g, const Roles& roles, const Context& context, uint32_t id) {
    const ParameterDescriptor* d = descriptorOf(context.rig, id);
    if (!d || d->stepped || isFrozen(id)) return false;
    const int category = categoryOf(id);
    if (category < 0 || !context.categoryEnabled[static_cast<size_t>(category)]) return false;
    return !isIdle(g, roles, id) && !isJitterExcluded(g, id);
}

int operatorOf(uint32_t id) noexcept {
    return inRange(id, 2000, 2063) ? static_cast<int>((id - 2000) / 16) : -1;
}

std::string operatorName(int op) {
    return "Op" + std::to_string(op + 1);
}

bool isOperatorLevel(uint32_t id) noexcept {
    return hasOperatorOffset(id, kLevelOffset);
}

bool isOperatorPitch(uint32_t id) noexcept {
    return hasOperatorOffset(id, kPitchOffset);
}

bool isOperatorWarp(uint32_t id) noexcept {
    return hasOperatorOffset(id, kWarpOffset);
}

bool isControllerSource(int source) noexcept {
    return (source >= sourceNumber(ModSource::Wheel) && source <= sourceNumber(ModSource::Cc5)) ||
           source == sourceNumber(ModSource::Slide);
}

bool isPlayerSource(int source) noexcept {
    return (source >= sourceNumber(ModSource::Velocity) &&
            source <= sourceNumber(ModSource::Cc5)) ||
           source == sourceNumber(ModSource::Slide);
}

bool isEffectActive(const Genome& genome, int effect) {
    return genome.get(static_cast<uint32_t>(p::effectBypass(effect)), 0.0) < 0.5;
}

bool isLowPassType(int type) noexcept {
    return isOneOf(type, {1, 4, 7, 8, 10});
}

bool isHighPassType(int type) noexcept {
    return isOneOf(type, {2, 6, 9, 11});
}

bool isBandPassType(int type) noexcept {
    return isOneOf(type, {3, 5});
}

bool isLadderOrDiodeType(int type) noexcept {
    return isOneOf(type, {4, 5, 6, 7});
}

} // namespace zorvalinth::genetics
