#include "tools/presetcheck/CentreVerdict.h"

#include "tools/presetcheck/PitchCentre.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>

namespace zvcheck {
namespace {

// The clauses of a text (up to a full stop, a colon or a semicolon), each as its words in lower
// case. The name of the preset a sound is bred from ("bred from Aurora Bells: ...", up to a comma
// at most) is a name, not a word about the sound: it is left out.
std::vector<std::vector<std::string>> clausesOf(const std::string& text) {
    std::vector<std::vector<std::string>> clauses(1);
    std::string word;
    bool inName = false;
    for (const char c : text + ".") {
        if (std::isalpha(static_cast<unsigned char>(c)) || (c == '-' && !word.empty())) {
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            continue;
        }
        std::vector<std::string>& words = clauses.back();
        if (!word.empty() && !inName) words.push_back(word);
        if (word == "from" && words.size() >= 2 && words[words.size() - 2] == "bred") {
            words.resize(words.size() - 2);
            inName = true;
        }
        word.clear();
        if (c == '.' || c == ':' || c == ';' || (c == ',' && inName)) {
            inName = false;
            if (!words.empty()) clauses.emplace_back();
        }
    }
    return clauses;
}

bool holdsAny(const std::vector<std::string>& words, const std::set<std::string>& any) {
    return std::any_of(words.begin(), words.end(),
                       [&](const std::string& w) { return any.count(w) > 0; });
}

std::string number(const char* format, double value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// "D3 -14 cents (harmonics -14, -14, -13)": where a held note centres, and each harmonic that
// counts.
std::string centreText(const HeldCentre& h) {
    std::string text = keyName(h.key) + number(" %+.0f cents (harmonics ", h.hold.cents);
    for (size_t k = 0; k < h.hold.harmonics.size(); ++k) {
        const HarmonicCentre& harmonic = h.hold.harmonics[k];
        text += (k ? ", " : "") + (harmonic.counts ? number("%+.0f", harmonic.cents) : "-");
    }
    return text + ")";
}

void addNotes(std::string& list, const std::string& note) {
    list += (list.empty() ? "" : "; ") + note;
}

std::vector<HeldCentre> sortedByKey(std::vector<HeldCentre> centres) {
    std::sort(centres.begin(), centres.end(),
              [](const HeldCentre& a, const HeldCentre& b) { return a.key < b.key; });
    return centres;
}

} // namespace

bool saysPitchMoves(const std::string& notes) {
    static const std::set<std::string> kMoves{
        "drift",  "drifts",  "drifting", "glide",   "glides", "gliding", "slides", "sweep",
        "sweeps", "dive",    "dives",    "rises",   "lifts",  "leaps",   "droops", "falls",
        "sinks",  "settles", "bends",    "wanders", "steps",  "wavers"};
    for (const std::vector<std::string>& clause : clausesOf(notes))
        if (holdsAny(clause, {"pitch"}) && holdsAny(clause, kMoves)) return true;
    return false;
}

bool saysVoicedLow(const std::string& notes) {
    for (const std::vector<std::string>& clause : clausesOf(notes))
        if (holdsAny(clause, {"voiced"}) && holdsAny(clause, {"octave", "octaves"}) &&
            holdsAny(clause, {"down", "under", "below"}))
            return true;
    return false;
}

bool saysMetallic(const std::string& notes, const std::vector<std::string>& tags) {
    for (const std::string& tag : tags)
        if (tag == "Metallic" || tag == "Bell") return true;
    for (const std::vector<std::string>& clause : clausesOf(notes))
        if (holdsAny(clause, {"metallic", "bell-like", "clangy", "inharmonic"})) return true;
    return false;
}

void judgePitchCentres(const ProbeReport& r, double limitCents, std::vector<Failure>& failed) {
    if (saysMetallic(r.notes, r.tags) || saysPitchMoves(r.notes)) return;
    const std::vector<HeldCentre> centres = sortedByKey(r.centres);
    // A pitch envelope or a slow LFO moves every note; the reads of one note alone drifting apart
    // are a vibrato's leftover beating with a tremolo.
    constexpr int kLeastGliding = 2;
    std::string glides, off;
    int gliding = 0;
    for (const HeldCentre& h : centres) {
        const Glide glide = glideOf(h, limitCents);
        if (glide.glides) {
            ++gliding;
            addNotes(glides, keyName(h.key) + number(" from %+.0f", glide.fromCents) +
                                 number(" to %+.0f cents", glide.toCents));
        }
        if (std::fabs(h.hold.cents) > limitCents) addNotes(off, centreText(h));
    }
    if (gliding >= kLeastGliding)
        failed.push_back(
            {"pitch", "held alone, its pitch glides where its words do not say so: " + glides});
    if (!off.empty())
        failed.push_back({"pitch", "held alone, its energy centres more than" +
                                       number(" %.0f cents off the key: ", limitCents) + off});
}

void judgeKeyHeard(const ProbeReport& r, double limitDb, std::vector<Failure>& failed) {
    if (!r.subSounds || saysVoicedLow(r.notes) || saysPitchMoves(r.notes)) return;
    std::string low;
    for (const HeldCentre& h : sortedByKey(r.centres))
        if (h.key >= kLowestKeyHeard && h.key <= kHighestKeyHeard && h.sub.overKeyDb > limitDb)
            addNotes(low, keyName(h.key) + number(" %+.1f dB", h.sub.overKeyDb) +
                              number(" (%.1f Hz)", h.sub.hz));
    if (!low.empty())
        failed.push_back(
            {"sub-over-key", "held alone, its sub outweighs the key's own fundamental" +
                                 number(" by more than %.0f dB", limitDb) +
                                 ", so the note is heard low: " + low});
}

void judgePitchMoves(const ProbeReport& r, double leastShare, std::vector<Failure>& failed) {
    if (saysPitchMoves(r.notes)) return;
    std::string moved;
    int moving = 0;
    for (const HeldCentre& h : sortedByKey(r.centres))
        if (h.offKeyShare >= leastShare) {
            ++moving;
            addNotes(moved, keyName(h.key) + number(" %.0f %%", 100.0 * h.offKeyShare));
        }
    // As with a glide, one note alone is more likely a beating or a filter's notch than a mover.
    constexpr int kLeastMoving = 2;
    if (moving >= kLeastMoving)
        failed.push_back(
            {"pitch-moves", "held alone, its pitch moves off the key by more than a semitone "
                            "where its words do not say so (share of the hold): " +
                                moved});
}

} // namespace zvcheck
