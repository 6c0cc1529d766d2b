#pragma once

#include "tools/standalone/AudioOutput.h"
#include "tools/standalone/HeldMidi.h"

#include <array>
#include <atomic>
#include <jack/jack.h>

namespace zvstandalone {

// Plays through a JACK client of our own ("Zorvalinth": ports out_1 and out_2 connected to the
// chosen client's playback ports, and MIDI inputs). It listens to every MIDI output of the
// server, or to the one chosen, as they come and go, each through a port of its own (midi_in_1,
// midi_in_2, ...): JACK merges what reaches one port, and a source that goes must take only its
// own notes with it; JACK's notice that a connection went releases them at once. midi_in takes
// other programs' connections: what came through it is released when one of them goes, whoever
// it came from. A source that finds every port taken waits for one. One client for audio and
// MIDI: the process keeps no other connection to the server that would have to be closed when it
// goes. The server may vanish at any moment: its shutdown notice only marks the output lost, and
// the client is closed later, once the link is shut, so that closing it (which cancels JACK's
// process thread) never finds that thread in our code. The process callback also holds off
// cancellation while it runs, so that none unwinds through the plug-in.
class JackOutput final : public AudioOutput {
public:
    JackOutput() = default;
    ~JackOutput() override;
    JackOutput(const JackOutput&) = delete;
    JackOutput& operator=(const JackOutput&) = delete;

    bool open(const Request& request, std::shared_ptr<StreamLink> link,
              std::string& error) override;
    [[nodiscard]] const Format& format() const noexcept override { return format_; }
    [[nodiscard]] unsigned frames() const noexcept override { return frames_.load(); }
    [[nodiscard]] bool rateChanged() const noexcept override { return rateChanged_.load(); }
    [[nodiscard]] bool lost() const noexcept override { return lost_.load(); }
    void close() noexcept override;
    [[nodiscard]] std::vector<Device> devices() override;
    [[nodiscard]] bool carriesMidi() const noexcept override { return true; }
    [[nodiscard]] std::vector<std::string> midiInputs() override;
    void listenTo(const std::string& input) override;
    [[nodiscard]] bool midiInputsChanged() noexcept override {
        return portsChanged_.exchange(false);
    }
    [[nodiscard]] bool chosenMidiInputMissing() const noexcept override {
        return chosenMissing_.load();
    }

private:
    // A MIDI input port and the source it listens to. Index 0 is midi_in.
    struct Source {
        std::atomic<jack_port_t*> port{nullptr};
        std::atomic<const jack_port_t*> from{nullptr}; // the source's port, for JACK's notices
        // What came through the port is to be released: the process callback marks it after
        // the port's last messages and clears this; only then does the port take another source.
        std::atomic<bool> gone{false};
        std::atomic<bool> cut{false}; // JACK told that the connection went
        std::string name;             // listenTo's: the MIDI output we connected; empty when none
    };

    static int process(jack_nframes_t frames, void* self);
    static int xrun(void* self);
    static int bufferSizeChanged(jack_nframes_t frames, void* self);
    static int sampleRateChanged(jack_nframes_t rate, void* self);
    static void shutdown(jack_status_t code, const char* reason, void* self);
    static void portRegistered(jack_port_id_t port, int registered, void* self);
    static void portConnected(jack_port_id_t a, jack_port_id_t b, int connected, void* self);
    // The period's channel messages from the MIDI ports in time order, as many as fit.
    PeriodMidi readMidi(jack_nframes_t frames) noexcept;
    void readSource(std::size_t source, jack_port_t* port, jack_nframes_t frames,
                    std::uint32_t& count) noexcept;
    // listenTo's steps.
    void endSource(Source& source) noexcept;
    [[nodiscard]] std::vector<std::string> midiInConnections() const;
    void startListening(const std::string& output);
    void stopListening(const std::string& output);
    [[nodiscard]] Source* freeSource();

    static constexpr std::size_t kMaxMidi = 512;
    jack_client_t* client_ = nullptr;
    jack_port_t* ports_[2] = {nullptr, nullptr};
    jack_port_t* midiIn_ = nullptr;
    std::array<PeriodMidi::Message, kMaxMidi> midi_{};
    std::array<Source, HeldMidi::kSources> sources_;
    std::shared_ptr<StreamLink> link_;
    Format format_;
    std::atomic<unsigned> frames_{0};
    std::atomic<bool> rateChanged_{false};
    std::atomic<bool> lost_{false};
    std::atomic<bool> portsReady_{false}; // registered (after activation), for the callback
    std::atomic<bool> underflow_{false};
    std::atomic<bool> portsChanged_{false};
    std::atomic<bool> chosenMissing_{false};
};

} // namespace zvstandalone
