#pragma once

#include "tools/headless/Phrase.h"
#include "tools/headless/PluginModule.h"
#include "tools/presetcheck/Envelope.h"
#include "tools/presetcheck/Partials.h"
#include "tools/presetcheck/PitchCentre.h"
#include "tools/presetcheck/Ticks.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace zvcheck {

// The test phrase, each part a stretch of the render in seconds: a four-note chord around middle
// C, a low C (C2) and a high C (C6), each left to ring until the next begins, then a held A4 to
// take the pitch from. After the last note the render runs on for the tail.
struct Register {
    const char* name;
    double from, to;
};
inline constexpr std::array<Register, 3> kRegisters{
    {{"chord", 0.0, 2.5}, {"low", 2.5, 4.5}, {"high", 4.5, 6.5}}};
inline constexpr Register kHeldNote{"A4", 6.5, 8.5};
inline constexpr double kLastNoteOff = 8.0;
inline constexpr double kPhraseSeconds = kHeldNote.to;
// The steady parts of the low C and of the A4, their onsets left out.
inline constexpr Register kSteadyLow{"low", 2.9, 3.8};
inline constexpr Register kSteadyHeld{"A4", 6.9, 8.0};
// The last stretch of every render, which must be silent: offsets are measured there.
inline constexpr double kSilenceSeconds = 1.0;
// A tail this close to its limit is measured at twice the probe's rate too.
inline constexpr double kTailMarginSeconds = 1.0;
// How long after its tail limit an instance may take to sleep: its effects ring on below the
// check's silence to their own quiet level, 30 dB lower, then hold a delay line's 2 s more.
inline constexpr double kRestAllowanceSeconds = 8.0;

[[nodiscard]] std::vector<zvhost::ScoreEvent> testPhrase();

// Notes held alone, each in a render of its own, to hear how the sound behaves while held: C2
// and A4 always, then the register the preset's folder plays in and, for a bass, E1.
inline constexpr int16_t kHeldLowKey = 36;     // C2
inline constexpr int16_t kHeldHighKey = 69;    // A4
inline constexpr int16_t kLowestBassKey = 28;  // E1
inline constexpr int16_t kHighestBassKey = 40; // E2
// The held keys where a sub may take the note down: from E1 to C5 (over it a sub adds weight to
// a high note rather than taking it down).
inline constexpr int16_t kLowestKeyHeard = 28;  // E1
inline constexpr int16_t kHighestKeyHeard = 72; // C5
// A held note's name: "C2", "A4", "F#3".
[[nodiscard]] std::string keyName(int16_t key);

struct HeldNote {
    int16_t key = 0;
    HeldShape shape;
    double centreHz = NAN; // the spectral centre, the onset left out
    // For a bass held from E1 to E2: the strongest partial at or under the fundamental (a sub
    // an octave or two down counts where it is heard) in dB under the strongest partial; NaN when
    // not measured.
    double rootDb = NAN;
    // Held on E1: the energy under kLowestHeardHz against the energy above, in dB, at the held
    // notes' velocity and at 127 (a low note played loud drives a sub and a fold the hardest);
    // NaN when not held there.
    double underHeardDb = NAN;
    double hardUnderHeardDb = NAN;
};

// Where a key held alone at the held notes' velocity centres its spectrum (see
// spectralCentreHz), the onset left out: how bright it sounds there.
struct KeyCentre {
    int16_t key = 0;
    double hz = NAN;
};

// Every held key, and spreadKeys besides (each held alone for kHoldSeconds), is read for where
// its energy centres (see PitchCentre.h) from kCentreFrom seconds on, when a pitch envelope or a
// slow attack has settled.
inline constexpr double kCentreFrom = 0.5;
// The level the output limiter holds every sample under, in dBFS.
[[nodiscard]] double limiterCeilingDb();

// The frequency of a key in equal temperament on A 440.
[[nodiscard]] double keyHz(int key);

// Played harder than the test phrase: the chord at velocity 127, then the keyboard's ends, C0
// and C8, each alone at velocity 127 and left to ring until the next part begins. Rendered at the
// probe's rate and, where its true peak comes near a limit, at kOtherRate too (48 kHz when the
// probe's is that).
inline constexpr std::array<Register, 3> kHardParts{
    {{"velocity-127 chord", 0.0, 2.0}, {"C0", 2.0, 3.5}, {"C8", 3.5, 5.0}}};
[[nodiscard]] std::vector<zvhost::ScoreEvent> hardPhrase();
// The hard phrase's chord struck alone and released at kLoudChordOff, while a struck sound is at
// its loudest: its tail is judged as the test phrase's is. Loud playing drives the effects and
// a decay's start harder than the test phrase's chord, held at velocity 96 until it has faded.
inline constexpr double kLoudChordOff = 0.2;
[[nodiscard]] std::vector<zvhost::ScoreEvent> loudChord();
inline constexpr double kOtherRate = 44100.0;

// Played fast, at the probe's rate and, near a limit, at the other one too: first a 100 ms A4 at
// the held notes' velocity, to hear whether the sound speaks on a short note; then a staccato
// arpeggio of C major from C4 to C7 and back, 16 notes a second of 25 ms each, and C5 repeated
// 8 times a second, both at velocity 110, whose true peaks must leave the output limiter room.
inline constexpr Register kShortNote{"100 ms A4", 0.0, 0.5};
inline constexpr double kShortNoteSeconds = 0.1;
inline constexpr Register kFastNotes{"staccato arpeggio and repeated note", 0.5, 2.9};
[[nodiscard]] std::vector<zvhost::ScoreEvent> fastPhrase();

