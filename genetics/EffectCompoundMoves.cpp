// Compound moves of the effects: mode and type switches with their starting values, and
// switching a bypassed effect in.

#include "genetics/CompoundMoves.h"

#include "core/ParameterIds.h"
#include "genetics/ParameterClasses.h"
#include "genetics/RigQueries.h"
#include "platform/ovsp/ovsp_grindel_vocabulary.h"
#include "platform/ovsp/ovsp_halvane_vocabulary.h"
#include "platform/ovsp/ovsp_kinds.h"
#include "platform/ovsp/ovsp_meshtide_vocabulary.h"
#include "platform/ovsp/ovsp_swirlane_vocabulary.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace zorvalinth::genetics::detail {
namespace {

namespace p = param;
namespace grindel = ovsp_grindel;
namespace meshtide = ovsp_meshtide;

// An interval handed to uniformReal as its lo and hi bounds; lo is never above hi in any table
// here.
struct Span {
    double lo, hi;
};

// One entry of a non-empty list.
int pickFrom(Rng& rng, const std::vector<int>& list) {
    // Draws an index from 0 to size - 1 inclusive; mesqModeStep and grelTypeStep return early on
    // an empty list before calling this.
    return list[static_cast<size_t>(uniformInt(rng, 0, static_cast<int>(list.size()) - 1))];
}

// A mode is voiced only while three of its parameters still hold their defaults, so a mode the
// user has shaped keeps its settings.
bool untouched(const Genome& g, const ParameterRig* rig, std::array<int32_t, 3> ids) {
    // A parameter with no descriptor in the rig is skipped, so it counts as untouched; a value
    // within 1e-9 of its default also counts.
    for (int32_t id : ids) {
        const ParameterDescriptor* d = descriptorOf(rig, id);
        if (d && std::fabs(g.get(id, 0.0) - d->defaultValue) > 1e-9) return false;
    }
    return true;
}

// Switches the Meshtide to `mode` and gives its voice starting values, unless the user has already
// shaped that mode. A mode value not in the switch writes nothing. Some cases draw one parameter
// that the untouched check does not read, such as the flanger's regen or the diffusor's diffusion.
void voiceMesqMode(Genome& g, const ParameterRig* rig, Rng& rng, int mode) {
    const auto draw = [&](int32_t id, double lo, double hi) {
        writeValue(g, rig, id, uniformReal(rng, lo, hi));
    };
    switch (static_cast<meshtide::Mode>(mode)) {
    case meshtide::kFlanger:
        if (!untouched(g, rig, {p::kFlangeDepth, p::kFlangeRate, p::kFlangeManual})) return;
        draw(p::kFlangeDepth, 30.0, 60.0);
        draw(p::kFlangeRate, 0.05, 0.3);
        // flangerGain reads this regen in dB, so -30..-15 dB is a feed of about 0.03 to 0.18
        // before the flanger's own loop function.
        draw(p::kFlangeRegen, -30.0, -15.0);
        return;
    case meshtide::kChorus:
        if (!untouched(g, rig, {p::kChorusDepth, p::kChorusRate, p::kChorusTime})) return;
        draw(p::kChorusDepth, 25.0, 55.0);
        draw(p::kChorusRate, 0.15, 0.35);
        draw(p::kChorusTime, 18.0, 28.0);
        return;
    case meshtide::kDiffusor:
        if (!untouched(g, rig, {p::kVaporDepth, p::kVaporRate, p::kVaporTime})) return;
        draw(p::kVaporDepth, 20.0, 60.0);
        draw(p::kVaporRate, 0.05, 0.3);
        draw(p::kVaporTime, 30.0, 70.0);
        draw(p::kVaporDiffusion, 40.0, 70.0);
        return;
    case meshtide::kFreqShift: {
        if (!untouched(g, rig, {p::kShiftDepth, p::kShiftRate, p::kShiftAmount})) return;
        draw(p::kShiftDepth, 5.0, 20.0);
        draw(p::kShiftRate, 0.05, 0.3);
        // The shift is drawn by magnitude and then given a random sign, so it falls in -30..-5 or
        // 5..30, never near zero.
        const double amount = uniformReal(rng, 5.0, 30.0);
        writeValue(g, rig, p::kShiftAmount, amount * randomSign(rng));
        return;
    }
    }
}

// Starting ranges of the three knobs per distortion type; no range keeps the knob.
struct GrelKnobSpans {
    grindel::Algorithm type;
    std::array<std::optional<Span>, grindel::kKnobCount> knobs;
};
// Rows are indexed by the algorithm value in grelTypeStep, so their order is load-bearing. Thru
// has no spans, so switching to it keeps all three knobs.
constexpr auto kGrelKnobSpans = std::to_array<GrelKnobSpans>({
    {grindel::kThru, {}},
    {grindel::kFuzz, {Span{10, 30}, {}, {}}},
    {grindel::kSaturate, {Span{15, 45}, {}, {}}},
    {grindel::kDistort, {Span{25, 50}, Span{0, 25}, {}}},
    {grindel::kClip, {Span{0, 30}, Span{50, 100}, Span{50, 100}}},
    {grindel::kWarp, {Span{0, 15}, {}, {}}},
    {grindel::kDegrade, {Span{10, 60}, Span{10, 60}, Span{0, 10}}},
    {grindel::kRingmod, {Span{20, 50}, Span{5, 40}, Span{0, 30}}},
    {grindel::kXNoise, {Span{20, 50}, Span{10, 50}, Span{20, 60}}},
    {grindel::kOctaver, {Span{50, 100}, Span{20, 60}, Span{0, 40}}},
    {grindel::kWavy, {Span{20, 50}, Span{5, 30}, {}}},
    {grindel::kRectify, {Span{15, 40}, Span{0, 50}, {}}},
    {grindel::kTubeClip, {Span{20, 50}, Span{20, 60}, Span{40, 80}}},
    {grindel::kNerdRage, {Span{10, 40}, Span{30, 90}, Span{50, 100}}},
});
static_assert(ovsp_one_row_per_kind(kGrelKnobSpans, &GrelKnobSpans::type, grindel::kAlgorithmCount),
              "kGrelKnobSpans needs a row for each distortion type, in the vocabulary's order");

// A tame distortion type an effect switched in starts with, and its amount (knob 1).
struct GrelStart {
    grindel::Algorithm type;
    Span amount;
};
// Switching the Grindel in picks one of these three rows with equal odds, then draws knob 1 from
// its amount span.
constexpr GrelStart kGrelStarts[] = {
    {grindel::kFuzz, {10, 25}}, {grindel::kSaturate, {15, 35}}, {grindel::kDistort, {25, 45}}};

// Writes a full starting setup for the effect being switched in. An effect id not in the switch is
// left as it was, with only its bypass cleared by effectInStep.
void startEffect(Genome& g, const ParameterRig* rig, Rng& rng, int e) {
    const auto set = [&](int32_t id, double v) { writeValue(g, rig, id, v); };
    const auto draw = [&](int32_t id, double lo, double hi) { set(id, uniformReal(rng, lo, hi)); };
    switch (e) {
    case kPressa:
        set(p::kEvilPressaMix, 100);
        set(p::kPressaDepth, 60);
        set(p::kPressaTime, 50);
        set(p::kPressaDown, 80);
        set(p::kPressaUp, 30);
        return;
    case kMurkline:
        draw(p::kMurklineMix, 25, 40);
        set(p::kMurlDivisionL, 8);
        set(p::kMurlDivisionR, 6);
        set(p::kMurlTimeL, 500);
        set(p::kMurlTimeR, 375);
        // delayGain reads this regen in dB: -18..-10 dB is a gain of about 0.13 to 0.32, fed to
        // the delay's loop function with saturation at 0.
        draw(p::kMurlRegen, -18, -10);
        set(p::kMurlLoCut, 150);
        set(p::kMurlHiCut, 5000);
        set(p::kMurlSaturation, 0);
        draw(p::kMurlDepth, 0, 5);
        set(p::kMurlWidth, 100);
        return;
    case kHalvane:
        draw(p::kHalvaneMix, 15, 35);
        set(p::kVerbAlgorithm, uniformInt(rng, 0, ovsp_halvane::kAlgorithmCount - 1));
        draw(p::kVerbTime, 1.5, 4);
        draw(p::kVerbSize, 35, 60);
        draw(p::kVerbPreDelay, 0, 20);
        set(p::kVerbDiffusion, 2);
        set(p::kVerbRolloff, 1);
        return;
    case kMeshtide:
        draw(p::kMeshtideMix, 30, 60);
        set(p::kMesqMode, meshtide::kChorus);
        draw(p::kChorusDepth, 25, 55);
        draw(p::kChorusRate, 0.15, 0.35);
        draw(p::kChorusTime, 18, 28);
        set(p::kChorusRegen, -60);
        set(p::kChorusMode, uniformInt(rng, 0, 1));
        return;
    case kGrindel: {
        draw(p::kGrindelMix, 40, 80);
        const GrelStart& start =
            kGrelStarts[uniformInt(rng, 0, static_cast<int>(std::size(kGrelStarts)) - 1)];
        set(p::kGrelAlgorithm, start.type);
        draw(p::kGrelKnob1, start.amount.lo, start.amount.hi);
        // Only the Distort start sets knob 2, and over 0..20, narrower than the 0..25 that
        // grelTypeStep gives Distort.
        if (start.type == grindel::kDistort) draw(p::kGrelKnob2, 0, 20);
        return;
    }
    case kVortane:
        draw(p::kVortaneMix, 40, 70);
        set(p::kVrBInput, ovsp_swirlane::kInB);
        return;
    default:
        return;
    }
}

} // namespace

