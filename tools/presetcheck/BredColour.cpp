/*
 * Reads the colour a bred preset's notes claim against the preset it was bred from, measures how
 * two sounds' per-key spectral centres differ, and judges whether that measurement bears the claim
 * out. bredColour finds the claim and, through statedRatio, its figure; parentPath says where that
 * parent's file lies. colourChange pairs the keys both sounds hold, and its median is what
 * bearsOut weighs against the claim and what colourWords turns back into a recipe's words.
 */
#include "tools/presetcheck/BredColour.h"

#include "presets/PresetFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace zvcheck {
namespace {

constexpr const char* kBredFrom = "bred from ";

// The figure of "(22 % lower spectral centre)" at the start of `text`, as a ratio: 0.78; NaN
// when it is not there.
double statedRatio(const std::string& text) {
    // The figure counts only right after the colour word, as " (42 % higher spectral centre)"; a
    // negative or NaN percent is refused by the test below.
    if (text.rfind(" (", 0) != 0) return NAN;
    const char* start = text.c_str() + 2;
    char* end = nullptr;
    const double percent = std::strtod(start, &end);
    if (end == start || !(percent >= 0.0)) return NAN;
    const std::string rest(end);
    if (rest.rfind(" % higher spectral centre)", 0) == 0) return 1.0 + percent / 100.0;
    if (rest.rfind(" % lower spectral centre)", 0) == 0) return 1.0 - percent / 100.0;
    return NAN;
}

} // namespace

std::optional<BredColour> bredColour(const std::string& notes) {
    const size_t from = notes.find(kBredFrom);
    if (from == std::string::npos) return std::nullopt;
    const size_t name = from + std::string(kBredFrom).size();
    // The parent's name runs to the first ':', '.' or ','; only a colon makes a claim, so "bred
    // from Glide Bass." gives none.
    const size_t nameEnd = notes.find_first_of(":.,", name);
    if (nameEnd == std::string::npos || notes[nameEnd] != ':') return std::nullopt;
    // The ways it differs, up to the end of the sentence: "brighter (...), wider, steadier".
    const size_t end = std::min(notes.find(". ", nameEnd), notes.size());
    const std::string ways = notes.substr(nameEnd + 1, end - nameEnd - 1);
    // " brighter" is sought through the whole sentence before " darker", so a later "brighter"
    // wins over an earlier "darker".
    for (const bool brighter : {true, false}) {
        const std::string word = brighter ? " brighter" : " darker";
        for (size_t at = ways.find(word); at != std::string::npos; at = ways.find(word, at + 1)) {
            const size_t after = at + word.size();
            // The word must end the sentence or be followed by ',', ' ' or '.'.
            if (after < ways.size() && ways[after] != ',' && ways[after] != ' ' &&
                ways[after] != '.')
                continue; // "brightest", "darkerish"
            BredColour claim;
            claim.parent = notes.substr(name, nameEnd - name);
            claim.brighter = brighter;
            claim.ratio = statedRatio(ways.substr(after));
            const size_t close = ways.find(')', after);
            // With a figure the text runs from the word through its ')'; without one it is the
            // word alone, with no leading space.
            claim.text =
                ways.substr(at + 1, std::isnan(claim.ratio) ? word.size() - 1 : close - at);
            return claim;
        }
    }
    return std::nullopt;
}

std::string parentPath(const std::string& path, const BredColour& claim) {
    const size_t slash = path.rfind('/');
    return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + claim.parent +
           zorvalinth::kPresetExtension;
}

ColourChange colourChange(const std::vector<KeyCentre>& sound,
                          const std::vector<KeyCentre>& other) {
    ColourChange change;
    for (const KeyCentre& mine : sound) {
        const auto theirs = std::find_if(other.begin(), other.end(),
                                         [&](const KeyCentre& k) { return k.key == mine.key; });
        if (theirs == other.end() || !(mine.hz > 0.0) || !(theirs->hz > 0.0)) continue;
        change.ratios.push_back({mine.key, mine.hz / theirs->hz});
    }
    std::sort(change.ratios.begin(), change.ratios.end(),
              [](const KeyCentre& a, const KeyCentre& b) { return a.key < b.key; });
    std::vector<double> values;
    for (const KeyCentre& k : change.ratios)
        values.push_back(k.hz);
    if (values.empty()) return change;
    std::sort(values.begin(), values.end());
    // An even count takes the geometric mean of the two middle ratios: 0.8 and 0.9 give about
    // 0.849.
    const size_t half = values.size() / 2;
    change.median = values.size() % 2 ? values[half] : std::sqrt(values[half - 1] * values[half]);
    return change;
}

bool bearsOut(const ColourChange& change, const BredColour& claim, double margin) {
    if (change.ratios.size() < kLeastColourKeys) return false;
    const auto sameWay =
        std::count_if(change.ratios.begin(), change.ratios.end(),
                      [&](const KeyCentre& k) { return claim.brighter ? k.hz > 1.0 : k.hz < 1.0; });
    // More than half the keys must move the stated way: 3 of 5 passes, 2 of 4 does not, and a key
    // at exactly 1.0 counts against.
    if (2 * size_t(sameWay) <= change.ratios.size()) return false;
    // Compared on a log scale, so the margin is even both ways: a margin of 0.1 and a claim of
    // 0.78 allow medians from about 0.709 to 0.858.
    return std::isnan(claim.ratio) ||
           (claim.ratio > 0.0 &&
            std::fabs(std::log(change.median / claim.ratio)) <= std::log(1.0 + margin));
}

std::string colourWords(const ColourChange& change) {
    if (std::isnan(change.median)) return {};
    // A median of exactly 1.0 reads as "brighter (0 % higher spectral centre)".
    const bool brighter = change.median >= 1.0;
    char text[80];
    std::snprintf(text, sizeof text, "%s (%.0f %% %s spectral centre)",
                  brighter ? "brighter" : "darker", 100.0 * std::fabs(change.median - 1.0),
                  brighter ? "higher" : "lower");
    return text;
}

} // namespace zvcheck
