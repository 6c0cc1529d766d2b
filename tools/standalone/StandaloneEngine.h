#pragma once

#include "platform/clap/ext.h"
#include "tools/standalone/AudioOutput.h"
#include "tools/standalone/BackgroundWork.h"
#include "tools/standalone/HeldMidi.h"
#include "tools/standalone/MidiQueue.h"
#include "tools/standalone/StandaloneSettings.h"
#include "tools/standalone/StreamLink.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class RtMidiIn;

namespace zvhost {
class HeadlessHost;
}

namespace zvstandalone {

// Plays a CLAP plug-in through an audio device and feeds it the notes of MIDI inputs (JACK's
// through the stream's own client, ALSA's through RtMidi): the audio side of the standalone
// program. Every member runs on the main thread except the renderer, which the device's audio
// thread reaches through a StreamLink.
//
// Design:
// - The main thread never waits on a device. Streams are opened and closed in the background
//   (BackgroundWork), one job after another, and so are the looks at the devices there are: the
//   lists the settings page shows are the last look's. idle() advances the steps a turn at a time:
//   opening, running, stopping (the audio thread ends processing at its next period, or, when
//   no period comes, the main thread shuts it out and ends processing in its stead), closed.
// - The plug-in is activated once a stream is open and deactivated only after processing ended.
// - A device that fails to open or goes away leaves the program running without sound, with a
//   status message saying why; the device is tried again every kRetryInterval until it plays.
//   Without a driver (none remembered, or the one found gone before it ever played), the drivers
//   are searched again as often, so a JACK server started later is found.
// - MIDI follows its sources: every input, or the one chosen, as inputs come and go (JACK tells
//   of them; RtMidi's are looked for every kRetryInterval). A chosen input that is missing stays
//   in the list of inputs, chosen and marked missing, and is named on the status line unless the
//   audio device has something to say there.
// - A source that goes takes its notes with it: each source's messages reach the renderer with
//   its number, and the mark that it went after the last of them, and the renderer releases what
//   it held (HeldMidi).
class StandaloneEngine final : private AudioRenderer {
public:
    using Driver = AudioDriver;
    struct Device {
        std::string name; // also its id
        unsigned channels = 0;
        bool inUse = false;
        bool missing = false; // a remembered MIDI input that is not there
    };
    struct State {
        bool opening = false;
        bool running = false;
        std::string driver;
        int sampleRate = 0;
        int bufferSize = 0;
        int firstChannel = 0;
        std::string message;     // the audio device's problem, fitted to the status line
        std::string midiMessage; // MIDI's, whole
        // Why the choices were not remembered, fitted to the status line.
        std::string settingsMessage;
        // What the settings page's status line says: the audio device's problem, else the
        // settings file's, else MIDI's.
        [[nodiscard]] std::string status() const;
    };

    // How often a missing device is tried again.
    static constexpr std::chrono::milliseconds kRetryInterval{2000};

    StandaloneEngine(zvhost::HeadlessHost& host, const clap_plugin_t* plugin,
                     std::filesystem::path settingsFile);
    ~StandaloneEngine();
    StandaloneEngine(const StandaloneEngine&) = delete;
    StandaloneEngine& operator=(const StandaloneEngine&) = delete;

    // Opens the remembered devices (or the first usable ones), giving the audio device a few
    // seconds to open.
    void start();
    // The main loop's turn: applies a requested change, answers the plug-in's restart request,
    // notices a device that stopped, tries a missing one again. Never waits on a device.
    void idle();
    // Runs turns until no device is being opened or closed, for at most `limit`; false when
    // something was still under way.
    bool settle(std::chrono::milliseconds limit);
    void stop();
    // On the way out of the process (exit() from a library, say): no period enters the plug-in
    // from now on, so static destructors may run; nothing is closed. Main thread.
    void shutOutAudio() noexcept;

