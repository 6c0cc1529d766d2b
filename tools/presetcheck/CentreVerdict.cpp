#include "tools/presetcheck/CentreVerdict.h"

#include "tools/presetcheck/PitchCentre.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <map>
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
    char text[64];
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

// Notes off the key, each named on the side it lies: the side most lie on, their count and names.
class OffTheKey {
public:
    void add(double cents, const std::string& note) {
        const int side = cents > 0.0 ? 1 : 0;
        ++counts_[side];
        addNotes(notes_[side], note);
    }
    [[nodiscard]] int count() const { return counts_[side()]; }
    [[nodiscard]] const std::string& notes() const { return notes_[side()]; }
    [[nodiscard]] const char* way() const { return side() ? "sharp" : "flat"; }

private:
    [[nodiscard]] int side() const { return counts_[1] > counts_[0] ? 1 : 0; }
    std::string notes_[2];
    int counts_[2] = {0, 0};
};

std::vector<HeldCentre> sortedByKey(std::vector<HeldCentre> centres) {
    std::sort(centres.begin(), centres.end(),
              [](const HeldCentre& a, const HeldCentre& b) { return a.key < b.key; });
    return centres;
}

// The held notes read for what stands under their keys: at the held notes' velocity, and again
// at velocity 127 (see ProbeReport::hardCentres), named so.
struct HeldSet {
    const std::vector<HeldCentre>* centres;
    const char* velocity; // after the key's name
};
std::array<HeldSet, 2> heldSets(const ProbeReport& r) {
    return {HeldSet{&r.centres, ""}, HeldSet{&r.hardCentres, " at velocity 127"}};
}

} // namespace

