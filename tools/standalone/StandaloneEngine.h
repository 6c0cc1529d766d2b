#pragma once

#include "platform/clap/ext.h"
#include "tools/standalone/MidiQueue.h"
#include "tools/standalone/StandaloneSettings.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class RtAudio;
class RtMidiIn;

namespace zvhost {
class HeadlessHost;
}

namespace zvstandalone {

// Plays a CLAP plug-in through an audio device (RtAudio) and feeds it the notes of MIDI inputs
// (RtMidi): the audio side of the standalone program. Every member runs on the main thread
// except the audio callback. A device that fails to open or goes away leaves the program
// running without audio and with a message saying why.
class StandaloneEngine {
public:
    struct Driver {
        std::string id;
        std::string name;
    };
    struct Device {
        std::string name; // also its id
        unsigned channels = 0;
        bool inUse = false;
    };
    struct State {
        bool opening = false;
        bool running = false;
        std::string driver;
        int sampleRate = 0;
        int bufferSize = 0;
        int firstChannel = 0;
        std::string message;
    };

    StandaloneEngine(zvhost::HeadlessHost& host, const clap_plugin_t* plugin,
                     std::filesystem::path settingsFile);
    ~StandaloneEngine();
    StandaloneEngine(const StandaloneEngine&) = delete;
    StandaloneEngine& operator=(const StandaloneEngine&) = delete;

    // Opens the remembered devices (or the first usable ones).
    void start();
    // The main loop's turn: applies a requested change, answers the plug-in's restart request,
    // notices a device that stopped.
    void idle();
    void stop();

    [[nodiscard]] std::vector<Driver> drivers() const;
    [[nodiscard]] std::vector<Device> outputDevices() const;
    [[nodiscard]] std::vector<Device> midiInputs() const;
    [[nodiscard]] std::vector<int> sampleRates(const std::string& device) const;
    [[nodiscard]] std::vector<int> bufferSizes() const;
    [[nodiscard]] State state() const;
    // Queues a change of audio device for the next idle turn; false for an unknown driver.
    bool requestAudio(const StandaloneSettings& wanted);
    // Listens to one MIDI input, or to all of them (nullopt).
    void selectMidi(const std::optional<std::string>& input);

    // Output underflows the device reported since the start.
    [[nodiscard]] std::uint64_t xruns() const noexcept { return xruns_.load(); }
    // Time the audio callback took, as a share of the time its block lasts (1 = all of it).
    struct Load {
        std::uint64_t callbacks = 0;
        double mean = 0.0;
        double max = 0.0;
        std::uint64_t late = 0; // callbacks that took longer than their block lasts
    };
    [[nodiscard]] Load load() const noexcept;
    [[nodiscard]] const StandaloneSettings& settings() const noexcept { return settings_; }

private:
    static int audioCallback(void* out, void* in, unsigned frames, double time, unsigned status,
                             void* self);
    void render(float* out, unsigned frames) noexcept;
    bool openAudio();
    void closeAudio();
    void openMidi();
    void closeMidi();
    void save() const;
    [[nodiscard]] int midiApi() const;

    zvhost::HeadlessHost& host_;
    const clap_plugin_t* plugin_;
    std::filesystem::path settingsFile_;
    StandaloneSettings settings_;
    std::optional<StandaloneSettings> pending_;
    std::unique_ptr<RtAudio> audio_;
    std::vector<std::unique_ptr<RtMidiIn>> midi_;
    std::vector<std::string> openMidiNames_;
    MidiQueue midiQueue_;
    bool active_ = false;
    int openRate_ = 0;
    int openFrames_ = 0;
    std::string message_;
    std::uint64_t lastCallbacks_ = 0;
    int stalledTurns_ = 0;

    // Shared with the audio thread.
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> processing_{false};
    std::atomic<std::uint64_t> callbacks_{0};
    std::atomic<std::uint64_t> xruns_{0};
    std::atomic<std::uint64_t> busyNs_{0};
    std::atomic<std::uint64_t> periodNs_{0};
    std::atomic<double> maxLoad_{0.0};
    std::atomic<std::uint64_t> late_{0};
    std::int64_t steadyTime_ = 0;
    static constexpr std::size_t kMaxEvents = 512;
    std::array<clap_event_midi_t, kMaxEvents> events_{};
    std::uint32_t eventCount_ = 0;
};

} // namespace zvstandalone
