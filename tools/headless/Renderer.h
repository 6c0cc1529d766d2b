#pragma once

#include "tools/headless/HeadlessHost.h"
#include "tools/headless/Phrase.h"

#include <string>
#include <vector>

namespace zvhost {

struct RenderSettings {
    double sampleRate = 48000.0;
    uint32_t blockSize = 256;
    double seconds = 0.0; // total length rendered
    // Silence played on after `seconds`, none of it kept, until the plug-in has slept for
    // kSleepSeconds in a row: for telling when it comes to rest.
    double restSeconds = 0.0;
};

inline constexpr double kSleepSeconds = 0.5;

struct RenderResult {
    std::vector<float> interleaved; // stereo frames
    int noteEnds = 0;               // note-end events the plug-in sent
    int processErrors = 0;          // blocks answered with CLAP_PROCESS_ERROR
    float peak = 0.0f;              // largest absolute sample
    double processCpuSeconds = 0.0; // CPU time the rendering thread spent inside process()
    // Seconds from the start to the block from which the plug-in answered CLAP_PROCESS_SLEEP to
    // the end of the render, its rest included; NaN when the last block did not.
    double sleepsFrom = 0.0;
};

// Activates the plug-in, plays `score` block by block with sample-accurate events and a playing
// 120 BPM transport, then stops and deactivates. False with `error` when activation fails.
bool renderScore(const clap_plugin_t* plugin, HeadlessHost& host, const RenderSettings& settings,
                 const std::vector<ScoreEvent>& score, RenderResult& result, std::string& error);

} // namespace zvhost
