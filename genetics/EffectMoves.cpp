// The effect moves of the value-move catalogue. Effects are visited by identity, never by their
// slot in the chain, so moving an effect in the chain does not change a seeded child. Some
// ranges are bounded by the parent's value: a child may keep what its parent had, no more.

#include "core/ParameterIds.h"
#include "core/ParameterTable.h"
#include "genetics/CompoundMoves.h"
#include "genetics/EffectLoops.h"
#include "genetics/Internal.h"
#include "genetics/MoveBuilder.h"
#include "genetics/ParameterClasses.h"
#include "genetics/ValueMoves.h"
#include "platform/ovsp/ovsp_grindel_vocabulary.h"
#include "platform/ovsp/ovsp_halvane_vocabulary.h"
#include "platform/ovsp/ovsp_meshtide_vocabulary.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace zorvalinth::genetics::detail {
namespace {

namespace p = param;
namespace grindel = ovsp_grindel;
namespace halvane = ovsp_halvane;
namespace meshtide = ovsp_meshtide;

// The distortion types breeding switches to: the tamer first, the wilder ones only once breeding
// is bold. Every type but Thru is in one of the lists.
constexpr std::array kTameGrindelTypes{grindel::kFuzz, grindel::kSaturate, grindel::kDistort,
                                       grindel::kTubeClip, grindel::kRectify};
constexpr std::array kBoldGrindelTypes{grindel::kWarp,    grindel::kRingmod, grindel::kXNoise,
                                       grindel::kDegrade, grindel::kWavy,    grindel::kClip,
                                       grindel::kOctaver, grindel::kNerdRage};

constexpr bool breedsEveryGrindelTypeOnce() {
    std::array<int, grindel::kAlgorithmCount> lists{};
    for (const grindel::Algorithm t : kTameGrindelTypes)
        ++lists[static_cast<size_t>(t)];
    for (const grindel::Algorithm t : kBoldGrindelTypes)
        ++lists[static_cast<size_t>(t)];
    for (int t = 0; t < grindel::kAlgorithmCount; ++t)
        if (lists[static_cast<size_t>(t)] != (t == grindel::kThru ? 0 : 1)) return false;
    return true;
}
static_assert(breedsEveryGrindelTypeOnce(), "a distortion type missing from the breeding lists");

// Whether breeding may switch the modulation effect to the mode before it is bold.
constexpr bool isTameMesqMode(meshtide::Mode mode) {
    switch (mode) {
    case meshtide::kFlanger:
    case meshtide::kChorus:
    case meshtide::kDiffusor:
        return true;
    case meshtide::kFreqShift:
        return false;
    }
    return false;
}

void appendPressaMoves(Builder& b, const Genome& parent) {
    b.addEffectStep(1.5, p::kPressaDepth, "Pressa depth", 5, 12, 0, 100);
    b.addEffectStep(1, p::kPressaTime, "Pressa time", 10, 20,
                    std::min(parent.get(p::kPressaTime, 0.0), 15.0), 100);
    b.addEffectStep(1, p::kPressaDown, "Pressa down", 5, 12, 0, 100);
    b.addEffectStep(1, p::kPressaUp, "Pressa up", 5, 12, 0, 100);
    b.addEffectStep(0.7, p::kPressaLow, "Pressa low", 2, 4, -12, 12);
    b.addEffectStep(0.7, p::kPressaMid, "Pressa mid", 2, 4, -12, 12);
    b.addEffectStep(0.7, p::kPressaHigh, "Pressa high", 2, 4, -12, 12);
}

void appendMurklineMoves(Builder& b, const Genome& parent) {
    b.addEffectStep(1.5, p::kMurlRegen, "Murl regen", 3, 6, -30,
                    bredHighest(p::kMurlRegen, b.genome(), parent, b.context().rig));
    b.addEffectStep(1, p::kMurlDepth, "Murl wow", 2, 6, 0,
                    std::max(parent.get(p::kMurlDepth, 0.0), 15.0));
    b.addEffectRatioStep(0.8, p::kMurlLoCut, "Murl low cut", 1.2, 1.4, 100, 1500);
    b.addEffectRatioStep(0.8, p::kMurlHiCut, "Murl high cut", 1.2, 1.4, 4000, 8000);
    b.addEffectStep(1, p::kMurlSaturation, "Murl saturation", 10, 20, 0,
                    std::max(parent.get(p::kMurlSaturation, 0.0), 60.0));
    b.addEffectStep(0.7, p::kMurlWidth, "Murl width", 15, 30, 0, 100);
    if (b.genome().get(p::kMurlSync, 0.0) >= 0.5) {
        if (!b.scales().structural) return;
        for (const p::ParamId id : {p::kMurlDivisionL, p::kMurlDivisionR})
            b.param(Effects, 0.8, idOf(id), "Murl time", stepJump(4), kFlagged, kGroupNone);
        return;
    }
    b.addEffectRatioStep(0.8, p::kMurlTimeL, "Murl time L", 1.33, 2, 40, 1000);
    b.addEffectRatioStep(0.8, p::kMurlTimeR, "Murl time R", 1.33, 2, 40, 1000);
}

void appendHalvaneMoves(Builder& b, const Genome& parent) {
    // Only the plate keeps its whole time range; the rooms are held near the parent's time.
    const double hi = roundedValue(b.genome(), p::kVerbAlgorithm) == halvane::kPlate
                          ? 9.9
                          : std::max(parent.get(p::kVerbTime, 0.0), 7.0);
    b.addEffectStep(1.5, p::kVerbTime, "Reverb time", 1, 2.5, 0.1, hi);
    b.addEffectStep(1, p::kVerbSize, "Reverb size", 10, 20, 1, 99);
    b.addEffectStep(0.8, p::kVerbPreDelay, "Pre-delay", 10, 30, 0, 200);
    if (!b.scales().structural) return;
    static_assert(halvane::kAlgorithmCount == 3, "stepOther3 picks one of the other two types");
    b.param(Effects, 0.5, idOf(p::kVerbAlgorithm), "Reverb type", stepOther3(), kFlagged,
            kGroupEffectMode);
    for (const p::ParamId id : {p::kVerbDiffusion, p::kVerbRolloff})
        b.param(Effects, 0.4, idOf(id), "Reverb tone", stepWalk(halvane::kChoiceCount - 1),
                kFlagged, kGroupNone);
}

void appendMeshtideMoves(Builder& b, const Genome& parent) {
    const int mode = roundedValue(b.genome(), p::kMesqMode);
    switch (static_cast<meshtide::Mode>(mode)) {
    case meshtide::kFreqShift: {
        const double s = std::max(std::fabs(parent.get(p::kShiftAmount, 0.0)), 30.0);
        b.addEffectStep(1, p::kShiftDepth, "Shift depth", 3, 8, 0, 100);
        b.addEffectRatioStep(0.8, p::kShiftRate, "Shift rate", 1.5, 2, 0.01, 1);
        b.addEffectStep(1, p::kShiftAmount, "Shift amount", 3, 8, -s, s);
        b.addEffectStep(0.7, p::kShiftRegen, "Shift regen", 10, 20, 0,
                        bredHighest(p::kShiftRegen, b.genome(), parent, b.context().rig));
        break;
    }
    case meshtide::kDiffusor:
        b.addEffectStep(1.5, p::kVaporDepth, "Diffusor depth", 10, 20, 0, 100);
        b.addEffectRatioStep(1, p::kVaporRate, "Diffusor rate", 1.5, 2, 0.01, 5);
        b.addEffectStep(0.8, p::kVaporTime, "Diffusor time", 10, 20, 0, 100);
        b.addEffectStep(0.8, p::kVaporDiffusion, "Diffusion", 10, 20, 0, 100);
        break;
    case meshtide::kChorus:
        b.addEffectStep(1.5, p::kChorusDepth, "Chorus depth", 10, 20, 0, 100);
        b.addEffectRatioStep(1, p::kChorusRate, "Chorus rate", 1.3, 1.5, 0.05, 0.5);
        b.addEffectStep(0.8, p::kChorusTime, "Chorus time", 3, 6, 10, 40);
        b.addEffectStep(0.7, p::kChorusRegen, "Chorus regen", 5, 10, -60, -10);
        break;
    case meshtide::kFlanger:
        b.addEffectStep(1.5, p::kFlangeDepth, "Flange depth", 10, 20, 0, 100);
        b.addEffectRatioStep(1, p::kFlangeRate, "Flange rate", 1.5, 2, 0.03, 2);
        b.addEffectStep(0.8, p::kFlangeManual, "Flange manual", 0.5, 1.5, -5, 5);
        b.addEffectStep(0.7, p::kFlangeOffset, "Flange offset", 10, 30, 0, 100);
        b.addEffectStep(1, p::kFlangeRegen, "Flange regen", 3, 6, -60, -6.1);
        break;
    }
    if (!b.scales().structural) return;
    const double boldness = b.scales().boldness;
    std::vector<int> others;
    for (int m = 0; m < meshtide::kModeCount; ++m)
        if (m != mode && (boldness > 0.0 || isTameMesqMode(static_cast<meshtide::Mode>(m))))
            others.push_back(m);
    std::vector<uint32_t> ids{idOf(p::kMesqMode)};
    for (uint32_t id = idOf(p::kFlangeDepth); id <= idOf(p::kShiftStereo); ++id)
        ids.push_back(id);
    b.compound(Effects, 0.7 + 0.8 * boldness, std::move(ids), "Meshtide mode",
               mesqModeStep(b.context().rig, std::move(others)), kFlagged, kGroupEffectMode);
}

void appendGrindelMoves(Builder& b, const Genome& parent) {
    b.addEffectStep(1.5, p::kGrelKnob1, "Grindel amount", 8, 15, 0, 100);
    b.addEffectStep(0.8, p::kGrelKnob2, "Grindel knob 2", 8, 15, 0,
                    bredHighest(p::kGrelKnob2, b.genome(), parent, b.context().rig));
    b.addEffectStep(0.8, p::kGrelKnob3, "Grindel knob 3", 8, 15, 0, 100);
    if (!b.scales().structural) return;
    const double boldness = b.scales().boldness;
    std::vector<int> types(kTameGrindelTypes.begin(), kTameGrindelTypes.end());
    if (boldness > 0.0)
        types.insert(types.end(), kBoldGrindelTypes.begin(), kBoldGrindelTypes.end());
    std::erase(types, roundedValue(b.genome(), p::kGrelAlgorithm));
    b.compound(
        Effects, 0.7 + 0.8 * boldness,
        {idOf(p::kGrelAlgorithm), idOf(p::kGrelKnob1), idOf(p::kGrelKnob2), idOf(p::kGrelKnob3)},
        "Grindel type", grelTypeStep(b.context().rig, std::move(types)), kFlagged,
        kGroupEffectMode);
}

void appendVortaneMoves(Builder& b) {
    b.addEffectStep(1, p::kVrGen1Rate, "Phaser rate", 1, 2, 1, 8);
    b.addEffectStep(1, p::kVrGen2Rate, "Phaser rate 2", 1, 2, 1, 8);
    b.addEffectStep(1, p::kVrADepth, "Phaser depth", 1, 2, 1, 10);
    b.addEffectStep(1, p::kVrBDepth, "Phaser depth B", 1, 2, 1, 10);
    b.addEffectStep(0.8, p::kVrARegen, "Phaser regen", 1, 2, 0, 9);
    b.addEffectStep(0.8, p::kVrBRegen, "Phaser regen B", 1, 2, 0, 9);
    if (!b.scales().structural) return;
    for (const p::ParamId id : {p::kVrAStages, p::kVrBStages, p::kVrBSweep, p::kVrBDirection})
        b.param(Effects, 0.4, idOf(id), "Phaser switch", stepToggle(), kFlagged, kGroupNone);
}

// The mix may not pass the effect's cap: the parent's mix where it was higher.
double mixCap(int e, const Genome& parent) {
    if (e == kHalvane) return std::max(parent.get(p::kHalvaneMix, 0.0), 60.0);
    if (e == kMurkline) return std::max(parent.get(p::kMurklineMix, 0.0), 70.0);
    return 100.0;
}

void appendEffectInMove(Builder& b) {
    static constexpr std::array<double, kEffectCount> kStartWeights{1, 2, 3, 3, 2, 1.5};
    std::vector<int> bypassed;
    std::vector<double> weights;
    std::vector<uint32_t> ids;
    for (int e = 0; e < kEffectCount; ++e) {
        if (isEffectActive(b.genome(), e)) continue;
        bypassed.push_back(e);
        weights.push_back(kStartWeights[static_cast<size_t>(e)]);
        for (int offset = 0; offset < static_cast<int>(p::kEffectStride); ++offset)
            ids.push_back(idOf(p::effectParam(e, offset)));
    }
    if (bypassed.empty()) return;
    b.compound(Effects, 1 + 1.5 * b.scales().boldness, std::move(ids), "Effect in",
               effectInStep(b.context().rig, std::move(bypassed), std::move(weights)), kFlagged,
               kGroupEffectSwitch);
}

} // namespace