    // The lists as the last look found them; one that is older than kRetryInterval asks for
    // another, which the next lists show.
    [[nodiscard]] std::vector<Driver> drivers() const;
    [[nodiscard]] std::vector<Device> outputDevices();
    [[nodiscard]] std::vector<Device> midiInputs();
    [[nodiscard]] std::vector<int> sampleRates(const std::string& device);
    [[nodiscard]] std::vector<int> bufferSizes() const;
    [[nodiscard]] State state() const;
    // The output device playing now (empty without sound).
    [[nodiscard]] const std::string& playing() const noexcept { return playing_; }
    // Queues a change of audio device for the next idle turns; false for an unknown driver. The
    // settings page sends every row as it shows it, the one the user picked changed: the choices
    // remembered are those that differ from what it showed.
    bool requestAudio(const StandaloneSettings& wanted);
    // Listens to one MIDI input, or to all of them (nullopt).
    void selectMidi(const std::optional<std::string>& input);

    // Output underflows the devices reported since the start.
    [[nodiscard]] std::uint64_t xruns() const noexcept;
    // How many times an audio device was opened and played.
    [[nodiscard]] std::uint64_t opens() const noexcept { return opens_; }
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
    enum class Phase { Idle, Searching, Opening, Running, Stopping };
    // What a look at the driver found.
    struct DevicesSeen {
        std::vector<AudioOutput::Device> outputs;
        std::vector<std::string> midiInputs; // a driver's that carries MIDI
    };
    // One stream being opened, shared with the thread that opens it; it looks at the devices
    // once the stream is open.
    struct Opening {
        std::unique_ptr<AudioOutput> output;
        std::shared_ptr<StreamLink> link;
        AudioOutput::Request request;
        bool ok = false;
        std::string error;
        DevicesSeen seen;
        std::atomic<bool> done{false};
    };

    // AudioRenderer: audio thread.
    bool startRendering() noexcept override;
    void render(float* left, float* right, unsigned frames,
                const PeriodMidi& midi) noexcept override;
    void stopRendering() noexcept override;

    void applyPending();
    // The choices as the settings page shows them: what plays, or while a device opens, what was
    // chosen last.
    [[nodiscard]] StandaloneSettings shownChoices() const;
    // Looks for the first driver with an output device, in the background.
    struct Search;
    void beginSearching();
    void finishSearching();
    void beginOpening();
    void finishOpening();
    void beginStopping(bool reopen);
    void continueStopping(bool force);
    [[nodiscard]] bool stalled(std::chrono::steady_clock::time_point now);
    void retire(std::unique_ptr<AudioOutput> output);
    // Looks at the devices in the background: through the running stream's connection, else
    // (nothing open or closing) through a connection of the look's own. JACK's MIDI listens
    // again first when asked to.
    struct DeviceLook;
    void lookAtDevices();
    void takeLook();
    // A list asked for that is older than kRetryInterval: the next turn looks again.
    void lookAgainIfStale();
    [[nodiscard]] std::vector<Device> jackMidiInputs();
    // RtMidi's ports are looked for, opened and closed in the background too.
    struct MidiPort;
    struct MidiPoll;
    void pollMidi();
    void takeMidi();
    [[nodiscard]] std::vector<std::string> listenedInputs() const;
    // Stops listening to the inputs of these names.
    void closeMidiInputs(const std::vector<std::string>& names);
    void closeMidiPorts(std::vector<MidiPort> ports);
    void closeMidi();
    [[nodiscard]] std::string midiMissingText(bool missing) const;
    // Remembers the choices the user changed from `shown`; what became of them is said.
    void save(const StandaloneSettings& shown);
    // Says on the status line (and, unless written, on stderr) what became of a choice: written,
    // waiting for another program's lock, kept from another run's later one, or not saved.
    void tellSaved(const std::error_code& result);
    [[nodiscard]] bool midiThroughOutput() const;
    // Audio thread: the renderer's events.
    void addEvent(std::uint32_t frame, const std::uint8_t* bytes) noexcept;
    void play(HeldMidi& held, std::size_t source, std::uint32_t frame,
              const std::uint8_t* bytes) noexcept;
    void release(HeldMidi& held, std::uint32_t frame) noexcept;

