#pragma once

// Bred sounds rendered through whole plug-in instances: what the breeding render tests share.

#include "core/ParameterRig.h"
#include "genetics/Genome.h"
#include "support/PluginHarness.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zvtest {

struct RenderedNote {
    double loudest = 0.0; // the loudest block RMS over both channels
    double heard = 0.0;   // the loudest RMS over 50 ms (the stretch the ear hears a level in)
    double peak = 0.0;    // the largest sample magnitude over both channels
    size_t nonFinite = 0; // samples that were NaN or infinite
};

inline constexpr uint32_t kRenderBlock = 256;

// One held note (key 57, velocity 0.8) of the Genome's sound, `blocks` blocks of 256 frames at
// 48 kHz: its level whether it is plucked or held. The instance is reactivated first, so
// nothing of the sound before sounds on.
[[nodiscard]] RenderedNote renderNote(PluginHarness& harness,
                                      const zorvalinth::genetics::Genome& genome, int blocks);
// The same note of the sound already in the harness's rig, after a reactivation.
[[nodiscard]] RenderedNote renderHeldNote(PluginHarness& harness, int blocks);

// One note of a phrase: its start and length in seconds, its key.
struct PhraseNote {
    double at = 0.0;
    double length = 0.0;
    int16_t key = 0;
};

// A short phrase of single notes across the keyboard, each 0.5 s, 50 ms apart, as the level
// model's short note takes them; kPhraseSeconds holds it and its first release.
[[nodiscard]] const std::vector<PhraseNote>& shortPhrase();
inline constexpr double kPhraseSeconds = 3.0;

// The phrase (velocity 0.8) of the sound already in the harness's rig, after a reactivation,
// rendered for `seconds` at 48 kHz: its interleaved stereo frames.
[[nodiscard]] std::vector<float> renderPhrase(PluginHarness& harness,
                                              const std::vector<PhraseNote>& notes, double seconds);

// The sound already in the harness's rig, after a reactivation, playing one note (key 57,
// velocity 0.8) for `holdSeconds` and then left to ring: the seconds from the note-off to the
// start of the first stretch of `quietSeconds` with no sample at or over `silenceDb` dBFS, at
// 48 kHz; `longestSeconds` when it still sounds that long after the note-off.
[[nodiscard]] double ringOutSeconds(PluginHarness& harness, double holdSeconds, double silenceDb,
                                    double quietSeconds, double longestSeconds);

// True when the loudness rule has nothing left to raise: it lifts only the carriers it may scale
// (those that also modulate only when no pure carrier, sub or noise can carry the level), the
// sub and the noise, each up to full.
[[nodiscard]] bool loudnessRuleCannotRaise(const zorvalinth::genetics::Genome& genome);

// The sound a fresh rig holds after `shape`, captured with the given seed.
[[nodiscard]] zorvalinth::genetics::Genome
capturedSound(const std::function<void(zorvalinth::ParameterRig&)>& shape, uint64_t seed);

// What `gather` (given a preset's index) finds for every stride-th preset, on up to four threads.
template <class T>
[[nodiscard]] std::vector<T>
gatherOverPresets(const std::vector<std::filesystem::path>& presets, size_t stride,
                  const std::function<std::vector<T>(size_t)>& gather) {
    std::vector<T> all;
    std::mutex guard;
    size_t next = 0;
    const auto work = [&] {
        for (;;) {
            size_t i = 0;
            {
                const std::lock_guard<std::mutex> lock(guard);
                if (next >= presets.size()) return;
                i = next;
                next += stride;
            }
            std::vector<T> found = gather(i);
            const std::lock_guard<std::mutex> lock(guard);
            all.insert(all.end(), found.begin(), found.end());
        }
    };
    std::vector<std::thread> workers;
    for (unsigned j = 0; j < std::clamp(std::thread::hardware_concurrency(), 1u, 4u); ++j)
        workers.emplace_back(work);
    for (std::thread& w : workers)
        w.join();
    return all;
}

} // namespace zvtest
