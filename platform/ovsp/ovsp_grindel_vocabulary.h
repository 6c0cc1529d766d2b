#pragma once

#include "platform/ovsp/ovsp_kinds.h"

#include <array>
#include <string_view>

// What the distortion is, for every layer that names it (its processor ovsp_Grindel, the
// parameter table, breeding and the editor): its algorithms, their names, what each of the three
// knobs means in each, and the indexes of the processor's settings. An algorithm is a row here
// and its sound in ovsp_Grindel.cpp; every table and switch elsewhere that must know it fails to
// compile until it does.
namespace ovsp_grindel {

// "Grel Algorithm" stores the number: new algorithms go at the end.
enum Algorithm : int {
    kThru,
    kFuzz,
    kSaturate,
    kDistort,
    kClip,
    kWarp,
    kDegrade,
    kRingmod,
    kXNoise,
    kOctaver,
    kWavy,
    kRectify,
    kTubeClip,
    kNerdRage,
};
inline constexpr int kAlgorithmCount = kNerdRage + 1;
inline constexpr int kKnobCount = 3;

// The processor's setParameter indexes.
enum Parameter : int {
    kAlgorithm = 0, // truncated, limited to the algorithms
    kKnob1,         // 0..1; what it does is the algorithm's
    kKnob2,
    kKnob3,
    kInputGainDb,
    kOutputGainDb,
    kWet, // 0..1 share of the distorted signal
};

// The label of a knob the algorithm does not use.
inline constexpr const char* kUnusedKnob = "-";

// An algorithm's name and its knobs' labels, upper case as the processor reports them.
struct AlgorithmLabels {
    Algorithm algorithm;
    const char* name;
    std::array<const char*, kKnobCount> knobs;
};

inline constexpr auto kAlgorithmLabels = std::to_array<AlgorithmLabels>({
    {kThru, "THRU", {"-", "-", "-"}},
    {kFuzz, "FUZZ", {"AMOUNT", "-", "-"}},
    {kSaturate, "SATURATE", {"AMOUNT", "-", "-"}},
    {kDistort, "DISTORT", {"AMOUNT", "GAIN", "-"}},
    {kClip, "CLIP", {"GAIN", "LOW", "HIGH"}},
    {kWarp, "WARP", {"FREQ", "-", "-"}},
    {kDegrade, "DEGRADE", {"RATE", "BITS", "ERROR"}},
    {kRingmod, "RINGMOD", {"AMOUNT", "FREQ", "SHAPE"}},
    {kXNoise, "X NOISE", {"AMOUNT", "FREQ", "Q"}},
    {kOctaver, "OCTAVER", {"DRY", "1/2", "2/1"}},
    {kWavy, "WAVY", {"AMOUNT", "FREQ", "-"}},
    {kRectify, "RECTIFY", {"SLOPE", "ROUND", "-"}},
    {kTubeClip, "TUBE CLIP", {"DRIVE", "BITE", "MIX"}},
    {kNerdRage, "NERD RAGE", {"THRESH", "DECAY", "GAIN"}},
});
static_assert(ovsp_one_row_per_kind(kAlgorithmLabels, &AlgorithmLabels::algorithm, kAlgorithmCount),
              "kAlgorithmLabels needs a row for each Algorithm, in its order");

// The label of knob 0..2 in the algorithm; kUnusedKnob for an algorithm or a knob out of range.
[[nodiscard]] constexpr const char* knobLabel(int algorithm, int knob) noexcept {
    if (algorithm < 0 || algorithm >= kAlgorithmCount || knob < 0 || knob >= kKnobCount)
        return kUnusedKnob;
    return kAlgorithmLabels[static_cast<std::size_t>(algorithm)]
        .knobs[static_cast<std::size_t>(knob)];
}

// Whether knob 0..2 does anything in the algorithm (0..kAlgorithmCount - 1).
[[nodiscard]] constexpr bool usesKnob(int algorithm, int knob) noexcept {
    return std::string_view(knobLabel(algorithm, knob)) != kUnusedKnob;
}

} // namespace ovsp_grindel
