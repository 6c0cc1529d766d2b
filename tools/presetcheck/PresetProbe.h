#pragma once

#include "tools/headless/Phrase.h"
#include "tools/headless/PluginModule.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace zvcheck {

// The test phrase in three registers, each a stretch of the render in seconds: a four-note chord
// around middle C, a low note and a high note, each left to ring until the next begins.
struct Register {
    const char* name;
    double from, to;
};
inline constexpr std::array<Register, 3> kRegisters{
    {{"chord", 0.0, 2.5}, {"low", 2.5, 4.5}, {"high", 4.5, 6.5}}};
inline constexpr double kPhraseSeconds = 6.5;

[[nodiscard]] std::vector<zvhost::ScoreEvent> testPhrase();

struct ProbeOptions {
    double sampleRate = 48000.0;
    uint32_t blockSize = 256;
    bool measureCpu = true;
    bool probeExpression = false; // play it from an MPE controller: pressure and per-note bend
    std::string oversampling;     // the instance setting as shown ("1x" .. "8x"); empty keeps it
};

// What one preset does with the test phrase, rendered through the plug-in.
struct ProbeReport {
    bool loaded = false;
    std::string error;                  // why it did not load or render
    size_t nonFinite = 0;               // NaN or infinite samples
    double loudness = -INFINITY;        // LUFS over the phrase
    double nearCeilingPercent = 0.0;    // samples within 0.5 dB of the output limiter's ceiling
    std::array<double, 3> registerDb{}; // RMS of each register's stretch, dBFS
    std::vector<float> print;           // level-normalised spectral print, for near-copy search
    double cpuPercent = NAN;            // of one core for eight held voices, when measured
    double pressureDistance = NAN;      // print difference in dB that full pressure makes
    double bendDistance = NAN;          // the same for a per-note bend
};

// Loads `presetPath` into fresh instances of the module's plug-in through its preset loading and
// renders what the options ask for.
[[nodiscard]] ProbeReport probePreset(const zvhost::PluginModule& module,
                                      const std::string& presetPath, const ProbeOptions& options);

} // namespace zvcheck
