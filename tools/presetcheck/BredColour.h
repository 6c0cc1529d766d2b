#pragma once

#include "tools/presetcheck/PresetProbe.h"

#include <optional>
#include <string>
#include <vector>

namespace zvcheck {

// What a bred sound's notes say of its colour against the preset it is bred from: "bred from
// Velour Pad: darker (22 % lower spectral centre)", the figure optional ("bred from Glide Bass:
// darker.").
struct BredColour {
    std::string parent; // the preset's name, as the notes give it
    bool brighter = false;
    double ratio = NAN; // the sound's spectral centre over the parent's as stated; NaN: no figure
    std::string text;   // the words that say it: "darker (22 % lower spectral centre)"
};
// The colour the notes claim against the sound's parent; none where they name no parent, or
// say nothing of its colour against it.
[[nodiscard]] std::optional<BredColour> bredColour(const std::string& notes);
// Where the parent a preset at `path` (a '/'-separated path in the library) names lies: beside
// it, its file named for it, as a bred sound's root is.
[[nodiscard]] std::string parentPath(const std::string& path, const BredColour& claim);

// How a sound's colour differs from another's, held alone on the keys both hold: each key's
// spectral centre over the other's, and their median, the change the sound makes across the
// keyboard (a key where a resonance or a sideband lands may move the other way).
struct ColourChange {
    std::vector<KeyCentre> ratios; // by key, each the sound's centre over the other's
    double median = NAN;           // NaN where no key is held by both
};
[[nodiscard]] ColourChange colourChange(const std::vector<KeyCentre>& sound,
                                        const std::vector<KeyCentre>& other);

// Whether a change bears out the claim: its stated way on most keys and, where the claim gives a
// figure, the median within `margin` (a share of the ratio, either way) of it. False with fewer
// than kLeastColourKeys keys held by both.
inline constexpr size_t kLeastColourKeys = 3;
[[nodiscard]] bool bearsOut(const ColourChange& change, const BredColour& claim, double margin);

// The claim in the words a recipe line would give it, from a change measured: "brighter (42 %
// higher spectral centre)"; empty where no key is held by both.
[[nodiscard]] std::string colourWords(const ColourChange& change);

} // namespace zvcheck