namespace {

// The words that move a pitch, each with the way it says: up, down or either.
const std::map<std::string, PitchWay>& movingWords() {
    static const std::map<std::string, PitchWay> kMoves{
        {"drift", PitchWay::Either},  {"drifts", PitchWay::Either},  {"drifting", PitchWay::Either},
        {"glide", PitchWay::Either},  {"glides", PitchWay::Either},  {"gliding", PitchWay::Either},
        {"slides", PitchWay::Either}, {"sweep", PitchWay::Either},   {"sweeps", PitchWay::Either},
        {"dive", PitchWay::Down},     {"dives", PitchWay::Down},     {"rises", PitchWay::Up},
        {"lifts", PitchWay::Up},      {"leaps", PitchWay::Up},       {"droops", PitchWay::Down},
        {"falls", PitchWay::Down},    {"sinks", PitchWay::Down},     {"settles", PitchWay::Either},
        {"bends", PitchWay::Either},  {"wanders", PitchWay::Either}, {"steps", PitchWay::Either},
        {"wavers", PitchWay::Either}};
    return kMoves;
}

// The ways the clauses naming the pitch say it moves, each clause's first moving word.
std::vector<PitchWay> saidWays(const std::string& notes) {
    std::vector<PitchWay> ways;
    for (const std::vector<std::string>& clause : clausesOf(notes)) {
        if (!holdsAny(clause, {"pitch"})) continue;
        for (const std::string& w : clause)
            if (const auto it = movingWords().find(w); it != movingWords().end()) {
                ways.push_back(it->second);
                break;
            }
    }
    return ways;
}

// Whether a held note's share of its hold off the key (see offKeyShare) tells a moving pitch: not
// where its series stands under the key, whose odd harmonics lie off the key's own and come and go
// with a tremolo.
bool readsOffKey(const HeldCentre& h) {
    return h.low.octaves == 0;
}

// Whether a held note's pitch leaves the key by more than a semitone for a twentieth of its hold
// or more (see offKeyShare): a sequencer, an LFO or an envelope moving it that far (a dive, a
// leap) leaves the reads' bands and puts the note's energy off the key.
bool leavesTheKey(const HeldCentre& h) {
    constexpr double kMovedAWhile = 0.05; // of the hold
    return readsOffKey(h) && h.offKeyShare >= kMovedAWhile;
}

// Whether a held note's pitch moves `way` over its hold: its reads, first to last, by more than
// `limitCents` that way (either way: from the lowest to the highest), or it leaves the key.
bool movesThatWay(const HeldCentre& h, PitchWay way, double limitCents) {
    if (leavesTheKey(h)) return true;
    const double first = h.reads.front().cents, last = h.reads.back().cents;
    if (way == PitchWay::Up) return last - first > limitCents;
    if (way == PitchWay::Down) return first - last > limitCents;
    double low = INFINITY, high = -INFINITY;
    for (const PitchCentre& read : h.reads)
        if (!std::isnan(read.cents)) {
            low = std::min(low, read.cents);
            high = std::max(high, read.cents);
        }
    return high - low > limitCents;
}

// Whether a held note's pitch moves over its hold one of the ways its words say (see saidWays).
bool movesAsSaid(const HeldCentre& h, const std::vector<PitchWay>& said, double limitCents) {
    return std::any_of(said.begin(), said.end(),
                       [&](PitchWay way) { return movesThatWay(h, way, limitCents); });
}

// How many octaves down clauses of the notes naming one of `what` say the sound lies: 1 for "voiced
// an octave down", 2 for "voiced two octaves down" or "its sub sounds two octaves down".
std::set<int> saidOctavesDown(const std::string& notes, const std::set<std::string>& what) {
    std::set<int> said;
    for (const std::vector<std::string>& clause : clausesOf(notes))
        if (holdsAny(clause, what) && holdsAny(clause, {"down", "under", "below"})) {
            if (holdsAny(clause, {"octave"}))
                said.insert(1);
            else if (holdsAny(clause, {"two"}) && holdsAny(clause, {"octaves"}))
                said.insert(2);
        }
    return said;
}

// Notes whose partials hold their series loosely (see LooseCentre), read steadily more than
// `limitCents` off the key the same way on kLeastLooseOff notes or more: a tone tuned off the key
// beside a chorus or a noise. One such note alone is more likely a resonance's doing, and a read
// that swings is a vibrato's or a beating's.
void judgeLooseCentres(const std::vector<HeldCentre>& centres, double limitCents,
                       std::vector<Failure>& failed) {
    constexpr int kLeastLooseOff = 3;
    const double steadyCents = 1.5 * limitCents;
    OffTheKey off;
    for (const HeldCentre& h : centres)
        if (std::fabs(h.loose.cents) > limitCents && h.loose.spread <= steadyCents)
            off.add(h.loose.cents, keyName(h.key) + number(" %+.0f cents", h.loose.cents));
    if (off.count() >= kLeastLooseOff)
        failed.push_back({"pitch", "held alone, its tone (a harmonic series under half its "
                                   "partials' power) centres more than" +
                                       number(" %.0f cents ", limitCents) + off.way() +
                                       ", alike on these notes: " + off.notes()});
}

// Notes whose partials hold no series of their own but one around the key (see
// HeldCentre::near) that lies more than `limitCents` off it the same way, on kLeastNearOff notes
// or more and on most of the notes so read: a tone tuned off the key under a strong line far off
// it. A noise's or a metal's partials fill the sieve here and there, one way on one note and the
// other on the next.
void judgeNearSeries(const std::vector<HeldCentre>& centres, double limitCents,
                     std::vector<Failure>& failed) {
    constexpr int kLeastNearOff = 3;
    OffTheKey off;
    int read = 0;
    for (const HeldCentre& h : centres) {
        if (std::isnan(h.near.cents)) continue;
        ++read;
        if (!(std::fabs(h.near.cents) > limitCents)) continue;
        off.add(h.near.cents, keyName(h.key) + number(" %+.0f cents", h.near.cents) +
                                  (h.near.octaves == 1   ? " an octave down"
                                   : h.near.octaves == 2 ? " two octaves down"
                                                         : "") +
                                  number(" (%.0f %%)", 100.0 * h.near.share));
    }
    if (off.count() >= kLeastNearOff && 2 * off.count() > read)
        failed.push_back({"pitch", "held alone, its partials hold no series of their own, but the "
                                   "one they hold around the key lies more than" +
                                       number(" %.0f cents ", limitCents) + off.way() +
                                       " of it, alike on these notes (the share of their power "
                                       "on it): " +
                                       off.notes()});
}

// Notes on which one of the key's first three harmonics, counting in the note's reading, sits
// steadily (its reads within kSteadyCents of each other) more than `limitCents` off the key, the
// same way on kLeastLayerOff notes or more and on most of the notes read: a layer tuned off the
// key beside one in tune (an operator an envelope's sustain holds off its ratio), heard as a
// harmonic out of tune while the note's centre stays near the key. Detuned voices, a chorus or a
// vibrato split or swing the harmonic about the key and read unsteady or near it; a sideband or a
// resonance that outweighs a harmonic on some keys and not on others is the sound's colour. A
// note whose pitch moves as its words say is excused; a dive at the strike, gone before the reads,
// does not excuse how the note holds.
void judgeSteadyHarmonics(const std::vector<HeldCentre>& centres, const std::vector<PitchWay>& said,
                          double limitCents, std::vector<Failure>& failed) {
    constexpr double kSteadyCents = 6.0;
    constexpr int kLeastLayerOff = 3;
    OffTheKey off;
    int read = 0;
    for (const HeldCentre& h : centres) {
        if (std::none_of(h.harmonics.begin(), h.harmonics.end(),
                         [](const HarmonicHold& harmonic) { return harmonic.counts; }))
            continue;
        ++read;
        if (movesAsSaid(h, said, limitCents)) continue;
        for (const int side : {0, 1}) {
            const HarmonicHold* furthest = nullptr;
            size_t which = 0;
            for (size_t k = 0; k < h.harmonics.size(); ++k) {
                const HarmonicHold& harmonic = h.harmonics[k];
                const double way = side ? harmonic.cents : -harmonic.cents;
                if (harmonic.counts && harmonic.spread <= kSteadyCents && way > limitCents &&
                    (!furthest || std::fabs(harmonic.cents) > std::fabs(furthest->cents))) {
                    furthest = &harmonic;
                    which = k;
                }
            }
            if (!furthest) continue;
            off.add(furthest->cents, keyName(h.key) + number(" harmonic %.0f", double(which + 1)) +
                                         number(" %+.0f cents", furthest->cents));
        }
    }
    if (off.count() >= kLeastLayerOff && 2 * off.count() > read)
        failed.push_back({"pitch", "held alone, one of its key's first three harmonics sits "
                                   "steadily more than" +
                                       number(" %.0f cents ", limitCents) + off.way() +
                                       " of the key, alike on these notes: " + off.notes()});
}

// Each held note where its energy centres over the hold and across its reads (see
// judgePitchCentres).
void judgeHeldCentres(const std::vector<HeldCentre>& centres, double limitCents,
                      std::vector<Failure>& failed) {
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
    judgeLooseCentres(centres, limitCents, failed);
    judgeNearSeries(centres, limitCents, failed);
}

} // namespace

