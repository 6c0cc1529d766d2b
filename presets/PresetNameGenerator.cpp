/*
 * Makes random preset names from word tables, steered by a SoundProfile. makeFrom draws a
 * template, a joke one with probability 0.125 and otherwise a plain one, and expandTemplate
 * replaces each three-character "{X}" placeholder with a word drawn for that letter. A name is
 * kept when no word of three or more letters repeats and it fits kMaxPresetNameBytes. After 16
 * failed tries, it falls back to an invented word followed by a class noun. The adjective and
 * class-noun lists are chosen by weights computed from the profile, and all draws come from the
 * one generator passed in, so their order shapes the result.
 */
#include "presets/PresetNameGenerator.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

namespace zorvalinth {
namespace presetname {
namespace {

constexpr int kTries = 16;
constexpr float kJokeShare = 0.125f;

// [0, 1) from the top 24 bits of the next value.
float unitDraw(std::mt19937& rng) {
    // mt19937 yields 32 bits, and shifting by 8 keeps the top 24, which a float holds exactly, so
    // the largest result is 1 - 2^-24 and never 1.
    return static_cast<float>(rng() >> 8) * 0x1p-24f;
}

const char* pick(std::mt19937& rng, PresetNameWordList list) {
    // Each list must hold at least one word, since size() - 1 is the range's upper bound.
    std::uniform_int_distribution<std::size_t> index(0, list.size() - 1);
    return list[index(rng)];
}

// Walks the lists in order and returns the first whose weight exceeds r, taking each passed
// weight off r; `fallback` when rounding lets r run past the last list.
template <std::size_t N>
std::size_t chooseWeighted(const std::array<float, N>& weights, float r, std::size_t fallback) {
    for (std::size_t i = 0; i < N; ++i) {
        // With weights {1, 2, 0} and r = 1.5, the first list fails (1 > 1.5 is false), r drops to
        // 0.5, and index 1 is returned.
        if (weights[i] > r) return i;
        r -= weights[i];
    }
    return fallback;
}

template <std::size_t N> float sum(const std::array<float, N>& weights) {
    float s = 0.0f;
    for (float w : weights)
        s += w;
    return s;
}

std::array<float, kAdjectiveMoodCount> adjectiveWeights(const SoundProfile& p) {
    // The first list always weighs 1; the others grow with the profile, so brightness 0.8 gives
    // list 1 a weight of (0.8 - 0.55) * 4 = 1.0.
    return {
        1.0f,
        std::max(0.0f, p.brightness - 0.55f) * 4.0f,
        std::max(0.0f, 0.45f - p.brightness) * 4.0f,
        p.harshness * 2.5f,
        std::max(0.0f, p.envelope - 0.4f) * std::max(0.0f, 0.3f - p.harshness) * 6.0f,
        p.space * 2.0f,
        p.motion * 2.0f,
    };
}

std::array<float, kSoundClassCount> classNounWeights(const SoundProfile& p) {
    // A mono profile with envelope 0.5 gives the fourth list (1 - 0) * 1.5 = 1.5.
    return {
        std::max(0.0f, p.depth - 0.5f) * 4.0f,
        std::max(0.0f, 0.5f - p.envelope) * 4.0f,
        std::max(0.0f, p.envelope - 0.5f) * 4.0f,
        (1.0f - std::abs(p.envelope - 0.5f)) * (p.mono ? 1.5f : 0.2f),
        (1.0f - 2.0f * std::max(0.0f, p.envelope - 0.5f)) * (p.mono ? 0.1f : 0.6f) *
            (1.0f - p.harshness),
        p.harshness * 1.5f,
        p.motion,
        p.noise * 2.0f,
    };
}

std::string toLower(std::string_view word) {
    std::string out(word);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

std::string pickAdjective(std::mt19937& rng, const SoundProfile& profile) {
    const auto weights = adjectiveWeights(profile);
    // Because total is at least 1, a weight sum below 1 leaves part of the draw range past the
    // last list, and those draws land on General.
    const float total = std::max(1.0f, sum(weights));
    const auto general = static_cast<std::size_t>(AdjectiveMood::General);
    const std::size_t list = chooseWeighted(weights, unitDraw(rng) * total, general);
    return pick(rng, presetNameWords.adjectives[list]);
}

std::string pickClassNoun(std::mt19937& rng, const SoundProfile& profile) {
    const auto weights = classNounWeights(profile);
    const float total = sum(weights);
    const auto keys = static_cast<std::size_t>(SoundClass::Keys);
    const std::size_t list =
        total > 0.0f ? chooseWeighted(weights, unitDraw(rng) * total, keys) : keys;
    return pick(rng, presetNameWords.classNouns[list]);
}

std::string inventWord(std::mt19937& rng) {
    const PresetNameWordTables& w = presetNameWords;
    std::string word;
    do {
        word = pick(rng, w.onsets);
        word += pick(rng, w.vowels);
        // A coda follows in 60% of draws, and a second vowel follows in 35% of those.
        if (unitDraw(rng) < 0.6f) {
            word += pick(rng, w.codas);
            if (unitDraw(rng) < 0.35f) word += pick(rng, w.vowels);
        }
        word += pick(rng, w.endings);
    } while (word.size() < 4 || word.size() > 9);
    return word;
}

std::string expandTemplate(std::string_view pattern, std::mt19937& rng,
                           const SoundProfile& profile) {
    const PresetNameWordTables& w = presetNameWords;
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // Only an exact "{X}" is a placeholder; a '{' too near the end, or without '}' two places
        // on, is copied as it is.
        if (pattern[i] != '{' || i + 2 >= pattern.size() || pattern[i + 2] != '}') {
            out += pattern[i];
            continue;
        }
        switch (pattern[i + 1]) {
        case 'A':
            out += pickAdjective(rng, profile);
            break;
        case 'C':
            out += pickClassNoun(rng, profile);
            break;
        case 'I':
            out += inventWord(rng);
            break;
        case 'M':
            out += pick(rng, w.objects);
            break;
        case 'N':
            out += pick(rng, w.nouns);
            break;
        case 'P':
            out += pick(rng, w.places);
            break;
        case 'V':
            out += pick(rng, w.gerunds);
            break;
        case 'X':
            out += pick(rng, w.abstracts);
            break;
        default:
            // An unknown letter keeps its whole placeholder in the name.
            out += pattern.substr(i, 3);
            break;
        }
        i += 2;
    }
    return out;
}

bool hasRepeatedWord(std::string_view name) {
    std::vector<std::string> seen;
    std::size_t start = 0;
    // The trailing space ends the last word, so it is checked too.
    const std::string text = std::string(name) + ' ';
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (std::isalpha(static_cast<unsigned char>(text[i]))) continue;
        // Words are runs of letters, compared without case, and those shorter than 3 are ignored:
        // "Dark dark Pad" repeats, but "A a" does not.
        if (i - start >= 3) {
            std::string word = toLower(std::string_view(text).substr(start, i - start));
            if (std::find(seen.begin(), seen.end(), word) != seen.end()) return true;
            seen.push_back(std::move(word));
        }
        start = i + 1;
    }
    return false;
}

std::string makeFrom(std::mt19937& rng, const SoundProfile& profile,
                     const PresetNameTemplateTables& templates) {
    for (int attempt = 0; attempt < kTries; ++attempt) {
        const PresetNameWordList table =
            unitDraw(rng) < kJokeShare ? templates.joke : templates.plain;
        std::string name = expandTemplate(pick(rng, table), rng, profile);
        if (!hasRepeatedWord(name) && name.size() <= kMaxPresetNameBytes) return name;
    }
    // The class noun is drawn before the invented word that precedes it.
    const std::string noun = pickClassNoun(rng, profile);
    return inventWord(rng) + ' ' + noun;
}

} // namespace presetname

std::string makePresetName(std::mt19937& rng, const SoundProfile& profile) {
    return presetname::makeFrom(rng, profile, presetNameTemplates);
}

} // namespace zorvalinth
