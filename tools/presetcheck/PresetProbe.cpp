#include "tools/presetcheck/PresetProbe.h"

#include "core/OutputLimiter.h"
#include "tools/headless/HeadlessHost.h"
#include "tools/headless/Renderer.h"
#include "tools/headless/SoundSetup.h"
#include "tools/presetcheck/Loudness.h"
#include "tools/presetcheck/Partials.h"
#include "tools/presetcheck/Silence.h"
#include "tools/presetcheck/SpectralPrint.h"
#include "tools/presetcheck/TruePeak.h"

#include <algorithm>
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
// The second rate the held note is rendered at, to tell lines that follow the sample rate.
constexpr double kOtherRate = 44100.0;
// Note starts and ends click by nature: ticks this close to one are not counted.
constexpr double kBeforeEvent = 0.002, kAfterEvent = 0.06;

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

// A fresh instance with the preset and the settings, playing `score` for `seconds`.
bool renderPreset(const zvhost::PluginModule& module, const std::string& presetPath,
                  const Settings& settings, const std::vector<ScoreEvent>& score, double seconds,
                  const ProbeOptions& options, zvhost::RenderResult& result, std::string& error) {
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
    zvhost::RenderSettings render{options.sampleRate, options.blockSize, seconds};
    const bool ok = zvhost::loadPresetFile(plugin, ext, host, presetPath, error) &&
                    zvhost::setParameterTexts(plugin, ext, settings, error) &&
                    zvhost::renderScore(plugin, host, render, score, result, error);
    plugin->destroy(plugin);
    if (ok && result.processErrors > 0) error = "process() reported an error";
    return ok && result.processErrors == 0;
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

std::vector<TimeSpan> eventSpans(const std::vector<ScoreEvent>& score) {
    std::vector<TimeSpan> spans{{0.0, kAfterEvent}};
    for (const ScoreEvent& e : score)
        spans.push_back({e.seconds - kBeforeEvent, e.seconds + kAfterEvent});
    return spans;
}

std::vector<Partial> steadyPartials(const std::vector<float>& audio, double rate,
                                    const Register& stretch, double shift = 0.0) {
    return spectralPeaks(audio, rate, frameAt(stretch.from - shift, rate),
                         frameAt(stretch.to - shift, rate));
}

// Two bins of the peak search either way: the same line in two spectra.
double lineTolerance(double rate) {
    return 2.0 * rate / static_cast<double>(kPeakFftSize);
}

std::vector<Partial> strongHighLines(const std::vector<Partial>& partials) {
    return strongLinesAbove(partials, kHighLineHz, kHighLineRangeDb);
}

// Measures the phrase; returns the strong high lines of its held A4.
std::vector<Partial> measurePhrase(const std::vector<float>& audio, double rate,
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
        return {};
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
    const Pitch pitch = harmonicPitch(held);
    report.pitchHz = pitch.hz;
    report.harmonicShare = pitch.harmonicShare;
    const auto heldLines = strongHighLines(held);
    report.fixedLineHz = sharedLine(strongHighLines(steadyPartials(audio, rate, kSteadyLow)),
                                    heldLines, lineTolerance(rate));
    return heldLines;
}

// The held A4 alone at another rate: a strong high line of the phrase's A4 found there at a
// frequency scaled by the rates follows the sample rate, not the note.
void measureRateLine(const zvhost::PluginModule& module, const std::string& path,
                     const Settings& settings, const ProbeOptions& options,
                     const std::vector<Partial>& heldLines, ProbeReport& report) {
    const double shift = kHeldNote.from;
    std::vector<ScoreEvent> score;
    addNote(score, 0, 69, 0.0, kLastNoteOff - shift, 0.75);
    ProbeOptions other = options;
    other.sampleRate = options.sampleRate == kOtherRate ? 48000.0 : kOtherRate;
    zvhost::RenderResult result;
    if (!renderPreset(module, path, settings, score, kLastNoteOff - shift, other, result,
                      report.error))
        return;
    report.rateLineHz = rateBoundLine(
        heldLines, options.sampleRate,
        strongHighLines(steadyPartials(result.interleaved, other.sampleRate, kSteadyHeld, shift)),
        other.sampleRate, lineTolerance(options.sampleRate));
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

} // namespace

std::vector<ScoreEvent> testPhrase() {
    std::vector<ScoreEvent> score;
    int32_t id = 0;
    for (int16_t key : {57, 60, 64, 67})
        addNote(score, id++, key, 0.0, 1.8, 0.75);
    addNote(score, id++, 36, kRegisters[1].from, kRegisters[1].from + 1.3, 0.8);
    addNote(score, id++, 84, kRegisters[2].from, kRegisters[2].from + 1.3, 0.7);
    addNote(score, id++, 69, kHeldNote.from, kLastNoteOff, 0.75);
    sortByTime(score);
    return score;
}

ProbeReport probePreset(const zvhost::PluginModule& module, const std::string& presetPath,
                        const ProbeOptions& options) {
    ProbeReport report;
    Settings settings;
    if (!options.oversampling.empty()) settings.emplace_back(kOversamplingId, options.oversampling);
    zvhost::RenderResult result;
    const std::vector<ScoreEvent> score = testPhrase();
    report.tailLimit = options.tailLimit;
    if (!renderPreset(module, presetPath, settings, score,
                      kLastNoteOff + options.tailLimit + kSilenceSeconds, options, result,
                      report.error))
        return report;
    report.loaded = true;
    const auto heldLines = measurePhrase(result.interleaved, options.sampleRate, score, report);
    // Only a strong high line can move with the rate: most presets need no second render.
    if (!heldLines.empty())
        measureRateLine(module, presetPath, settings, options, heldLines, report);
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
