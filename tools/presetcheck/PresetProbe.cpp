#include "tools/presetcheck/PresetProbe.h"

#include "core/OutputLimiter.h"
#include "core/ParameterIds.h"
#include "core/ParameterRig.h"
#include "core/StateChunk.h"
#include "presets/PresetFile.h"
#include "presets/PresetMeta.h"
#include "tools/headless/HeadlessHost.h"
#include "tools/headless/Renderer.h"
#include "tools/headless/SoundSetup.h"
#include "tools/presetcheck/Loudness.h"
#include "tools/presetcheck/Partials.h"
#include "tools/presetcheck/Silence.h"
#include "tools/presetcheck/SpectralPrint.h"
#include "tools/presetcheck/TruePeak.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <span>
#include <utility>

namespace zvcheck {
namespace {

using zvhost::ScoreEvent;

constexpr clap_id kOversamplingId = 1001;
constexpr clap_id kMpeId = 1005;
// The level the output limiter never reaches, and the stretch below it that counts as "on" it.
constexpr float kCeiling = zorvalinth::OutputLimiter::kThreshold + zorvalinth::OutputLimiter::kKnee;
const float kNearCeiling = kCeiling * std::pow(10.0f, -0.5f / 20.0f);
// Below this the output counts as silent.
constexpr double kSilenceDb = -90.0;
// Lines above this frequency within this many dB of the strongest partial count as strong.
constexpr double kHighLineHz = 12000.0;
constexpr double kHighLineRangeDb = 20.0;
// A line that follows the sample rate is a fault at any level a listener might hear: within
// this many dB of the strongest partial, up to kHighestHeardHz. Rendered at another rate a line
// may sit a little lower; it is looked for there down to kRateLineSearchDb.
constexpr double kHighestHeardHz = 20000.0;
constexpr double kRateLineRangeDb = 40.0;
constexpr double kRateLineSearchDb = 50.0;
// A line stands this far above the bins around it; a bump of noise does not.
constexpr double kLineStandsDb = 10.0;
// Stretches whose strongest partial is quieter than this (in power) are left out: the tail of a
// note dying away, where the filters' anti-denormal offsets stand out.
constexpr double kAudiblePower = 1e-6; // -60 dBFS
// The stretches of a phrase whose spectra are searched for such lines, in seconds.
constexpr double kLineWindow = 0.5;
// The stretch of a held note whose spectrum is taken: its onset left out.
constexpr double kHeldSpectrumFrom = 0.3;
// Note starts and ends click by nature: ticks this close to one are not counted.
constexpr double kBeforeEvent = 0.002, kAfterEvent = 0.06;
// The velocity of the held notes and the test phrase's A4, and of the fast notes.
constexpr double kHeldVelocity = 0.75;
constexpr double kHardVelocity = 1.0; // the hard phrase's
constexpr double kFastVelocity = 110.0 / 127.0;
// The repeated note: C5, whose cycles do not fit the repeat a whole number of times. An A, whose
// do (55 of A4's in an eighth of a second), puts every new note in phase with those still
// ringing, a build-up of up to 9 dB that no preset could leave room for at its loudness.
constexpr int16_t kRepeatedKey = 72;

// Instance settings (not part of a preset) by id and display text.
using Settings = std::vector<std::pair<clap_id, std::string>>;

void addNote(std::vector<ScoreEvent>& score, int32_t id, int16_t key, double on, double off,
             double velocity) {
    score.push_back({on, ScoreEvent::NoteOn, id, key, velocity, {}});
    score.push_back({off, ScoreEvent::NoteOff, id, key, 0.0, {}});
}

void sortByTime(std::vector<ScoreEvent>& score) {
    std::stable_sort(score.begin(), score.end(), [](const ScoreEvent& a, const ScoreEvent& b) {
        return a.seconds < b.seconds;
    });
}

// The hard phrase's chord at velocity 127, released at `off`.
std::vector<ScoreEvent> chordAt127(double off) {
    std::vector<ScoreEvent> score;
    int32_t id = 0;
    for (int16_t key : {57, 60, 64, 67})
        addNote(score, id++, key, kHardParts[0].from, off, 1.0);
    return score;
}

// A fresh instance with the preset and the settings, playing `score` for `seconds`.
// A `state` given (see subSilencedState) is loaded over the preset, before the settings.
bool renderPreset(const zvhost::PluginModule& module, const std::string& presetPath,
                  const Settings& settings, const std::vector<ScoreEvent>& score, double seconds,
                  const ProbeOptions& options, zvhost::RenderResult& result, std::string& error,
                  double restSeconds = 0.0, const std::vector<uint8_t>* state = nullptr) {
    const clap_plugin_factory_t* factory = module.factory();
    if (!factory || factory->get_plugin_count(factory) == 0) {
        error = "the module holds no plug-in";
        return false;
    }
    zvhost::HeadlessHost host;
    const clap_plugin_t* plugin = factory->create_plugin(
        factory, host.host(), factory->get_plugin_descriptor(factory, 0)->id);
    if (!plugin || !plugin->init(plugin)) {
        if (plugin) plugin->destroy(plugin);
        error = "the plug-in could not be created";
        return false;
    }
    const zvhost::PluginExtensions ext(plugin);
    zvhost::RenderSettings render{options.sampleRate, options.blockSize, seconds, restSeconds};
    const bool ok = zvhost::loadPresetFile(plugin, ext, host, presetPath, error) &&
                    (!state || zvhost::loadState(plugin, ext, *state, error)) &&
                    zvhost::setParameterTexts(plugin, ext, settings, error) &&
                    zvhost::renderScore(plugin, host, render, score, result, error);
    plugin->destroy(plugin);
    if (ok && result.processErrors > 0) error = "process() reported an error";
    return ok && result.processErrors == 0;
}

// The rate the hard and fast phrases are heard at besides the probe's.
double otherRate(double rate) {
    return rate == kOtherRate ? 48000.0 : kOtherRate;
}

size_t frameAt(double seconds, double rate) {
    return static_cast<size_t>(seconds * rate);
}

// The phrase's levels: every register's bands, the held note's and the level contour, relative
// to the loudness so that a copy played louder is still a copy.
std::vector<float> phrasePrint(const std::vector<float>& audio, double rate, double loudness) {
    std::vector<float> print;
    std::vector<Register> parts(kRegisters.begin(), kRegisters.end());
    parts.push_back(kHeldNote);
    for (const Register& r : parts) {
        const auto bands = bandLevels(audio, rate, frameAt(r.from, rate), frameAt(r.to, rate));
        print.insert(print.end(), bands.begin(), bands.end());
    }
    const std::vector<float> phrase(
        audio.begin(), audio.begin() + static_cast<long>(std::min(
                                           audio.size(), 2 * frameAt(kPhraseSeconds, rate))));
    const auto contour = levelContour(phrase, rate, 0.1);
    print.insert(print.end(), contour.begin(), contour.end());
    if (std::isfinite(loudness))
        for (float& v : print)
            v -= static_cast<float>(loudness);
    return print;
}

// A part of a phrase searched for lines that follow the rate: where it lies, and its note's
// frequency (0 for a chord).
struct LinePart {
    const char* name;
    double from, to;
    double noteHz;
};

// The test phrase's parts and the hard phrase's, named as their notes are.
std::array<LinePart, 4> phraseParts() {
    return {LinePart{"chord", kRegisters[0].from, kRegisters[0].to, 0.0},
            LinePart{"C2", kRegisters[1].from, kRegisters[1].to, keyHz(36)},
            LinePart{"C6", kRegisters[2].from, kRegisters[2].to, keyHz(84)},
            LinePart{"A4", kHeldNote.from, kHeldNote.to, keyHz(69)}};
}

std::array<LinePart, 3> hardParts() {
    return {LinePart{kHardParts[0].name, kHardParts[0].from, kHardParts[0].to, 0.0},
            LinePart{kHardParts[1].name, kHardParts[1].from, kHardParts[1].to, keyHz(12)},
            LinePart{kHardParts[2].name, kHardParts[2].from, kHardParts[2].to, keyHz(108)}};
}

// A harmonic of a single note (or of the octave below it, which the sub oscillator plays) is the
// note's own, even where a resonance that follows the rate brings it out: at another rate the
// resonance brings out the harmonic nearest to it instead. That is told only where the harmonics
// lie well apart (six tolerances); a chord's or a low note's lie too close.
bool harmonicOfPart(double hz, const LinePart& part, double tolerance) {
    const double spacing = 0.5 * part.noteHz;
    if (spacing < 6.0 * tolerance) return false;
    return std::fabs(hz - spacing * std::round(hz / spacing)) <= tolerance;
}

std::vector<TimeSpan> eventSpans(const std::vector<ScoreEvent>& score) {
    std::vector<TimeSpan> spans{{0.0, kAfterEvent}};
    for (const ScoreEvent& e : score)
        spans.push_back({e.seconds - kBeforeEvent, e.seconds + kAfterEvent});
    return spans;
}

std::vector<Partial> steadyPartials(const std::vector<float>& audio, double rate,
                                    const Register& stretch) {
    return spectralPeaks(audio, rate, frameAt(stretch.from, rate), frameAt(stretch.to, rate));
}

// Two bins of the peak search either way: the same line in two spectra.
double lineTolerance(double rate) {
    return 2.0 * rate / static_cast<double>(kPeakFftSize);
}

std::vector<Partial> strongHighLines(const std::vector<Partial>& partials) {
    return strongLinesAbove(partials, kHighLineHz, kHighLineRangeDb);
}

// Measures the phrase.
void measurePhrase(const std::vector<float>& audio, double rate,
                   const std::vector<ScoreEvent>& score, ProbeReport& report) {
    size_t near = 0;
    const size_t phraseSamples = std::min(audio.size(), 2 * frameAt(kPhraseSeconds, rate));
    for (size_t i = 0; i < audio.size(); ++i) {
        if (!std::isfinite(audio[i]))
            ++report.nonFinite;
        else if (i < phraseSamples && std::fabs(audio[i]) >= kNearCeiling)
            ++near;
    }
    report.nearCeilingPercent = phraseSamples ? 100.0 * near / double(phraseSamples) : 0.0;
    if (report.nonFinite) {
        report.loudness = NAN;
        return;
    }
    report.loudness = integratedLoudness(audio, rate);
    report.truePeakDb = truePeakDb(audio);
    for (size_t i = 0; i < kRegisters.size(); ++i)
        report.registerDb[i] = weightedLevel(audio, rate, frameAt(kRegisters[i].from, rate),
                                             frameAt(kRegisters[i].to, rate));
    report.print = phrasePrint(audio, rate, report.loudness);

    report.tailSeconds = ringSeconds(audio, rate, kLastNoteOff, kSilenceDb);
    const size_t frames = audio.size() / 2;
    report.offsetDb = offsetInSilenceDb(
        audio, frames - std::min(frames, frameAt(kSilenceSeconds, rate)), frames, kSilenceDb);
    report.ticks = periodicTrain(broadbandTicks(audio, rate, eventSpans(score)));

    const auto held = steadyPartials(audio, rate, kSteadyHeld);
    report.layers = harmonicLayers(held);
    report.strongest = strongestPartial(held);
    report.fixedLineHz = sharedLine(strongHighLines(steadyPartials(audio, rate, kSteadyLow)),
                                    strongHighLines(held), lineTolerance(rate));
}

// One key held alone from 0 until the end of the render, at `rate` and `velocity` (0..1).
bool renderHeld(const zvhost::PluginModule& module, const std::string& path,
                const Settings& settings, const ProbeOptions& options, int16_t key, double rate,
                std::vector<float>& audio, std::string& error,
                const std::vector<uint8_t>* state = nullptr, double velocity = kHeldVelocity) {
    std::vector<ScoreEvent> score;
    addNote(score, 0, key, 0.0, kHoldSeconds + 1.0, velocity);
    ProbeOptions at = options;
    at.sampleRate = rate;
    zvhost::RenderResult result;
    if (!renderPreset(module, path, settings, score, kHoldSeconds, at, result, error, 0.0, state))
        return false;
    audio = std::move(result.interleaved);
    return true;
}

// A line in one stretch of a render, and its level under the strongest partial there.
struct TimedLine {
    size_t window; // kLineWindow seconds each
    Partial line;
    double belowDb;
};

// The lines above kHighLineHz (scaled to the rate, as a line that follows the rate is) that stand
// clear of the bins around them within `rangeDb` of the strongest partial, in each stretch of
// the first `seconds` of a render, from the loudest each bin reaches there.
std::vector<TimedLine> highLines(const std::vector<float>& audio, double rate, double baseRate,
                                 double seconds, double rangeDb) {
    std::vector<TimedLine> lines;
    for (size_t w = 0; double(w + 1) * kLineWindow <= seconds; ++w) {
        const auto peaks =
            burstPeaks(audio, rate, frameAt(double(w) * kLineWindow, rate),
                       frameAt(double(w + 1) * kLineWindow, rate), kRateLineSearchDb + 10.0);
        double strongest = 0.0;
        for (const Partial& p : peaks)
            strongest = std::max(strongest, p.power);
        if (strongest < kAudiblePower) continue;
        for (const Partial& p : strongLinesAbove(peaks, kHighLineHz * rate / baseRate, rangeDb))
            if (p.standsDb >= kLineStandsDb && p.hz <= kHighestHeardHz * rate / baseRate)
                lines.push_back({w, p, 10.0 * std::log10(p.power / strongest)});
    }
    return lines;
}

// A line of a phrase rendered at the probe's rate that the same phrase rendered at two other
// rates has in the same stretch at the frequency scaled by the rate, and not where it was. Each
// other rate is rendered only while a line is left to confirm: the second only for a preset with
// a high line, the third only when one moved at the second.
void findRateLine(const zvhost::PluginModule& module, const std::string& path,
                  const Settings& settings, const ProbeOptions& options,
                  const std::vector<ScoreEvent>& score, double seconds,
                  const std::vector<float>& audio, std::span<const LinePart> parts,
                  const std::vector<float>* atOtherRate, ProbeReport& report) {
    const double rate = options.sampleRate;
    const auto partAt = [&](size_t window) -> const LinePart* {
        const double at = double(window) * kLineWindow;
        for (const LinePart& part : parts)
            if (at >= part.from && at < part.to) return &part;
        return nullptr;
    };
    std::vector<TimedLine> lines = highLines(audio, rate, rate, seconds, kRateLineRangeDb);
    std::erase_if(lines, [&](const TimedLine& l) {
        const LinePart* part = partAt(l.window);
        return part != nullptr && harmonicOfPart(l.line.hz, *part, 2.0 * rate / kBurstFftSize);
    });
    for (const double other : {otherRate(rate), 2.0 * rate}) {
        if (lines.empty()) return;
        ProbeOptions at = options;
        at.sampleRate = other;
        zvhost::RenderResult result;
        if (other == otherRate(rate) && atOtherRate)
            result.interleaved = *atOtherRate;
        else if (!renderPreset(module, path, settings, score, seconds, at, result, report.error))
            return;
        const auto there = highLines(result.interleaved, other, rate, seconds, kRateLineSearchDb);
        const double tolerance = 2.0 * std::max(rate, other) / static_cast<double>(kBurstFftSize);
        std::erase_if(lines, [&](const TimedLine& l) {
            std::vector<Partial> same;
            for (const TimedLine& t : there)
                if (t.window == l.window) same.push_back(t.line);
            return std::isnan(rateBoundLine({l.line}, rate, same, other, tolerance));
        });
    }
    if (lines.empty() || !std::isnan(report.rateLineHz)) return;
    const TimedLine& found = lines.front();
    report.rateLineHz = found.line.hz;
    report.rateLineDb = found.belowDb;
    if (const LinePart* part = partAt(found.window)) report.rateLinePart = part->name;
}

// The keys held alone: C2 and A4, the folder's register and, for a bass, E1.
std::vector<int16_t> heldKeys(const std::string& category, bool bass) {
    std::vector<int16_t> keys{kHeldLowKey, kHeldHighKey};
    for (int16_t key : {registerKey(category), bass ? kLowestBassKey : kHeldLowKey})
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
    return keys;
}

// The preset with its sub oscillator silenced, as a state to load over it: its level 0 and every
// routing onto the level gone (a velocity or a note routed there sounds it from 0).
std::vector<uint8_t> subSilencedState(const std::string& presetPath) {
    zorvalinth::ParameterRig rig;
    if (zorvalinth::applyPresetFile(rig, presetPath, nullptr)) return {};
    const uint32_t sub = zorvalinth::param::kSubLevel;
    rig.setValue(sub, 0.0);
    const std::vector<zorvalinth::ModRouting> routings = rig.routings();
    for (const zorvalinth::ModRouting& r : routings)
        if (r.targetId == sub) rig.removeRouting(r.source, r.targetId);
    return zorvalinth::writeStateChunk(rig, nullptr);
}

// A line under the key this far under the key's fundamental or more is not weighed against the
// note with its sub silenced: a line so weak does not take the note down.
constexpr double kWeighSubOverKeyDb = -12.0;

// Renders a preset's keys held alone, at any velocity, and weighs what its sub adds under them.
class HeldReader {
public:
    HeldReader(const zvhost::PluginModule& module, const std::string& path,
               const Settings& settings, const ProbeOptions& options, ProbeReport& report)
        : module_(module), path_(path), settings_(settings), options_(options), report_(report),
          subSilenced_(report.subSounds ? subSilencedState(path) : std::vector<uint8_t>()) {}

