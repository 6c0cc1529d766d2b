#include "tools/presetcheck/PresetVerdict.h"

#include "core/ParameterIds.h"
#include "core/ParameterTable.h"
#include "presets/ColourWords.h"
#include "presets/VoiceModeWords.h"
#include "tools/presetcheck/BredColour.h"
#include "tools/presetcheck/CentreVerdict.h"
#include "tools/presetcheck/NoteClaims.h"
#include "tools/presetcheck/Partials.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

namespace zvcheck {

double targetLufs(const std::string& category) {
    // Played side by side, the folders' sounds sit at about one level: pads and textures a
    // little under keys and leads, basses for the drop a little over, effects lower still.
    static const std::map<std::string, double> targets{
        {"Ambient", -15.0},    {"Basics", -14.0}, {"Bass", -14.0}, {"Dubstep", -13.0},
        {"FX", -17.0},         {"Keys", -14.0},   {"MPE", -14.0},  {"Pads", -15.0},
        {"Vintage FM", -14.0}, {"Artist", -14.0}};
    const auto it = targets.find(category);
    return it != targets.end() ? it->second : kDefaultTargetLufs;
}

std::string categoryOf(const std::string& relativePath) {
    const std::filesystem::path path(relativePath);
    auto part = path.begin();
    if (part == path.end()) return {};
    const std::string top = part->string();
    if (top != "Factory" || ++part == path.end()) return top;
    return part->string();
}

namespace {

void addFailure(std::vector<Failure>& failed, const char* check, std::string detail) {
    failed.push_back({check, std::move(detail)});
}

std::string format(const char* text, auto... values) {
    char out[200];
    std::snprintf(out, sizeof out, text, values...);
    return out;
}

// The strongest layer of the held A4, on A when the layer is nearly all of the sound and in tune
// with A otherwise (on the scale, or a just interval away); where it is nearly all of the sound,
// its strongest harmonic too, if that stands alone (one split by detuned voices is heard at its
// centre, which the layer's pitch already weighs); and a weaker layer within a semitone of it,
// which beats against it. The first that is off fails, named.
void judgePitch(const ProbeReport& r, const Limits& limits, std::vector<Failure>& failed) {
    constexpr double kA4 = 440.0;
    if (r.layers.empty() || r.layers[0].share < limits.clearLayerShare) return;
    const Layer& main = r.layers[0];
    const bool whole = main.share >= limits.harmonicShare;
    const double cents = whole ? centsFromA(main.hz) : centsOutOfTune(main.hz, kA4);
    if (std::fabs(cents) > limits.pitchCents) {
        const std::string beside = r.layers.size() > 1
                                       ? format(", beside a weaker layer at %.1f Hz (%+.0f)",
                                                r.layers[1].hz, centsFromA(r.layers[1].hz))
                                       : std::string();
        addFailure(failed, "pitch",
                   whole ? format("A4 sounds %.1f Hz, %+.0f cents off", main.hz, cents)
                         : format("A4's strongest layer sounds %.1f Hz, %+.0f cents from A "
                                  "(%+.0f out of tune)%s",
                                  main.hz, centsFromA(main.hz), cents, beside.c_str()));
        return;
    }
    // A partial standing far above the rest is heard as the pitch, whatever the layers weigh:
    // it lies on the scale, a just interval from A or on one of A's harmonics.
    const Standout& top = r.strongest;
    const double harmonicNumber = std::max(1.0, std::round(top.partial.hz / kA4));
    const double topCents =
        std::fabs(centsOutOfTune(top.partial.hz, kA4)) <=
                std::fabs(1200.0 * std::log2(top.partial.hz / (harmonicNumber * kA4)))
            ? centsOutOfTune(top.partial.hz, kA4)
            : 1200.0 * std::log2(top.partial.hz / (harmonicNumber * kA4));
    if (top.aboveDb >= limits.standsAloneDb && std::fabs(topCents) > limits.pitchCents) {
        addFailure(failed, "pitch",
                   format("A4's strongest partial, %.1f Hz and %.0f dB above the rest, is %+.0f "
                          "cents off",
                          top.partial.hz, top.aboveDb, topCents));
        return;
    }
    const double harmonic = main.strongestHz / main.strongestHarmonic;
    if (whole && main.strongestPeaks == 1 &&
        std::fabs(centsOutOfTune(harmonic, kA4)) > limits.pitchCents) {
        addFailure(failed, "pitch",
                   format("A4's strongest partial, harmonic %d at %.1f Hz, is %+.0f cents off",
                          main.strongestHarmonic, main.strongestHz, centsOutOfTune(harmonic, kA4)));
        return;
    }
    for (size_t i = 1; i < r.layers.size(); ++i) {
        const Layer& layer = r.layers[i];
        const double apart = 1200.0 * std::log2(layer.hz / main.hz);
        const double classApart = std::fabs(apart - 1200.0 * std::round(apart / 1200.0));
        if (layer.share < limits.beatingLayerShare || layer.partials < 3 || classApart > 100.0)
            continue;
        if (std::fabs(centsOutOfTune(layer.hz, kA4)) > limits.pitchCents) {
            addFailure(failed, "pitch",
                       format("A4's weaker layer at %.1f Hz is %+.0f cents off, beating "
                              "against the strongest at %.1f Hz",
                              layer.hz, centsOutOfTune(layer.hz, kA4), main.hz));
            return;
        }
    }
}

bool hasTag(const ProbeReport& r, const char* tag) {
    const auto lower = [](std::string s) {
        for (char& c : s)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    return std::any_of(r.tags.begin(), r.tags.end(),
                       [&](const std::string& t) { return lower(t) == lower(tag); });
}

// The held notes that fail `fails`, named with what each measured: "C2 (19 dB), D4 (21 dB)".
std::string failingKeys(const ProbeReport& r, auto fails, auto measure, const char* unit) {
    std::string keys;
    for (const HeldNote& h : r.holds)
        if (fails(h)) {
            keys += keys.empty() ? "" : ", ";
            keys += keyName(h.key) + format(" (%.0f %s)", measure(h), unit);
        }
    return keys;
}

// The behaviour tags against each held note (C2, A4 and the folder's register), with a margin:
// a level within tagMarginDb of a tag's limit does not hold it.
void judgeBehaviour(const ProbeReport& r, const Limits& limits, std::vector<Failure>& failed) {
    const double margin = limits.tagMarginDb;
    const auto heldAt3s = [](const HeldNote& h) { return std::max(0.0, -h.shape.levelDb[2]); };
    const auto fallBy2s = [](const HeldNote& h) { return -h.shape.levelDb[1]; };
    const auto attackMs = [](const HeldNote& h) { return 1000.0 * h.shape.attackSeconds; };
    if (hasTag(r, "Decaying")) {
        const std::string keys = failingKeys(
            r,
            [&](const HeldNote& h) {
                return !(h.shape.levelDb[2] <= limits.decayingHoldsDb - margin);
            },
            heldAt3s, "dB");
        if (!keys.empty())
            addFailure(failed, "tags",
                       format("tagged Decaying, but held for 3 s these stay within %.0f dB of "
                              "their peaks: %s",
                              margin - limits.decayingHoldsDb, keys.c_str()));
    }
    if (hasTag(r, "Sustaining")) {
        const std::string keys = failingKeys(
            r, [&](const HeldNote& h) { return h.shape.levelDb[1] <= margin - limits.fallDb; },
            fallBy2s, "dB");
        if (!keys.empty())
            addFailure(failed, "tags",
                       format("tagged Sustaining, but these fall %.0f dB or more within 2 s: %s",
                              limits.fallDb - margin, keys.c_str()));
    }
    if (hasTag(r, "Swelling")) {
        const std::string keys = failingKeys(
            r, [&](const HeldNote& h) { return !(h.shape.attackSeconds >= limits.swellingAttack); },
            attackMs, "ms");
        if (!keys.empty())
            addFailure(failed, "tags",
                       format("tagged Swelling, but these are at their peaks within %.0f ms: %s",
                              1000.0 * limits.swellingAttack, keys.c_str()));
    }
}

// Metallic: the held notes' partials off a harmonic series, as a metal's lie while it sounds. (A
// bell's clang is in its strike, which the held notes' reads leave out: its tag is not judged.)
void judgeMetallicTag(const ProbeReport& r, const Limits& limits, std::vector<Failure>& failed) {
    if (hasTag(r, "Metallic") && !r.centres.empty() && soundsHarmonic(r, limits.cleanSeriesShare))
        addFailure(failed, "tags",
                   format("tagged Metallic, but its held notes' partials lie on a harmonic series "
                          "(%.0f %% of their power or more on the median note)",
                          100.0 * limits.cleanSeriesShare));
}

// The words of a text in lower case, each a run of letters.
std::vector<std::string> lowerWords(const std::string& text) {
    std::vector<std::string> words(1);
    for (const char c : text) {
        if (std::isalpha(static_cast<unsigned char>(c)))
            words.back() += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        else if (!words.back().empty())
            words.emplace_back();
    }
    if (words.back().empty()) words.pop_back();
    return words;
}

// The words a preset's notes open with, which say what the sound is ("A dark, soft pad", "A
// glassy lead", "A warm sound"): up to the end of the first clause or the first word that goes
// on to its parts ("... that swells", "... with a sub", "... of operators", "... in a dark
// hall").
std::vector<std::string> openingWords(const std::string& notes) {
    static const std::set<std::string> kGoesOn{"that",  "which",   "whose",   "with",  "for", "of",
                                               "under", "over",    "through", "from",  "in",  "on",
                                               "into",  "beneath", "where",   "while", "and"};
    const size_t end = notes.find_first_of(".:;");
    std::vector<std::string> words;
    for (std::string& word : lowerWords(notes.substr(0, end))) {
        if (kGoesOn.count(word)) break;
        words.push_back(std::move(word));
    }
    return words;
}

// A claim of a preset's colour and where it is made: a tag, a word of its name or of the words
// its notes open with. The spectral centre tells bright from dark, which these words say (see
// wordLean and leanHeardAlone); it cannot tell a sparkling, glassy or icy sound, nor a warm or a
// mellow one: warmth is fullness low in the spectrum, which raises a bass's centre over a bare
// sub's.
struct ColourClaim {
    bool bright;
    bool tag;         // else a word, judged by "words"
    std::string said; // "tagged Bright", "named Dark Bloom"
};
std::vector<ColourClaim> colourClaims(const ProbeReport& r) {
    std::vector<ColourClaim> claims;
    if (hasTag(r, "Bright")) claims.push_back({true, true, "tagged Bright"});
    if (hasTag(r, "Dark")) claims.push_back({false, true, "tagged Dark"});
    const std::vector<std::string> named = lowerWords(r.name), opening = openingWords(r.notes);
    for (const bool bright : {true, false}) {
        const auto said = [&](const std::vector<std::string>& words) {
            const zorvalinth::WordLean lean =
                bright ? zorvalinth::WordLean::Bright : zorvalinth::WordLean::Dark;
            return std::find_if(words.begin(), words.end(), [&](const std::string& w) {
                return zorvalinth::wordLean(w) == lean && zorvalinth::leanHeardAlone(w);
            });
        };
        std::string where;
        if (said(named) != named.end()) where = "named " + r.name;
        if (const auto word = said(opening); word != opening.end())
            where += (where.empty() ? "" : " and ") + std::string("its notes call it ") + *word;
        if (!where.empty()) claims.push_back({bright, false, where});
    }
    return claims;
}

// Each claim of colour (see colourClaims): a bright one needs the held A4's spectral centre at
// brightAtLeastHz or more and the folder's register over the folder's median (by colourMargin for
// a tag, wordColourMargin for a word), a dark one the A4 at darkAtMostHz or less and the register
// that much under the median.
void judgeColour(const ProbeReport& r, const Surroundings& around, const Limits& limits,
                 std::vector<Failure>& failed) {
    const HeldNote* a4 = r.held(kHeldHighKey);
    const HeldNote* own = r.held(registerKey(around.category));
    if (!a4) return;
    const double centre = a4->centreHz;
    const double median = around.folderCentreHz;
    for (const ColourClaim& claim : colourClaims(r)) {
        const char* check = claim.tag ? "tags" : "words";
        const double margin = claim.tag ? limits.colourMargin : limits.wordColourMargin;
        const double over = 1.0 + margin;
        const bool a4Holds =
            claim.bright ? centre >= limits.brightAtLeastHz : centre <= limits.darkAtMostHz;
        if (!a4Holds) {
            addFailure(failed, check,
                       format("%s, but the held A4's spectral centre is %.0f Hz",
                              claim.said.c_str(), centre));
            continue;
        }
        if (!own || std::isnan(median)) continue;
        const bool folderHolds =
            claim.bright ? own->centreHz >= median * over : own->centreHz <= median / over;
        if (!folderHolds)
            addFailure(failed, check,
                       format("%s, but the held %s's spectral centre is %.0f Hz, not %s%s its "
                              "folder's median of %.0f",
                              claim.said.c_str(), keyName(own->key).c_str(), own->centreHz,
                              margin > 0.0 ? format("%.0f %% ", 100.0 * margin).c_str() : "",
                              claim.bright ? "over" : "under", median));
    }
}

// A name that promises a short note (a stab, a pluck, a hit, a strike) speaks on one.
bool promisesShortNotes(const std::string& name) {
    for (const std::string& word : lowerWords(name))
        for (const char* promise : {"stab", "pluck", "hit", "strike"})
            if (word == promise || word == std::string(promise) + "s") return true;
    return false;
}

// The Voice Mode choice a report names, by its place in the parameter table; -1 for none.
int voiceModeIndex(const std::string& mode) {
    const std::vector<zorvalinth::ParameterDescriptor>& table = zorvalinth::parameterDescriptors();
    const auto voiceMode =
        std::find_if(table.begin(), table.end(), [](const zorvalinth::ParameterDescriptor& d) {
            return d.id == zorvalinth::param::kVoiceMode;
        });
    if (voiceMode == table.end()) return -1;
    const auto at = std::find(voiceMode->choices.begin(), voiceMode->choices.end(), mode);
    return at == voiceMode->choices.end() ? -1 : int(at - voiceMode->choices.begin());
}

// A word of the name that names a voice mode is true of the preset (see wordsTrueOfVoiceMode).
void judgeVoiceModeName(const ProbeReport& r, std::vector<Failure>& failed) {
    if (r.voiceMode.empty()) return;
    const int mode = voiceModeIndex(r.voiceMode);
    for (const std::string& word : lowerWords(r.name))
        if (!zorvalinth::wordsTrueOfVoiceMode(word, mode)) {
            addFailure(failed, "voice-mode",
                       format("named for %s, but it plays %s", word.c_str(), r.voiceMode.c_str()));
            return;
        }
}

void judgeShortNote(const ProbeReport& r, const Limits& limits, std::vector<Failure>& failed) {
    const HeldNote* a4 = r.held(kHeldHighKey);
    if (!a4 || !promisesShortNotes(r.name)) return;
    const double under = a4->shape.peakDb - r.shortNoteDb;
    if (!(under <= limits.shortNoteDb))
        addFailure(failed, "short-note",
                   format("named for short notes, but a 100 ms A4 peaks %.0f dB under the held "
                          "one",
                          under));
}

// Held on E1, at the held notes' velocity and at 127, what is felt rather than heard (under
// 30 Hz: a sub an octave down, an offset) stays well under what is heard.
void judgeBelowHeard(const ProbeReport& r, const Limits& limits, std::vector<Failure>& failed) {
    for (const HeldNote& h : r.holds)
        for (const auto& [db, velocity] :
             {std::pair{h.underHeardDb, ""}, std::pair{h.hardUnderHeardDb, " at velocity 127"}})
            if (!std::isnan(db) && !(db <= limits.belowHeardDb)) {
                addFailure(failed, "below-30-hz",
                           format("held on %s%s, its energy under 30 Hz is %+.1f dB against what "
                                  "lies above (at most %.0f)",
                                  keyName(h.key).c_str(), velocity, db, limits.belowHeardDb));
                return;
            }
}

// A bass has its root: a partial at or under the fundamental near the strongest, from E1 to E2.
void judgeBassRoot(const ProbeReport& r, const Limits& limits, std::vector<Failure>& failed) {
    for (const HeldNote& h : r.holds) {
        if (std::isnan(h.rootDb) || h.rootDb >= -limits.bassRootDb) continue;
        const std::string key = keyName(h.key);
        addFailure(failed, "bass-root",
                   std::isinf(h.rootDb)
                       ? format("a bass, but the held %s has nothing at or under its fundamental",
                                key.c_str())
                       : format("a bass, but the held %s's strongest partial at or under its "
                                "fundamental is %.0f dB under the strongest",
                                key.c_str(), -h.rootDb));
        return;
    }
}

// The figures the note states against what the held A4 and the folder's register do: each
// within a third of what is measured there.
void judgeClaims(const ProbeReport& r, const Surroundings& around, const Limits& limits,
                 std::vector<Failure>& failed) {
    for (const NoteClaim& claim : noteClaims(r.notes))
        for (const int16_t key : {kHeldHighKey, registerKey(around.category)}) {
            const HeldNote* held = r.held(key);
            if (!held) continue;
            const HeldShape& s = held->shape;
            const double measured = claim.kind == NoteClaim::Swell ? s.attackSeconds
                                    : claim.kind == NoteClaim::Fall
                                        ? secondsToStayUnder(s, claim.fallDb)
                                        : s.rateHz;
            if (!(std::fabs(claim.value - measured) <= limits.claimTolerance * measured)) {
                addFailure(failed, "notes",
                           format("the notes say \"%s\", but the held %s measures %.2f",
                                  claim.text.c_str(), keyName(key).c_str(), measured));
                break;
            }
        }
}

// What a bred sound's notes say of its colour against the preset it is bred from, held alone
// on the keys both hold (see bearsOut).
void judgeBredColour(const ProbeReport& r, const Surroundings& around, const Limits& limits,
                     std::vector<Failure>& failed) {
    const std::optional<BredColour> claim = bredColour(r.notes);
    if (!claim) return;
    const std::string said = "the notes say it is " + claim->text + " than " + claim->parent;
    if (!around.bredFrom) {
        addFailure(failed, "notes", said + ", but no preset of that name lies beside it");
        return;
    }
    const ColourChange change = colourChange(r.brightness, *around.bredFrom);
    if (bearsOut(change, *claim, limits.bredColourMargin)) return;
    if (change.ratios.size() < kLeastColourKeys) {
        addFailure(failed, "notes",
                   said + format(", but they share %zu held keys, too few to weigh it",
                                 change.ratios.size()));
        return;
    }
    std::string keys;
    for (const KeyCentre& k : change.ratios)
        keys +=
            (keys.empty() ? "" : ", ") + keyName(k.key) + format(" %+.0f %%", 100.0 * (k.hz - 1.0));
    addFailure(failed, "notes",
               said + ", but held alone on the keys both hold it is " + colourWords(change) +
                   format(" at their median (a figure holds within %.0f %% of it): ",
                          100.0 * limits.bredColourMargin) +
                   keys);
}

} // namespace

double registerCentreHz(const ProbeReport& report, const std::string& category) {
    const HeldNote* h = report.held(registerKey(category));
    return h ? h->centreHz : NAN;
}

double folderMedianHz(std::vector<double> centres) {
    std::erase_if(centres, [](double v) { return std::isnan(v); });
    if (centres.size() < kLeastForMedian) return NAN;
    const auto middle = centres.begin() + long(centres.size() / 2);
    std::nth_element(centres.begin(), middle, centres.end());
    if (centres.size() % 2) return *middle;
    return 0.5 * (*middle + *std::max_element(centres.begin(), middle));
}

std::vector<Failure> failedChecks(const ProbeReport& r, const Surroundings& around,
                                  const Limits& limits) {
    std::vector<Failure> failed;
    const auto fail = [&failed](const char* check, const char* text, auto... values) {
        addFailure(failed, check, format(text, values...));
    };
    if (!r.loaded) {
        failed.push_back({"load", "does not load: " + r.error});
        return failed;
    }
    if (!r.error.empty()) failed.push_back({"render", "does not render: " + r.error});
    if (r.nonFinite > 0) {
        fail("non-finite", "%zu non-finite samples", r.nonFinite);
        return failed;
    }

    const double target = targetLufs(around.category);
    if (!(std::fabs(r.loudness - target) <= limits.loudnessTolerance))
        fail("loudness", "loudness %.1f LUFS, %.1f LU from the folder's %.0f", r.loudness,
             r.loudness - target, target);
    if (r.nearCeilingPercent >= limits.nearCeilingPercent)
        fail("limiter", "%.2f %% of samples on the limiter", r.nearCeilingPercent);
    if (r.truePeakDb > limits.truePeakDb)
        fail("true-peak", "true peak %+.1f dBTP above %.0f", r.truePeakDb, limits.truePeakDb);
    if (r.hardTruePeakDb > limits.hardTruePeakDb)
        fail("hard-true-peak",
             "true peak %+.2f dBTP above %.0f played harder (velocity 127, C0, C8) at 44.1 or "
             "48 kHz",
             r.hardTruePeakDb, limits.hardTruePeakDb);
    if (r.fastTruePeakDb > limits.fastTruePeakDb)
        fail("fast-true-peak",
             "true peak %+.2f dBTP above %.1f on fast staccato notes or a repeated note "
             "(velocity 110) at 44.1 or 48 kHz",
             r.fastTruePeakDb, limits.fastTruePeakDb);

    bool silent = false;
    for (size_t i = 0; i < kRegisters.size(); ++i)
        if (!(r.registerDb[i] > limits.silentRegisterDb)) {
            silent = true;
            fail("silent-register", "silent in the %s register", kRegisters[i].name);
        }
    const auto [quietest, loudest] = std::minmax_element(r.registerDb.begin(), r.registerDb.end());
    if (!silent && *loudest - *quietest > limits.registerSpreadDb)
        fail("register-balance", "%s register %.1f dB under the %s",
             kRegisters[size_t(quietest - r.registerDb.begin())].name, *loudest - *quietest,
             kRegisters[size_t(loudest - r.registerDb.begin())].name);

    if (!(r.tailSeconds <= r.tailLimit))
        fail("tail", "still above -90 dBFS %.1f s after the last note (limit %.0f s)",
             r.tailSeconds, r.tailLimit);
    else if (r.doubleRateTailSeconds > r.tailLimit)
        fail("tail",
             "still above -90 dBFS %.1f s after the last note at twice the rate (limit %.0f s)",
             r.doubleRateTailSeconds, r.tailLimit);
    else if (r.loudTailSeconds > r.tailLimit)
        fail("tail", "still above -90 dBFS %.1f s after a chord at velocity 127 (limit %.0f s)",
             r.loudTailSeconds, r.tailLimit);
    if (std::isnan(r.restSeconds))
        fail("rest", "never sleeps: still busy %.0f s after the last note, its tail long gone",
             r.tailLimit + kRestAllowanceSeconds);
    if (r.offsetDb > limits.offsetDb)
        fail("dc-offset", "offset of %.1f dBFS left in silence", r.offsetDb);
    if (!std::isnan(r.fixedLineHz))
        fail("high-line", "a line at %.0f Hz under both C2 and A4", r.fixedLineHz);
    else if (!std::isnan(r.rateLineHz))
        fail("high-line",
             "a line at %.0f Hz that moves with the sample rate, %.0f dB under the "
             "strongest partial, in the %s",
             r.rateLineHz, -r.rateLineDb, r.rateLinePart);
    if (r.ticks.count > 0)
        fail("ticks", "%d ticks every %.3f s from %.2f s", r.ticks.count, r.ticks.period,
             r.ticks.first);
    const size_t beforePitch = failed.size();
    judgePitch(r, limits, failed);
    if (failed.size() == beforePitch)
        judgePitchCentres(r, limits.pitchCents, limits.cleanSeriesShare, failed);
    judgeKeyHeard(r, limits.subOverKeyDb, failed);
    judgeSeriesUnderKey(r, limits.rootOverKeyDb, failed);
    judgeVoiceModeName(r, failed);
    judgePitchMoves(r, limits.movedShare, failed);
    judgeBehaviour(r, limits, failed);
    judgeColour(r, around, limits, failed);
    judgeMetallicTag(r, limits, failed);
    judgeShortNote(r, limits, failed);
    judgeBassRoot(r, limits, failed);
    judgeBelowHeard(r, limits, failed);
    judgeClaims(r, around, limits, failed);
    judgeBredColour(r, around, limits, failed);

    if (around.nearest < limits.nearCopyDistance)
        fail("near-copy", "near-copy (distance %.2f dB)", around.nearest);
    if (around.expressive) {
        if (!(r.pressureDistance >= limits.audibleExpression))
            fail("pressure", "pressure barely heard (%.2f dB)", r.pressureDistance);
        if (!(r.bendDistance >= limits.audibleExpression))
            fail("bend", "per-note bend barely heard (%.2f dB)", r.bendDistance);
    }
    return failed;
}

} // namespace zvcheck