void appendEffectMoves(Builder& b, const CatalogueFrame& f, const Genome& parent) {
    const Genome& g = b.genome();
    int activeCount = 0;
    for (int e = 0; e < kEffectCount; ++e) {
        if (!isEffectActive(g, e)) continue;
        ++activeCount;
        const std::string name = titleCase(effectName(e));
        b.param(Effects, 2, idOf(p::effectMix(e)), name + " mix",
                stepAdd(10, 20, f.k, -kUnbounded, mixCap(e, parent)), kFlagged, kGroupNone);
        b.param(Effects, 0.8, idOf(p::effectBypass(e)), name + " out", stepConst(1), kFlagged,
                kGroupEffectSwitch);
        switch (e) {
        case kPressa:
            appendPressaMoves(b, parent);
            break;
        case kMurkline:
            appendMurklineMoves(b, parent);
            break;
        case kHalvane:
            appendHalvaneMoves(b, parent);
            break;
        case kMeshtide:
            appendMeshtideMoves(b, parent);
            break;
        case kGrindel:
            appendGrindelMoves(b, parent);
            break;
        case kVortane:
            appendVortaneMoves(b);
            break;
        default:
            break;
        }
    }
    if (b.scales().structural && activeCount < 3) appendEffectInMove(b);
}

} // namespace zorvalinth::genetics::detail
