#pragma once

#include "tools/standalone/AudioOutput.h"

#include <atomic>
#include <jack/jack.h>

namespace zvstandalone {

// Plays through a JACK client of our own ("Zorvalinth", ports out_1 and out_2 connected to the
// chosen client's playback ports). The server may vanish at any moment: its shutdown notice
// only marks the output lost, and the client is closed later, once the link is shut, so that
// closing it (which cancels JACK's process thread) never finds that thread in our code. The
// process callback also holds off cancellation while it runs, so that none unwinds through the
// plug-in.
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

private:
    static int process(jack_nframes_t frames, void* self);
    static int xrun(void* self);
    static void shutdown(jack_status_t code, const char* reason, void* self);
    bool connect(std::string& error);

    jack_client_t* client_ = nullptr;
    jack_port_t* ports_[2] = {nullptr, nullptr};
    std::shared_ptr<StreamLink> link_;
    Format format_;
    std::atomic<bool> lost_{false};
    std::atomic<bool> underflow_{false};
};

} // namespace zvstandalone