// The closure owns its copy of `modes`, and an empty list makes it do nothing. The mode is written
// before voiceMesqMode, which draws only if that mode's parameters are still at their defaults.
MoveApply mesqModeStep(const ParameterRig* rig, std::vector<int> modes) {
    return [rig, modes = std::move(modes)](Genome& g, Rng& rng) {
        if (modes.empty()) return;
        const int mode = pickFrom(rng, modes);
        writeValue(g, rig, p::kMesqMode, mode);
        voiceMesqMode(g, rig, rng, mode);
    };
}

// Knobs the type has no span for keep their current values. For example, kClip redraws all three
// (0..30, 50..100, 50..100), while kFuzz redraws only knob 1 (10..30). A type outside
// 0..kAlgorithmCount-1 keeps all three knobs.
MoveApply grelTypeStep(const ParameterRig* rig, std::vector<int> types) {
    return [rig, types = std::move(types)](Genome& g, Rng& rng) {
        if (types.empty()) return;
        const int t = pickFrom(rng, types);
        writeValue(g, rig, p::kGrelAlgorithm, t);
        static constexpr int32_t kKnobs[3] = {p::kGrelKnob1, p::kGrelKnob2, p::kGrelKnob3};
        double knobs[3];
        for (int i = 0; i < 3; ++i)
            knobs[i] = g.get(kKnobs[i], 0.0);
        if (t >= 0 && t < grindel::kAlgorithmCount) {
            const auto& spans = kGrelKnobSpans[static_cast<size_t>(t)].knobs;
            for (size_t i = 0; i < spans.size(); ++i)
                if (spans[i]) knobs[i] = uniformReal(rng, spans[i]->lo, spans[i]->hi);
        }
        for (int i = 0; i < 3; ++i) // all three, also those that kept their value
            writeValue(g, rig, kKnobs[i], knobs[i]);
    };
}

// A negative pick is clamped to index 0, and an index at or past the end of `effects` does
// nothing. Clearing the bypass comes before startEffect, so the chosen effect is switched in and
// then given its starting values.
MoveApply effectInStep(const ParameterRig* rig, std::vector<int> effects,
                       std::vector<double> weights) {
    return [rig, effects = std::move(effects), weights = std::move(weights)](Genome& g, Rng& rng) {
        const auto i = static_cast<size_t>(std::max(weightedPick(rng, weights), 0));
        if (i >= effects.size()) return;
        const int e = effects[i];
        writeValue(g, rig, p::effectBypass(e), 0.0);
        startEffect(g, rig, rng, e);
    };
}

} // namespace zorvalinth::genetics::detail
