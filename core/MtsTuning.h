#pragma once

#include "core/Tuning.h"
#include "platform/mts/MtsClient.h"

#include <cstdint>
#include <string>

namespace zorvalinth {

// The plug-in's link to an MTS-ESP tuning master: the engine controller uses it as the tuning in
// force while the MTS-ESP setting is on and the source is active. MIDI Tuning Standard messages
// from the host also retune through it when no master is connected.
//
// Threads: construction and destruction (register and unregister with the master), hasMaster
// and scaleName on the main thread; the note queries, isActive and parseSysex on the audio
// thread.
class MtsTuning final : public dsp::ExternalTuning {
public:
    MtsTuning() = default;
    MtsTuning(const MtsTuning&) = delete;
    MtsTuning& operator=(const MtsTuning&) = delete;

    // Semitones relative to A4; the key's equal-tempered pitch plus the master's retuning.
    [[nodiscard]] double semitones(int key, int channel) const noexcept override;
    [[nodiscard]] bool isPlayable(int key, int channel) const noexcept override;
    // A master is connected, or a tuning arrived as system exclusive.
    [[nodiscard]] bool isActive() const noexcept override;

    [[nodiscard]] bool hasMaster() const noexcept { return client_.hasMaster(); }
    // Empty while no master is connected.
    [[nodiscard]] std::string scaleName() const;
    // Hands one system-exclusive message to the client; null or empty messages change nothing.
    void parseSysex(const std::uint8_t* data, std::uint32_t size) noexcept;
    // Whether the client holds a tuning received as system exclusive.
    [[nodiscard]] bool received() const noexcept { return received_; }

private:
    mts::Client client_;
    bool received_ = false; // written by the audio thread only
};

} // namespace zorvalinth
