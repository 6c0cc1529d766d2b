#pragma once

#include <array>

// What the reverb is, for every layer that names it (its processor ovsp_Halvane, the parameter
// table, breeding and the editor): its algorithms and their names, the three steps of its
// contour, damping and diffusion choices and their names, and the indexes of the processor's
// settings.
namespace ovsp_halvane {

// "Verb Algorithm" stores the number: new algorithms go at the end.
enum Algorithm : int { kPlate, kAmbience, kHall };
inline constexpr int kAlgorithmCount = kHall + 1;

inline constexpr auto kAlgorithmNames = std::to_array<const char*>({"Plate", "Ambience", "Hall"});
static_assert(kAlgorithmNames.size() == kAlgorithmCount);

// The contour, damping and diffusion settings choose one of three steps, lowest first.
inline constexpr int kChoiceCount = 3;
// Diffusion, and damping ("Rolloff").
inline constexpr auto kStepNames = std::to_array<const char*>({"Low", "Med", "High"});
// The decay of the lows and of the highs against the reverb time.
inline constexpr auto kLowContourNames = std::to_array<const char*>({"X.5", "X1", "X1.5"});
inline constexpr auto kHighContourNames = std::to_array<const char*>({"X.25", "X.5", "X1"});
static_assert(kStepNames.size() == kChoiceCount && kLowContourNames.size() == kChoiceCount &&
              kHighContourNames.size() == kChoiceCount);

// The processor's setParameter indexes.
enum Parameter : int {
    kPreDelayMs = 0, // 0..200
    kDecaySeconds,   // 0.1..9.9
    kSize,           // 1..99
    kLowContour,     // choice: -6, 0, +6 dB
    kHighContour,    // choice: -12, -6, 0 dB
    kDamping,        // choice
    kDiffusion,      // choice
    kInputLevelDb,
    kMix,       // 0..1 wet share
    kInputMute, // > 0.5 mutes the dry path and the feed into the reverb
    kWetMute,   // > 0.5 mutes the wet path
    kAlgorithm, // rounded, limited to the algorithms
};

} // namespace ovsp_halvane