    // `key` held at `velocity` into `audio`; false with the report's error when it cannot be.
    bool render(int16_t key, double velocity, std::vector<float>& audio) {
        return renderHeld(module_, path_, settings_, options_, key, options_.sampleRate, audio,
                          report_.error, nullptr, velocity);
    }

    // What the sub adds at each of its places on `centre` (`audio`, held at `velocity`), where
    // the sub sounds and a line there comes near the key: the note held again with the sub
    // silenced.
    bool weighSubs(const std::vector<float>& audio, double velocity, HeldCentre& centre) {
        const bool near = std::any_of(centre.subs.begin(), centre.subs.end(), [](const SubLine& l) {
            return l.overKeyDb > kWeighSubOverKeyDb;
        });
        if (!report_.subSounds || centre.key < kLowestKeyHeard || centre.key > kHighestKeyHeard ||
            !near)
            return true;
        std::vector<float> silenced;
        if (!renderHeld(module_, path_, settings_, options_, centre.key, options_.sampleRate,
                        silenced, report_.error, &subSilenced_, velocity))
            return false;
        for (SubLine& line : centre.subs)
            if (line.overKeyDb > kWeighSubOverKeyDb)
                line.addedDb =
                    subAddedDb(audio, silenced, options_.sampleRate, from(), to(), line.hz);
        return true;
    }

