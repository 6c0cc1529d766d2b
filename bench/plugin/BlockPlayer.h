// What the plug-in benchmarks share: a host record that offers nothing, a player that sends one
// stereo block after another through the plug-in's process call as a host does, and the list of
// the factory presets.

#pragma once

#include "platform/clap/EventBuffers.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace zvbench {

// A host with no extensions whose requests are ignored.
inline const clap_host_t kSilentHost{
    CLAP_VERSION_INIT,
    nullptr,
    "zv-bench",
    "",
    "",
    "1",
    [](const clap_host_t*, const char*) -> const void* { return nullptr; },
    [](const clap_host_t*) {},
    [](const clap_host_t*) {},
    [](const clap_host_t*) {}};

// Blocks of `frames` stereo frames through an activated, processing plug-in: the first block
// carries the starting events (notes), the rest none.
class BlockPlayer {
public:
    BlockPlayer(const clap_plugin_t* plugin, std::uint32_t frames)
        : plugin_(plugin), left_(frames), right_(frames) {
        channels_[0] = left_.data();
        channels_[1] = right_.data();
        port_ = {channels_, nullptr, 2, 0, 0};
        process_ = {0, frames, nullptr, nullptr, &port_, 0, 1, none_.list(), out_.list()};
    }

    void start(const clap_input_events_t* events) {
        process_.in_events = events;
        plugin_->process(plugin_, &process_);
        process_.in_events = none_.list();
    }
    // Blocks played before measuring, so the sound has settled.
    void settle(int blocks) {
        for (int i = 0; i < blocks; ++i)
            next();
    }
    // One block per iteration of `state`.
    void measure(benchmark::State& state) {
        for (auto _ : state) {
            next();
            benchmark::DoNotOptimize(left_.data());
        }
    }

private:
    void next() {
        out_.clear();
        process_.steady_time += process_.frames_count;
        plugin_->process(plugin_, &process_);
    }

    const clap_plugin_t* plugin_;
    std::vector<float> left_, right_;
    float* channels_[2];
    clap_audio_buffer_t port_;
    clap::helpers::InputEvents none_;
    clap::helpers::OutputEvents out_;
    clap_process_t process_;
};

// Every preset file of the factory library in path order, named by its path from the library's
// top without the extension, with its full path.
inline std::vector<std::pair<std::string, std::string>> factoryPresets() {
    namespace fs = std::filesystem;
    std::vector<fs::path> paths;
    for (const auto& entry : fs::recursive_directory_iterator(ZV_FACTORY_PRESETS))
        if (entry.path().extension() == ".ovpreset") paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    std::vector<std::pair<std::string, std::string>> presets;
    for (const fs::path& path : paths)
        presets.emplace_back(fs::relative(path, ZV_FACTORY_PRESETS).replace_extension().string(),
                             path.string());
    return presets;
}

} // namespace zvbench
