#pragma once

#include "tools/standalone/AudioOutput.h"

class RtAudio;

namespace zvstandalone {

// Plays through RtAudio (ALSA, PulseAudio). Closing aborts the stream instead of draining it: a
// stalled device would never drain.
class RtAudioOutput final : public AudioOutput {
public:
    explicit RtAudioOutput(int api);
    ~RtAudioOutput() override;
    RtAudioOutput(const RtAudioOutput&) = delete;
    RtAudioOutput& operator=(const RtAudioOutput&) = delete;

    bool open(const Request& request, std::shared_ptr<StreamLink> link,
              std::string& error) override;
    [[nodiscard]] const Format& format() const noexcept override { return format_; }
    void close() noexcept override;
    [[nodiscard]] std::vector<Device> devices() override;

private:
    static int callback(void* out, void* in, unsigned frames, double time, unsigned status,
                        void* self);

    int api_;
    std::unique_ptr<RtAudio> audio_;
    std::shared_ptr<StreamLink> link_;
    Format format_;
};

} // namespace zvstandalone
