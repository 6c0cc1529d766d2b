#pragma once

#include "tools/presetcheck/PresetProbe.h"
#include "tools/presetcheck/PresetVerdict.h"

#include <string>
#include <vector>

namespace zvcheck {

// The words of a preset that excuse its held notes from being read for where they centre. Both
// are narrow: a sound designer who means it says it in these words.
// The pitch moves: a clause of the notes (up to a full stop, a colon or a semicolon) that names
// the pitch with a word of movement ("slow pitch drift", "its pitch glides into tune"). Detuned
// voices do not say it: they are heard where their energy centres.
[[nodiscard]] bool saysPitchMoves(const std::string& notes);
// The sound is metallic or bell-like, its partials off any harmonic series: tagged Metallic or
// Bell, or a note calling it metallic, bell-like, clangy or inharmonic. The parent a bred sound
// is named for ("bred from Aurora Bells") and a metal noise layer beneath a tone do not.
[[nodiscard]] bool saysMetallic(const std::string& notes, const std::vector<std::string>& tags);

// Each held note where its energy centres (see PitchCentre.h), unless its words excuse it: a
// pitch that glides on two held notes or more, or one that centres more than `limitCents` off the
// key over the hold, fails "pitch", the notes named.
void judgePitchCentres(const ProbeReport& report, double limitCents, std::vector<Failure>& failed);

// Where the sub oscillator sounds, each held note from E1 to C5 whose strongest line an octave or
// two under the key lies more than `limitDb` over the key's own fundamental (see subUnderKey)
// fails "sub-over-key", the notes named: heard an octave or two low. Operators voiced an octave
// down are the sound's own design: words saying it is voiced low, or that its pitch moves (a
// dive puts its energy under the key), excuse it.
inline constexpr int16_t kLowestKeyHeard = 28;  // E1
inline constexpr int16_t kHighestKeyHeard = 72; // C5
void judgeKeyHeard(const ProbeReport& report, double limitDb, std::vector<Failure>& failed);

// Held notes whose pitch spends `leastShare` of the hold or more moved off the key (see
// offKeyShare), on two notes or more, fail "pitch-moves", the notes named, unless the words say
// the pitch moves.
void judgePitchMoves(const ProbeReport& report, double leastShare, std::vector<Failure>& failed);

} // namespace zvcheck