bool saysPitchMoves(const std::string& notes) {
    return !saidWays(notes).empty();
}

bool pitchMovesAsSaid(const ProbeReport& r, double limitCents) {
    const std::vector<PitchWay> said = saidWays(r.notes);
    return std::any_of(r.centres.begin(), r.centres.end(),
                       [&](const HeldCentre& h) { return movesAsSaid(h, said, limitCents); });
}

bool saysMetallic(const std::string& notes, const std::vector<std::string>& tags) {
    for (const std::string& tag : tags)
        if (tag == "Metallic" || tag == "Bell") return true;
    for (const std::vector<std::string>& clause : clausesOf(notes))
        if (holdsAny(clause, {"metallic", "bell-like", "clangy", "inharmonic"})) return true;
    return false;
}

bool soundsHarmonic(const ProbeReport& r, double cleanShare) {
    std::vector<double> shares;
    for (const HeldCentre& h : r.centres)
        shares.push_back(h.seriesShare);
    if (shares.empty()) return false;
    const auto middle = shares.begin() + long(shares.size() / 2);
    std::nth_element(shares.begin(), middle, shares.end());
    return *middle >= cleanShare;
}

void judgePitchCentres(const ProbeReport& r, double limitCents, double cleanShare,
                       std::vector<Failure>& failed) {
    if (saysMetallic(r.notes, r.tags) && !soundsHarmonic(r, cleanShare)) return;
    const std::vector<HeldCentre> centres = sortedByKey(r.centres);
    const size_t before = failed.size();
    if (!pitchMovesAsSaid(r, limitCents)) judgeHeldCentres(centres, limitCents, failed);
    // A harmonic off the key is the finer reading of a note that centres off it: named once.
    if (failed.size() == before)
        judgeSteadyHarmonics(centres, saidWays(r.notes), limitCents, failed);
}

