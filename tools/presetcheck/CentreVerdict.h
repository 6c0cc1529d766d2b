#pragma once

#include "tools/presetcheck/PresetProbe.h"
#include "tools/presetcheck/PresetVerdict.h"

#include <string>
#include <vector>

namespace zvcheck {

// The words of a preset that excuse its held notes from being read for where they centre, each
// only where the sound does what they say. Both are narrow: a sound designer who means it says it
// in these words.
// The pitch moves: a clause of the notes (up to a full stop, a colon or a semicolon) that names
// the pitch with a word of movement ("slow pitch drift", "its pitch glides into tune"); "rises",
// "lifts" and "leaps" say it moves up, "falls", "sinks", "droops" and "dives" down. Detuned
// voices do not say it: they are heard where their energy centres.
enum class PitchWay { Either, Up, Down };
[[nodiscard]] bool saysPitchMoves(const std::string& notes);
// Whether the notes say the pitch moves and a held note's does, the way they say: its reads
// first to last by more than `limitCents` (either way: from the lowest to the highest), or off
// the key by more than a semitone for a twentieth of its hold. A dive at the strike, gone before
// the reads begin, does not excuse how the note then holds.
[[nodiscard]] bool pitchMovesAsSaid(const ProbeReport& report, double limitCents);
// The sound is metallic or bell-like, its partials off any harmonic series: tagged Metallic or
// Bell, or a note calling it metallic, bell-like, clangy or inharmonic. The parent a bred sound
// is named for ("bred from Aurora Bells") and a metal noise layer beneath a tone do not.
[[nodiscard]] bool saysMetallic(const std::string& notes, const std::vector<std::string>& tags);
// Whether the held notes' partials lie on a harmonic series: the median note holds `cleanShare`
// of their power or more on one (see HeldCentre::seriesShare). A metal's or a bell's partials lie
// off it by more; a noise or a reverb on one note does not make a sound inharmonic.
[[nodiscard]] bool soundsHarmonic(const ProbeReport& report, double cleanShare);

// Each held note where its energy centres (see PitchCentre.h), unless its words excuse it (and
// the sound bears them out): a pitch that glides on two held notes or more, one that centres
// more than `limitCents` off the key over the hold, or partials whose series around the key lies
// that far off it the same way on most notes, fails "pitch", the notes named. Where none
// does, one of the key's first three harmonics held steadily more than `limitCents` off the key
// the same way on most notes (a layer off the key beside one in tune) fails it too; words that
// say the pitch moves excuse only the notes that move so.
void judgePitchCentres(const ProbeReport& report, double limitCents, double cleanShare,
                       std::vector<Failure>& failed);

// Where the sub oscillator sounds, each held note from E1 to C5, at the held notes' velocity and
// at 127, whose strongest line at either of the sub's places (an octave and two octaves under
// the key: see subsUnderKey) lies more than `limitDb` over the key's own fundamental, where the
// sub brings at least kSubAddsDb of that line (the note held with the sub silenced), fails
// "sub-over-key", the notes named: heard an octave or two low. A line there that the operators
// sound is the voicing's (judgeSeriesUnderKey). Notes that say the sound is voiced, or its sub
// sounds, as far down as the line lies ("voiced an octave down", "its sub sounds two octaves
// down"), or that the pitch moves on a note whose pitch leaves
// the key by more than a semitone (a dive puts its energy under the key; a drift of a few cents
// puts none there), excuse it.
inline constexpr double kSubAddsDb = 3.0; // the sub sounds at least half of the line
void judgeKeyHeard(const ProbeReport& report, double limitDb, std::vector<Failure>& failed);

// Held notes whose harmonic series stands on a half or a quarter of the key, its root more than
// `limitDb` over the key's own partial (see LowSeries), not by the sub's doing, on two notes or
// more at one velocity (the held notes' or 127), fail "series-under-key", the notes named: heard
// an octave or two low. Notes that say the sound is voiced that far down ("voiced an octave
// down", "voiced two octaves down") excuse it.
void judgeSeriesUnderKey(const ProbeReport& report, double limitDb, std::vector<Failure>& failed);

// Held notes whose pitch spends `leastShare` of the hold or more moved off the key (see
// offKeyShare), on two notes or more, fail "pitch-moves", the notes named, unless the words say
// the pitch moves. A note whose series stands under the key (see LowSeries) is not read so: half
// its partials lie off the key's harmonics, more or fewer as a tremolo swells them.
void judgePitchMoves(const ProbeReport& report, double leastShare, std::vector<Failure>& failed);

} // namespace zvcheck