    zvhost::HeadlessHost& host_;
    const clap_plugin_t* plugin_;
    StandaloneSettingsFile settingsFile_;
    ovos::SharedChangeListener saved_; // choices that waited for the file's lock
    StandaloneSettings settings_;
    std::optional<StandaloneSettings> pending_;
    StandaloneSettings pendingShown_; // what the page showed when the pending change was made

    Phase phase_ = Phase::Idle;
    std::shared_ptr<Search> search_;
    std::shared_ptr<Opening> opening_;
    std::unique_ptr<AudioOutput> output_;
    std::shared_ptr<StreamLink> link_;
    AudioOutput::Format format_;
    // What the last choice became where it is not in the file: waiting, or why not.
    std::string settingsMessage_;
    std::chrono::steady_clock::time_point nextSettingsRetry_{};
    std::string playing_;
    std::string message_;     // the audio device's
    std::string midiMessage_; // MIDI's, shown when the audio device has none
    bool active_ = false;     // the plug-in is activated
    bool reopen_ = false;     // open again as soon as the stream is closed
    bool reopenNow_ = false;  // the stream is closed: open again
    bool retry_ = false;      // the device is missing: try it again at nextRetry_
    bool midiStale_ = false;  // the driver changed: MIDI moves with it once the stream is open
    // The driver was remembered, chosen or has played: retries keep it instead of searching.
    bool driverKept_ = false;
    std::chrono::steady_clock::time_point nextRetry_;
    std::chrono::steady_clock::time_point stopAsked_;
    std::chrono::steady_clock::time_point lastPeriod_;
    std::uint64_t lastPeriods_ = 0;
    std::uint64_t opens_ = 0;
    std::uint64_t retiredUnderflows_ = 0;
    BackgroundWork work_;

    std::shared_ptr<DeviceLook> look_;
    bool lookWanted_ = false;   // a list was asked for that is older than kRetryInterval
    bool listenWanted_ = false; // JACK's MIDI sources changed, or the choice of them
    std::chrono::steady_clock::time_point nextLook_;
    DevicesSeen seen_; // the last look's

    std::shared_ptr<MidiPoll> midiPoll_;
    std::chrono::steady_clock::time_point nextMidiPoll_;
    std::unique_ptr<MidiPort> ownMidi_; // midi_in, the port other programs connect to (source 0)
    std::vector<MidiPort> midi_;        // the inputs listened to
    std::size_t lastSource_ = 0;        // the source number the last input opened got
    std::shared_ptr<MidiQueue> midiQueue_ = std::make_shared<MidiQueue>();
    std::vector<Device> inputsSeen_; // RtMidi's, as the last look found them

    // Audio thread (one stream at a time: the last one's link is shut before the next opens).
    std::int64_t steadyTime_ = 0;
    static constexpr std::size_t kMaxEvents = 512;
    // What RtMidi's inputs and the stream's own MIDI sources hold, each numbered on its side.
    std::unique_ptr<HeldMidi> heldFromInputs_ = std::make_unique<HeldMidi>();
    std::unique_ptr<HeldMidi> heldFromStream_ = std::make_unique<HeldMidi>();
    std::array<HeldMidi::Message, kMaxEvents> releases_{};
    std::array<clap_event_midi_t, kMaxEvents> events_{};
    std::array<std::uint32_t, kMaxEvents> eventFrames_{}; // in the period
    std::uint32_t eventCount_ = 0;
    std::uint32_t eventFirst_ = 0; // the events of the piece being processed
    std::uint32_t eventEnd_ = 0;
    std::atomic<std::uint64_t> callbacks_{0};
    std::atomic<std::uint64_t> busyNs_{0};
    std::atomic<std::uint64_t> periodNs_{0};
    std::atomic<double> maxLoad_{0.0};
    std::atomic<std::uint64_t> late_{0};
};

} // namespace zvstandalone