void judgeKeyHeard(const ProbeReport& r, double limitDb, std::vector<Failure>& failed) {
    if (!r.subSounds) return;
    const std::set<int> said = saidOctavesDown(r.notes, {"voiced", "sub"});
    // Words saying the pitch moves excuse the keys whose pitch leaves them, a dive putting its
    // energy under the key; a drift of a few cents puts none there.
    std::set<int16_t> leaving;
    if (saysPitchMoves(r.notes))
        for (const HeldCentre& h : r.centres)
            if (leavesTheKey(h)) leaving.insert(h.key);
    std::string low;
    for (const HeldSet& set : heldSets(r))
        for (const HeldCentre& h : sortedByKey(*set.centres)) {
            if (h.key < kLowestKeyHeard || h.key > kHighestKeyHeard || leaving.count(h.key))
                continue;
            for (size_t at = 0; at < kSubPlaces; ++at) {
                const SubLine& sub = h.subs[at];
                if (sub.overKeyDb > limitDb && sub.addedDb >= kSubAddsDb &&
                    !said.count(static_cast<int>(at) + 1))
                    addNotes(low, keyName(h.key) + set.velocity +
                                      number(" %+.1f dB", sub.overKeyDb) +
                                      number(" (%.1f Hz, ", sub.hz) +
                                      (at == 0 ? "an octave down)" : "two octaves down)"));
            }
        }
    if (!low.empty())
        failed.push_back(
            {"sub-over-key", "held alone, its sub outweighs the key's own fundamental" +
                                 number(" by more than %.0f dB", limitDb) +
                                 ", so the note is heard low: " + low});
}

void judgeSeriesUnderKey(const ProbeReport& r, double limitDb, std::vector<Failure>& failed) {
    const std::set<int> said = saidOctavesDown(r.notes, {"voiced"});
    // As with a glide, a single note may be a resonance's doing; a voicing holds on every note.
    constexpr int kLeastLow = 2;
    for (const HeldSet& set : heldSets(r)) {
        std::string low;
        int lowNotes = 0;
        for (const HeldCentre& h : sortedByKey(*set.centres)) {
            if (h.low.octaves == 0 || said.count(h.low.octaves) ||
                !(h.low.rootOverKeyDb > limitDb) ||
                h.subs[size_t(h.low.octaves) - 1].addedDb >= kSubAddsDb)
                continue;
            ++lowNotes;
            addNotes(low, keyName(h.key) + (h.low.octaves == 1 ? " an octave" : " two octaves") +
                              number(" down, its root %+.0f dB over the key", h.low.rootOverKeyDb));
        }
        if (lowNotes < kLeastLow) continue;
        failed.push_back({"series-under-key", std::string("held alone") + set.velocity +
                                                  ", its harmonic series stands under the key "
                                                  "where its words do not say it is voiced so, "
                                                  "so the note is heard low: " +
                                                  low});
        return;
    }
}

void judgePitchMoves(const ProbeReport& r, double leastShare, std::vector<Failure>& failed) {
    if (saysPitchMoves(r.notes)) return;
    std::string moved;
    int moving = 0;
    for (const HeldCentre& h : sortedByKey(r.centres))
        if (readsOffKey(h) && h.offKeyShare >= leastShare) {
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