struct ProbeOptions {
    double sampleRate = 48000.0;
    uint32_t blockSize = 256;
    bool measureCpu = true;
    bool probeExpression = false; // play it from an MPE controller: pressure and per-note bend
    std::string oversampling;     // the instance setting as shown ("1x" .. "8x"); empty keeps it
    double tailLimit = 5.0;       // seconds after the last note the sound may take to die away
    std::string category;         // the preset's folder (see categoryOf), which sets its register
};

// The note a folder's presets are played around, held alone besides C2 and A4: a bass's E1, a
// pad's C4, a key's D4.
[[nodiscard]] int16_t registerKey(const std::string& category);
// A bass: in the bass folder, tagged Bass or named for one (Bass, Sub, Low End or Reese).
[[nodiscard]] bool isBass(const std::string& category, const std::string& name,
                          const std::vector<std::string>& tags);

// What one preset does with the test phrase, rendered through the plug-in.
struct ProbeReport {
    bool loaded = false;
    std::string error;                  // why it did not load or render
    size_t nonFinite = 0;               // NaN or infinite samples
    double loudness = -INFINITY;        // LUFS over the render
    double nearCeilingPercent = 0.0;    // phrase samples within 0.5 dB of the limiter's ceiling
    double truePeakDb = -INFINITY;      // dBTP over the render
    std::array<double, 3> registerDb{}; // K-weighted level of each register's stretch
    std::vector<float> print;           // level-normalised spectral print, for near-copy search
    double tailLimit = 5.0;             // the limit the render was long enough to judge
    double tailSeconds = NAN;           // from the last note-off until below the silence level
    // The same at twice the rate; NaN unless tailSeconds came within kTailMarginSeconds of the
    // limit.
    double doubleRateTailSeconds = NAN;
    // The loud chord (see loudChord): from its note-off until below the silence level, at the
    // probe's rate or, where that comes within kTailMarginSeconds of the limit, at twice it,
    // whichever rings longer.
    double loudTailSeconds = NAN;
    double offsetDb = -INFINITY; // constant offset in the last second, dBFS; NaN: not silent
    // From the last note-off until the plug-in sleeps for good; NaN when it did not within
    // kRestAllowanceSeconds of the tail limit.
    double restSeconds = 0.0;
    double fixedLineHz = NAN;        // a strong high line that stays put under C2 and A4
    double rateLineHz = NAN;         // a high line that moves with the sample rate
    double rateLineDb = NAN;         // its level under the strongest partial beside it
    const char* rateLinePart = "";   // the part of a phrase it was heard in
    TickTrain ticks;                 // the most regular train of broadband ticks
    std::vector<Layer> layers;       // the harmonic layers of the held A4, strongest first
    Standout strongest;              // the held A4's strongest partial
    std::vector<HeldNote> holds;     // each held key alone, C2 and A4 first
    std::vector<HeldCentre> centres; // where every held key centres, spreadKeys' too
    // The spectral centre of every held key, spreadKeys' too: how bright it sounds across them.
    std::vector<KeyCentre> brightness;
    // The same keys from E1 to C5 held again at velocity 127, as the hard phrase plays them, read
    // for what stands under each (see heldUnderKey): velocity may raise a sub or an operator's
    // root.
    std::vector<HeldCentre> hardCentres;
    double hardTruePeakDb = -INFINITY; // dBTP over the hard phrase at either rate
    double fastTruePeakDb = -INFINITY; // dBTP over the fast notes at either rate
    // The most the peaks between samples rise over the samples around them (see
    // intersampleRiseDb) in the hard and the fast phrase at the rates they were played, and
    // where: played into the output limiter, the true peak passes its ceiling by this much.
    double peakRiseDb = 0.0;
    const char* peakRisePhrase = "";
    double peakRiseRate = NAN;
    double shortNoteDb = -INFINITY; // the loudest window of the 100 ms A4
    std::string name, notes;        // the preset's own, as its file gives them
    std::vector<std::string> tags;
    bool subSounds = false;        // its sub oscillator may sound (see readParameters)
    std::string voiceMode;         // the Voice Mode as the parameter table names it ("Poly")
    double cpuPercent = NAN;       // of one core for eight held voices, when measured
    double pressureDistance = NAN; // print difference in dB that full pressure makes
    double bendDistance = NAN;     // the same for a per-note bend

    // The held note of `key`; null when it was not held.
    [[nodiscard]] const HeldNote* held(int16_t key) const;
};

// Loads `presetPath` into fresh instances of the module's plug-in through its preset loading and
// renders what the options ask for.
[[nodiscard]] ProbeReport probePreset(const zvhost::PluginModule& module,
                                      const std::string& presetPath, const ProbeOptions& options);

// The share of one core's time the preset's process() takes for eight held voices, as the probe
// measures it; NaN with `error` when it cannot be rendered.
[[nodiscard]] double eightVoiceCpuPercent(const zvhost::PluginModule& module,
                                          const std::string& presetPath,
                                          const ProbeOptions& options, std::string& error);

} // namespace zvcheck
