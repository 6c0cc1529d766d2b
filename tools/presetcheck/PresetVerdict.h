#pragma once

#include "tools/presetcheck/PresetProbe.h"

#include <string>
#include <vector>

namespace zvcheck {

// What every shipped preset must do with the test phrase.
struct Limits {
    double loudnessTolerance = 3.0;  // LU either side of the folder's target
    double nearCeilingPercent = 1.0; // at most this share of samples on the limiter
    double truePeakDb = -1.0;        // dBTP headroom
    double hardTruePeakDb = 0.0;     // dBTP headroom on the hard phrase
    double fastTruePeakDb = -0.5;    // dBTP headroom on the fast notes
    double silentRegisterDb = -60.0; // a register this quiet counts as silent
    double registerSpreadDb = 12.0;  // between the loudest and the quietest register
    double nearCopyDistance = 2.0;   // dB of print distance to the nearest other preset
    double audibleExpression = 1.0;  // dB of print change for pressure and bend
    double offsetDb = -80.0;         // constant offset allowed in silence
    double pitchCents = 10.0;        // a harmonic sound's distance from the note played
    double subOverKeyDb = 0.0;       // a line under a held key over the key's own fundamental
    double rootOverKeyDb = 6.0;      // a series' root under a held key over the key's partial
    double movedShare = 0.2;         // of a hold, its pitch off the key by over a semitone
    double harmonicShare = 0.85;     // of the power on one harmonic series: a harmonic sound
    // Of the held notes' partials, the median's share on one harmonic series (each harmonic within
    // a fortieth of its frequency) that makes a sound neither metallic nor bell-like while held:
    // its tag Metallic is false, and neither Metallic nor Bell excuses its tuning.
    double cleanSeriesShare = 0.98;
    // A layer holding this share of the power stands clear: its pitch, and its strongest
    // harmonic's, must lie on the equal-tempered scale (an interval from the note is the sound
    // designer's choice; a few cents off is not).
    double clearLayerShare = 0.5;
    // A weaker layer of at least this share within a semitone of the strongest beats against
    // it: it must lie on the scale too.
    double beatingLayerShare = 0.2;
    // A partial this far above every other is heard as the pitch whatever the layers say.
    double standsAloneDb = 6.0;
    // Tags against each held note (C2, A4, the folder's register): "Decaying" needs the level
    // 3 s in at decayingHoldsDb or under; "Sustaining" no fall of fallDb within 2 s; "Swelling"
    // an attack longer than swellingAttack. A level within tagMarginDb of its limit fails.
    double fallDb = kFallDb;
    double decayingHoldsDb = -10.0;
    double swellingAttack = 0.12; // seconds to within 3 dB of the peak
    double tagMarginDb = 2.0;
    // The held A4's spectral centre: "Bright" below brightAtLeastHz, or "Dark" above
    // darkAtMostHz, contradicts the tag; so does the folder's register less than colourMargin
    // (a share) over (under) the folder's median. A tag sets a sound apart from its folder; a
    // word of colour in a name or a note only says which way it leans: wordColourMargin.
    double brightAtLeastHz = 700.0;
    double darkAtMostHz = 1000.0;
    double colourMargin = 0.05;
    double wordColourMargin = 0.0;
    double shortNoteDb = 12.0;  // a name promising short notes: a 100 ms note under the held peak
    double bassRootDb = 12.0;   // a bass's partial at its root under its strongest partial
    double belowHeardDb = -6.0; // held on E1: the energy under 30 Hz against what lies above
    double claimTolerance = 1.0 / 3.0; // a figure the notes state, against the measure
    double tailSeconds = 5.0;          // to fall silent after the last note, unless stated longer
    double longestTailSeconds = 30.0;  // the longest limit a preset may be given
    // A bred sound's notes saying it is brighter or darker than its parent ("bred from Velour
    // Pad: darker (22 % lower spectral centre)"): its way on most keys both hold, and the median
    // of its centre over the parent's within this share of the stated ratio, either way.
    double bredColourMargin = 0.25;
};

// The integrated loudness every preset of a category aims at, in LUFS; kDefaultTargetLufs for
// a folder the table does not name (the default sound, a user's folders).
inline constexpr double kDefaultTargetLufs = -14.0;
[[nodiscard]] double targetLufs(const std::string& category);

// The category of a preset: the folder under "Factory" it lies in, else the top folder.
[[nodiscard]] std::string categoryOf(const std::string& relativePath);

// One check a preset fails: a fixed name for machines and lists, and what was measured.
struct Failure {
    std::string check;
    std::string detail;
};

// Where a preset stands among the others, for the checks that weigh it against them.
struct Surroundings {
    std::string category;
    double nearest = INFINITY;   // the print distance to the nearest other preset
    bool expressive = false;     // an MPE preset: pressure and bend must be heard
    double folderCentreHz = NAN; // the median spectral centre of its folder on its register
    // How bright the preset its notes say it is bred from sounds on each held key (see
    // bredColour and parentPath); null where no such preset lies beside it.
    const std::vector<KeyCentre>* bredFrom = nullptr;
};

// The spectral centre of a preset held on its folder's register; NaN when it was not held.
[[nodiscard]] double registerCentreHz(const ProbeReport& report, const std::string& category);
// The median of a folder's centres that are numbers; NaN when fewer than kLeastForMedian are,
// too few to tell a bright sound of the folder from a dark one.
inline constexpr size_t kLeastForMedian = 5;
[[nodiscard]] double folderMedianHz(std::vector<double> centres);

// The checks a preset fails; empty when it passes.
[[nodiscard]] std::vector<Failure> failedChecks(const ProbeReport& report,
                                                const Surroundings& around, const Limits& limits);

} // namespace zvcheck
