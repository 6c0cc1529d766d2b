#pragma once

#include "tools/standalone/AudioOutput.h"

#include <array>
#include <atomic>
#include <jack/jack.h>

namespace zvstandalone {

// Plays through a JACK client of our own ("Zorvalinth": ports out_1 and out_2 connected to the
// chosen client's playback ports, and midi_in, which listens to every MIDI output of the server
// or the one chosen, as they come and go, and takes other programs' connections). One client for
// audio and MIDI: the process keeps no other connection to the server that would have to be closed
// when it goes. The server may vanish at any moment: its shutdown notice only marks the output
// lost, and the client is closed later, once the link is shut, so that closing it (which cancels
// JACK's process thread) never finds that thread in our code. The process callback also holds off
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
    [[nodiscard]] bool lost() const noexcept override { return lost_.load(); }
    void close() noexcept override;
    [[nodiscard]] std::vector<Device> devices() override;
    [[nodiscard]] std::vector<int> sampleRates(const std::string& device) override;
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
    static int process(jack_nframes_t frames, void* self);
    static int xrun(void* self);
    static void shutdown(jack_status_t code, const char* reason, void* self);
    static void portRegistered(jack_port_id_t port, int registered, void* self);
    // The period's channel messages from midi_in, as many as fit.
    PeriodMidi readMidi(jack_nframes_t frames) noexcept;

    static constexpr std::size_t kMaxMidi = 512;
    jack_client_t* client_ = nullptr;
    jack_port_t* ports_[2] = {nullptr, nullptr};
    jack_port_t* midiIn_ = nullptr;
    std::array<PeriodMidi::Message, kMaxMidi> midi_{};
    std::vector<std::string> listening_; // the MIDI outputs we connected to midi_in
    std::shared_ptr<StreamLink> link_;
    Format format_;
    std::atomic<bool> lost_{false};
    std::atomic<bool> portsReady_{false}; // registered (after activation), for the callback
    std::atomic<bool> underflow_{false};
    std::atomic<bool> portsChanged_{false};
    std::atomic<bool> chosenMissing_{false};
};

} // namespace zvstandalone
