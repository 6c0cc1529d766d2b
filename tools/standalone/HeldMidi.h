#pragma once

#include <array>
#include <bitset>
#include <cstdint>

namespace zvstandalone {

// What each MIDI source has left set in the plug-in: the keys it holds, its sustain pedal, pitch
// bend and pressures away from rest. When a source goes (a keyboard unplugged, a sequencer
// killed) its note-offs never come: release() gives the messages a musician would have sent last,
// which reach the plug-in the way any note-off does, so release tails ring as usual. Sources are
// numbered by whoever feeds them (0 .. kSources - 1; others are not tracked). Audio thread only:
// fixed storage, nothing allocates or waits.
class HeldMidi {
public:
    static constexpr std::size_t kSources = 64;
    using Message = std::array<std::uint8_t, 3>;

    // Nothing held: the plug-in was activated afresh.
    void clear() noexcept;
    // A channel message `source` gave the plug-in.
    void played(std::size_t source, const std::uint8_t* bytes) noexcept;
    // `source` went: what it holds is to be released, and what it sends from now on is new.
    void sourceGone(std::size_t source) noexcept;
    // Writes up to `room` messages that release what the sources that went held, forgetting
    // each as it is written; what did not fit comes at the next call. Returns the count.
    [[nodiscard]] std::uint32_t release(Message* out, std::uint32_t room) noexcept;
    [[nodiscard]] bool releasing() const noexcept { return leaving_.any(); }

private:
    struct Channel {
        std::bitset<128> keys;
        std::bitset<128> pressed; // poly pressure above 0
        bool pedal = false;       // controller 64 above 0
        bool bent = false;        // pitch bend off centre
        bool pressure = false;    // channel pressure above 0
    };
    using Source = std::array<Channel, 16>;
    // Writes what `from` holds on channel `ch` into out[count..room), clearing it as it goes.
    static void releaseChannel(Channel& from, std::uint8_t ch, Message* out, std::uint32_t room,
                               std::uint32_t& count) noexcept;

    std::array<Source, kSources> holding_{};
    std::array<Source, kSources> left_{}; // held by sources that went, still to release
    std::bitset<kSources> leaving_;
};

} // namespace zvstandalone
