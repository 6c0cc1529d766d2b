#pragma once

#include <array>

// What the four-mode modulation effect is, for every layer that names it (its processor
// ovsp_Meshtide, the parameter table, breeding and the editor): its modes and their names, and
// the indexes of the processor's settings, a group per mode. A mode is a row here, its settings
// here and its processing beside ovsp_Meshtide; the switches and tables elsewhere that must know
// it fail to compile until they do.
namespace ovsp_meshtide {

// "Mesq Mode" stores the number: new modes go at the end.
enum Mode : int { kFlanger, kChorus, kDiffusor, kFreqShift };
inline constexpr int kModeCount = kFreqShift + 1;

inline constexpr auto kModeNames = std::to_array<const char*>({
    "Flanger",
    "Chorus",
    "Diffusor",
    "Freq Shift",
});
static_assert(kModeNames.size() == kModeCount);

// The processor's setParameter indexes, in the units the effect chain sends. A switch is on above
// 0.5.
enum Parameter : int {
    kMode = 0, // rounded, limited to the modes

    kFlangerDepth = 1, // 0..1
    kFlangerRate,      // Hz
    kFlangerManual,    // ms either way
    kFlangerOffset,    // 0..1 between the channels' sweeps
    kFlangerRegenDb,
    kFlangerInvert, // switch

    kChorusDepth = 7, // 0..1
    kChorusRate,      // Hz
    kChorusTime,      // ms
    kChorusRegenDb,
    kChorusMix,      // 0..1 wet share
    kChorusEnsemble, // switch

    kDiffusorDepth = 13, // 0..1
    kDiffusorRate,       // Hz
    kDiffusorTime,       // 0..1
    kDiffusorDiffusion,  // 0..1
    kDiffusorMix,        // 0..1 wet share
    kDiffusorLowCut,     // switch

    kShifterDepth = 19,    // 0..1
    kShifterRate,          // Hz
    kShifterAmount,        // 0..1, 0.5 no shift
    kShifterRegen,         // 0..1
    kShifterWet,           // 0..1 wet share
    kShifterBiDirectional, // switch
};

} // namespace ovsp_meshtide