    [[nodiscard]] size_t from() const { return frameAt(kCentreFrom, options_.sampleRate); }
    [[nodiscard]] size_t to() const { return frameAt(kHoldSeconds, options_.sampleRate); }

private:
    const zvhost::PluginModule& module_;
    const std::string& path_;
    const Settings& settings_;
    const ProbeOptions& options_;
    ProbeReport& report_;
    const std::vector<uint8_t> subSilenced_;
};

// Each key held alone: how it behaves while held, its brightness, where it centres and, for a
// bass in the bass register, what lies at its root; then the keys held only for where they
// centre; then those from E1 to C5 again at velocity 127, for what stands under them.
void measureHolds(const zvhost::PluginModule& module, const std::string& path,
                  const Settings& settings, const ProbeOptions& options, ProbeReport& report) {
    const double rate = options.sampleRate;
    const size_t from = frameAt(kHeldSpectrumFrom, rate), to = frameAt(kHoldSeconds, rate);
    const bool bass = isBass(options.category, report.name, report.tags);
    HeldReader reader(module, path, settings, options, report);
    const auto readCentre = [&](const std::vector<float>& audio, int16_t key) {
        report.brightness.push_back({key, spectralCentreHz(audio, rate, from, to)});
        return reader.weighSubs(audio, kHeldVelocity,
                                report.centres.emplace_back(heldCentre(
                                    audio, rate, reader.from(), reader.to(), key, keyHz(key))));
    };
    for (const int16_t key : heldKeys(options.category, bass)) {
        std::vector<float> audio;
        if (!reader.render(key, kHeldVelocity, audio)) return;
        HeldNote& held = report.holds.emplace_back();
        held.key = key;
        held.shape = heldShape(audio, rate, keyHz(key));
        if (bass && key >= kLowestBassKey && key <= kHighestBassKey)
            held.rootDb = rootLevelDb(spectralPeaks(audio, rate, from, to), keyHz(key));
        if (key == kLowestBassKey) held.underHeardDb = underHeardDb(audio, rate, from, to);
        if (!readCentre(audio, key)) return;
        held.centreHz = report.brightness.back().hz;
    }
    for (const int16_t key : spreadKeys(bass)) {
        if (report.held(key)) continue;
        std::vector<float> audio;
        if (!reader.render(key, kHeldVelocity, audio) || !readCentre(audio, key)) return;
    }
    for (const HeldCentre& read : report.centres) {
        const int16_t key = read.key;
        if (key < kLowestKeyHeard || key > kHighestKeyHeard) continue;
        std::vector<float> audio;
        if (!reader.render(key, kHardVelocity, audio)) return;
        for (HeldNote& held : report.holds)
            if (key == kLowestBassKey && held.key == key)
                held.hardUnderHeardDb = underHeardDb(audio, rate, from, to);
        HeldCentre& centre = report.hardCentres.emplace_back(
            heldUnderKey(audio, rate, reader.from(), reader.to(), key, keyHz(key)));
        if (!reader.weighSubs(audio, kHardVelocity, centre)) return;
    }
}

// A phrase whose true peak at the probe's rate stays under this is not rendered at the other
// rate for its peak: across the factory library the rate moves a phrase's true peak by 2.4 dB at
// most, and the lowest limit is -0.5 dBTP.
constexpr double kHearAgainAboveDb = -3.5;

// The true peak of `score` from `fromSeconds` on at the probe's rate and, where it comes near a
// limit, at the other rate: the higher of the two. The renders stay in `atRate` and `atOther`
// (the latter left empty when not rendered).
bool phrasePeak(const zvhost::PluginModule& module, const std::string& path,
                const Settings& settings, const ProbeOptions& options,
                const std::vector<ScoreEvent>& score, double seconds, double fromSeconds,
                std::vector<float>& atRate, std::vector<float>& atOther, double& peakDb,
                std::string& error) {
    const auto peakFrom = [&](const std::vector<float>& audio, double rate) {
        const auto first = std::min(audio.size(), 2 * frameAt(fromSeconds, rate));
        return truePeakDb(std::vector<float>(audio.begin() + long(first), audio.end()));
    };
    ProbeOptions other = options;
    other.sampleRate = otherRate(options.sampleRate);
    zvhost::RenderResult result;
    if (!renderPreset(module, path, settings, score, seconds, options, result, error)) return false;
    atRate = std::move(result.interleaved);
    peakDb = peakFrom(atRate, options.sampleRate);
    if (peakDb <= kHearAgainAboveDb) return true;
    if (!renderPreset(module, path, settings, score, seconds, other, result, error)) return false;
    atOther = std::move(result.interleaved);
    peakDb = std::max(peakDb, peakFrom(atOther, other.sampleRate));
    return true;
}

// How far the peaks between samples rise over the samples around them in a phrase rendered at
// the probe's rate (`audio`) and at the other rate (`atOther`, when it was): the report keeps the
// most and where.
void notePeakRise(const std::vector<float>& audio, const std::vector<float>& atOther,
                  const ProbeOptions& options, const char* phrase, ProbeReport& report) {
    for (const auto& [render, rate] : {std::pair{&audio, options.sampleRate},
                                       std::pair{&atOther, otherRate(options.sampleRate)}}) {
        if (render->empty()) continue;
        const double rise = intersampleRiseDb(*render);
        if (!(rise > report.peakRiseDb)) continue;
        report.peakRiseDb = rise;
        report.peakRisePhrase = phrase;
        report.peakRiseRate = rate;
    }
}

// The hard phrase's true peak, how far its peaks between samples rise and a line in it that
// follows the rate.
void measureHardPhrase(const zvhost::PluginModule& module, const std::string& path,
                       const Settings& settings, const ProbeOptions& options, ProbeReport& report) {
    const std::vector<ScoreEvent> score = hardPhrase();
    const double seconds = kHardParts.back().to;
    std::vector<float> audio, atOther;
    if (!phrasePeak(module, path, settings, options, score, seconds, 0.0, audio, atOther,
                    report.hardTruePeakDb, report.error))
        return;
    notePeakRise(audio, atOther, options, "played harder", report);
    findRateLine(module, path, settings, options, score, seconds, audio, hardParts(),
                 atOther.empty() ? nullptr : &atOther, report);
}

// The fast phrase: how loud the short note gets, and the fast notes' true peak and how far their
// peaks between samples rise.
void measureFastPhrase(const zvhost::PluginModule& module, const std::string& path,
                       const Settings& settings, const ProbeOptions& options, ProbeReport& report) {
    const double rate = options.sampleRate;
    std::vector<float> audio, atOther;
    if (!phrasePeak(module, path, settings, options, fastPhrase(), kFastNotes.to, kFastNotes.from,
                    audio, atOther, report.fastTruePeakDb, report.error))
        return;
    notePeakRise(audio, atOther, options, "played fast", report);
    report.shortNoteDb =
        peakWindowDb(audio, rate, frameAt(kShortNote.from, rate), frameAt(kShortNote.to, rate));
}

// Eight voices held: the thread's CPU time in process() over the audio's duration, the best of
// three runs, as a busy machine only ever adds time (caches shared with other processes).
double cpuPercent(const zvhost::PluginModule& module, const std::string& path,
                  const Settings& settings, const ProbeOptions& options, std::string& error) {
    constexpr double kSeconds = 3.0;
    std::vector<ScoreEvent> chord;
    int32_t id = 0;
    for (int16_t key : {36, 48, 55, 60, 64, 67, 71, 76})
        addNote(chord, id++, key, 0.0, kSeconds + 1.0, 0.8);
    sortByTime(chord);
    double best = INFINITY;
    for (int run = 0; run < 3; ++run) {
        zvhost::RenderResult result;
        if (!renderPreset(module, path, settings, chord, kSeconds, options, result, error))
            return NAN;
        best = std::min(best, result.processCpuSeconds);
    }
    return 100.0 * best / kSeconds;
}

// The MIDI message of an expression ramp at a position 0..1 of the ramp.
using Bytes = std::vector<uint8_t>;
using Ramp = Bytes (*)(double);

Bytes pressureAt(double x) {
    return {0xD1, static_cast<uint8_t>(std::lround(127 * x)), 0};
}

// Up to 1536 of the 8192 steps of a half range: 9 semitones at an MPE member channel's 48.
Bytes bendAt(double x) {
    const auto v = static_cast<int>(std::lround(8192 + 1536 * x));
    return {0xE1, static_cast<uint8_t>(v & 0x7F), static_cast<uint8_t>(v >> 7)};
}

// One note on MPE member channel 2, and when given, a ramp on that channel from 0.6 s to 1.2 s.
std::vector<ScoreEvent> expressivePhrase(Ramp ramp) {
    std::vector<ScoreEvent> score;
    score.push_back({0.1, ScoreEvent::Midi, -1, 0, 0.0, {0x91, 60, 100}});
    score.push_back({2.6, ScoreEvent::Midi, -1, 0, 0.0, {0x81, 60, 64}});
    for (int i = 0; ramp && i <= 12; ++i)
        score.push_back({0.6 + 0.05 * i, ScoreEvent::Midi, -1, 0, 0.0, ramp(i / 12.0)});
    sortByTime(score);
    return score;
}

// How much the held note's print moves under full pressure and under a bend of a few semitones.
void measureExpression(const zvhost::PluginModule& module, const std::string& path,
                       const Settings& settings, const ProbeOptions& options, ProbeReport& report) {
    const double rate = options.sampleRate;
    const auto printOf = [&](Ramp ramp, std::vector<float>& print) {
        zvhost::RenderResult result;
        if (!renderPreset(module, path, settings, expressivePhrase(ramp), 2.6, options, result,
                          report.error))
            return false;
        print = bandLevels(result.interleaved, rate, size_t(1.3 * rate), size_t(2.6 * rate));
        return true;
    };
    std::vector<float> plain, pressed, bent;
    if (printOf(nullptr, plain) && printOf(pressureAt, pressed) && printOf(bendAt, bent)) {
        report.pressureDistance = printDistance(plain, pressed);
        report.bendDistance = printDistance(plain, bent);
    }
}

// What the preset's parameters say: whether its sub oscillator may sound (a level of its own, or
// any row onto the level: the note, its velocity and the modulators raise it as the note plays,
// a macro or a slide where they rest, the player's controls as they move), and its voice mode.
void readParameters(const std::string& presetPath, ProbeReport& report) {
    zorvalinth::ParameterRig rig;
    if (zorvalinth::applyPresetFile(rig, presetPath, nullptr)) return;
    const uint32_t sub = zorvalinth::param::kSubLevel;
    const zorvalinth::ParameterState* level = rig.find(sub);
    report.subSounds =
        (level && level->plain() > 0.0) ||
        std::any_of(rig.routings().begin(), rig.routings().end(),
                    [&](const zorvalinth::ModRouting& r) { return r.targetId == sub; });
    if (const zorvalinth::ParameterState* mode = rig.find(zorvalinth::param::kVoiceMode)) {
        const auto& choices = mode->descriptor->choices;
        const auto index = static_cast<size_t>(std::lround(mode->plain()));
        if (index < choices.size()) report.voiceMode = choices[index];
    }
}

} // namespace

std::vector<ScoreEvent> testPhrase() {
    std::vector<ScoreEvent> score;
    int32_t id = 0;
    for (int16_t key : {57, 60, 64, 67})
        addNote(score, id++, key, 0.0, 1.8, 0.75);
    addNote(score, id++, 36, kRegisters[1].from, kRegisters[1].from + 1.3, 0.8);
    addNote(score, id++, 84, kRegisters[2].from, kRegisters[2].from + 1.3, 0.7);
    addNote(score, id++, kHeldHighKey, kHeldNote.from, kLastNoteOff, kHeldVelocity);
    sortByTime(score);
    return score;
}

std::vector<ScoreEvent> hardPhrase() {
    std::vector<ScoreEvent> score = chordAt127(kHardParts[0].to - 0.5);
    auto id = static_cast<int32_t>(score.size() / 2);
    addNote(score, id++, 12, kHardParts[1].from, kHardParts[1].to - 0.5, 1.0);  // C0
    addNote(score, id++, 108, kHardParts[2].from, kHardParts[2].to - 0.5, 1.0); // C8
    sortByTime(score);
    return score;
}

std::vector<ScoreEvent> loudChord() {
    std::vector<ScoreEvent> score = chordAt127(kLoudChordOff);
    sortByTime(score);
    return score;
}

std::vector<ScoreEvent> fastPhrase() {
    std::vector<ScoreEvent> score;
    int32_t id = 0;
    addNote(score, id++, kHeldHighKey, kShortNote.from, kShortNote.from + kShortNoteSeconds,
            kHeldVelocity);
    std::vector<int16_t> arpeggio;
    for (int16_t octave = 60; octave < 96; octave += 12)
        for (int16_t step : {0, 4, 7})
            arpeggio.push_back(static_cast<int16_t>(octave + step));
    arpeggio.push_back(96);
    for (size_t i = arpeggio.size() - 1; i-- > 0;)
        arpeggio.push_back(arpeggio[i]);
    double at = kFastNotes.from;
    for (int16_t key : arpeggio) {
        addNote(score, id++, key, at, at + 0.025, kFastVelocity);
        at += 1.0 / 16.0;
    }
    at += 0.1;
    for (int i = 0; i < 8; ++i, at += 1.0 / 8.0)
        addNote(score, id++, kRepeatedKey, at, at + 1.0 / 16.0, kFastVelocity);
    sortByTime(score);
    return score;
}

double limiterCeilingDb() {
    return 20.0 * std::log10(static_cast<double>(kCeiling));
}

double keyHz(int key) {
    return 440.0 * std::pow(2.0, (key - 69) / 12.0);
}

int16_t registerKey(const std::string& category) {
    static const std::map<std::string, int16_t> keys{{"Ambient", 48},
                                                     {"Basics", 60},
                                                     {"Bass", kLowestBassKey},
                                                     {"Dubstep", kLowestBassKey},
                                                     {"FX", 60},
                                                     {"Keys", 62},
                                                     {"MPE", 62},
                                                     {"Pads", 60},
                                                     {"Vintage FM", 62}};
    const auto it = keys.find(category);
    return it != keys.end() ? it->second : int16_t{62};
}

bool isBass(const std::string& category, const std::string& name,
            const std::vector<std::string>& tags) {
    const auto said = [](const std::string& text) {
        std::string lower;
        for (char c : text)
            lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return " " + lower + " ";
    };
    const std::string words = said(name);
    const auto named = [&](const char* word) {
        return words.find(" " + std::string(word) + " ") != std::string::npos;
    };
    return category == "Bass" || named("bass") || named("sub") || named("low end") ||
           named("reese") || std::any_of(tags.begin(), tags.end(), [&](const std::string& t) {
               return said(t) == " bass ";
           });
}

std::string keyName(int16_t key) {
    static constexpr const char* kNames[] = {"C",  "C#", "D",  "D#", "E",  "F",
                                             "F#", "G",  "G#", "A",  "A#", "B"};
    return kNames[key % 12] + std::to_string(key / 12 - 1);
}

const HeldNote* ProbeReport::held(int16_t key) const {
    for (const HeldNote& h : holds)
        if (h.key == key) return &h;
    return nullptr;
}

namespace {

Settings instanceSettings(const ProbeOptions& options) {
    Settings settings;
    if (!options.oversampling.empty()) settings.emplace_back(kOversamplingId, options.oversampling);
    return settings;
}

// A tail within kTailMarginSeconds of its limit is heard again at twice the probe's rate, where a
// decay worked out per sample rather than per second would ring longer: how long `score` rings
// there after `lastOff`; NaN when it is not heard again.
double tailAtDoubleRate(const zvhost::PluginModule& module, const std::string& path,
                        const Settings& settings, const ProbeOptions& options,
                        const std::vector<ScoreEvent>& score, double lastOff, double tailSeconds,
                        std::string& error) {
    if (!(tailSeconds > options.tailLimit - kTailMarginSeconds)) return NAN;
    ProbeOptions at = options;
    at.sampleRate = 2.0 * options.sampleRate;
    zvhost::RenderResult result;
    if (!renderPreset(module, path, settings, score, lastOff + options.tailLimit + kSilenceSeconds,
                      at, result, error))
        return NAN;
    return ringSeconds(result.interleaved, at.sampleRate, lastOff, kSilenceDb);
}

// The hard phrase's loud chord alone and its tail, at the probe's rate and, near the limit, at
// twice it.
void measureLoudTail(const zvhost::PluginModule& module, const std::string& path,
                     const Settings& settings, const ProbeOptions& options, ProbeReport& report) {
    const std::vector<ScoreEvent> score = loudChord();
    zvhost::RenderResult result;
    if (!renderPreset(module, path, settings, score,
                      kLoudChordOff + options.tailLimit + kSilenceSeconds, options, result,
                      report.error))
        return;
    const double seconds =
        ringSeconds(result.interleaved, options.sampleRate, kLoudChordOff, kSilenceDb);
    report.loudTailSeconds =
        std::fmax(seconds, tailAtDoubleRate(module, path, settings, options, score, kLoudChordOff,
                                            seconds, report.error));
}

} // namespace

double eightVoiceCpuPercent(const zvhost::PluginModule& module, const std::string& presetPath,
                            const ProbeOptions& options, std::string& error) {
    return cpuPercent(module, presetPath, instanceSettings(options), options, error);
}

ProbeReport probePreset(const zvhost::PluginModule& module, const std::string& presetPath,
                        const ProbeOptions& options) {
    ProbeReport report;
    const Settings settings = instanceSettings(options);
    zvhost::RenderResult result;
    const std::vector<ScoreEvent> score = testPhrase();
    report.tailLimit = options.tailLimit;
    if (!renderPreset(module, presetPath, settings, score,
                      kLastNoteOff + options.tailLimit + kSilenceSeconds, options, result,
                      report.error, kRestAllowanceSeconds - kSilenceSeconds))
        return report;
    report.loaded = true;
    report.restSeconds = result.sleepsFrom - kLastNoteOff;
    ovclap::PresetMeta meta = ovclap::getPresetMeta(presetPath);
    report.name = std::move(meta.name);
    report.notes = std::move(meta.notes);
    report.tags = std::move(meta.tags);
    readParameters(presetPath, report);
    measurePhrase(result.interleaved, options.sampleRate, score, report);
    report.doubleRateTailSeconds = tailAtDoubleRate(module, presetPath, settings, options, score,
                                                    kLastNoteOff, report.tailSeconds, report.error);
    measureLoudTail(module, presetPath, settings, options, report);
    findRateLine(module, presetPath, settings, options, score, kLastNoteOff, result.interleaved,
                 phraseParts(), nullptr, report);
    measureHolds(module, presetPath, settings, options, report);
    measureHardPhrase(module, presetPath, settings, options, report);
    measureFastPhrase(module, presetPath, settings, options, report);
    if (options.measureCpu)
        report.cpuPercent = cpuPercent(module, presetPath, settings, options, report.error);
    if (options.probeExpression) {
        Settings mpe = settings;
        mpe.emplace_back(kMpeId, "On");
        measureExpression(module, presetPath, mpe, options, report);
    }
    return report;
}

} // namespace zvcheck
