#pragma once

#include <array>
#include <bitset>
#include <cstdint>

namespace zvstandalone {

// What each MIDI source has left set in the plug-in: the keys it holds, and the values it set
// (controllers, pedal, pitch bend, pressures), each with the order it came in. When a source goes
// (a keyboard unplugged, a sequencer killed) its note-offs never come: release() gives the
// messages a musician would have sent last, which reach the plug-in the way any note-off does, so
// release tails ring as usual. Of the values only those the gone source set last move: each
// returns to what a source still there set last, or to rest. Sources are numbered by whoever
// feeds them (0 .. kSources - 1; others are not tracked). Audio thread only: fixed storage (large:
// keep it off the stack), nothing allocates or waits.
class HeldMidi {
public:
    static constexpr std::size_t kSources = 64;
    using Message = std::array<std::uint8_t, 3>;

    HeldMidi() noexcept { clear(); }

    // Nothing held: the plug-in was activated afresh.
    void clear() noexcept;
    // A channel message `source` gave the plug-in.
    void played(std::size_t source, const std::uint8_t* bytes) noexcept;
    // `source` went: what it holds is to be released, and what it sends from now on is new.
    void sourceGone(std::size_t source) noexcept;
    // Writes up to `room` messages that release what the sources that went held, forgetting
    // each as it is written; what did not fit comes at the next call. Returns the count.
    [[nodiscard]] std::uint32_t release(Message* out, std::uint32_t room) noexcept;
    [[nodiscard]] bool releasing() const noexcept;

private:
    // A value of a channel: controllers 0..119 by number, then channel pressure, pitch bend
    // and the pressure of each key.
    static constexpr std::size_t kPressure = 128;
    static constexpr std::size_t kBend = 129;
    static constexpr std::size_t kKeyPressure = 130;
    static constexpr std::size_t kSlots = kKeyPressure + 128;
    // A plug-in that does not tell channels apart hears one value per kind: a controller's,
    // the bend's, the pressure's (from channel and key pressure alike). Kinds are numbered as
    // their first slot.
    static constexpr std::size_t kKinds = kBend + 1;
    static constexpr std::uint8_t kNobody = 0xFF;
    static_assert(kSources < kNobody);

    // A value a source set: its order among all values set (from 1) above its 14 bits; 0 for
    // none.
    using Setting = std::uint64_t;
    using Row = std::array<Setting, kSlots>;
    struct Place {
        std::uint8_t channel = 0;
        std::uint16_t slot = 0;
        Setting setting = 0; // the value there now; 0 when it rests
    };

    [[nodiscard]] static std::size_t kindOf(std::size_t slot) noexcept {
        return slot >= kKeyPressure ? kPressure : slot;
    }
    template <class F> static void forEachPlace(std::size_t kind, F&& f) noexcept;
    [[nodiscard]] static std::uint16_t valueOf(std::size_t slot, Setting setting) noexcept;
    [[nodiscard]] static Message message(std::uint8_t channel, std::size_t slot,
                                         Setting setting) noexcept;

    void set(std::size_t source, std::uint8_t channel, std::size_t slot,
             std::uint16_t value) noexcept;
    [[nodiscard]] Setting setting(std::size_t source, std::uint8_t channel,
                                  std::size_t slot) const noexcept;
    // What the channel's value is now: that of the source that set it last.
    [[nodiscard]] Setting current(std::uint8_t channel, std::size_t slot) const noexcept;
    // The source still there that set the value last; kNobody when none did.
    [[nodiscard]] std::uint8_t lastSetter(std::uint8_t channel, std::size_t slot) const noexcept;
    // Of a kind, the place set last over every channel; setting 0 when all rest.
    [[nodiscard]] Place latest(std::size_t kind) const noexcept;
    void forgetValues(std::size_t source) noexcept;
    void releaseKeys(Message* out, std::uint32_t room, std::uint32_t& count) noexcept;
    void releaseValues(Message* out, std::uint32_t room, std::uint32_t& count) noexcept;

    using Keys = std::array<std::bitset<128>, 16>;
    std::array<Keys, kSources> holding_{};
    std::array<Keys, kSources> left_{}; // held by sources that went, still to release
    std::bitset<kSources> leaving_;

    // Each source's row of a channel is in use once it set a value there; rows not in use read
    // as none set, so clearing stays cheap.
    std::array<std::array<Row, 16>, kSources> settings_{};
    std::array<std::bitset<16>, kSources> rowsInUse_{};
    std::array<std::array<std::uint8_t, kSlots>, 16> setter_{}; // who set each value now
    std::uint64_t order_ = 0;
    // Values a source that went set last, to be sent again as they are now; the kinds whose
    // values moved, whose latest is sent after them.
    std::array<std::bitset<kSlots>, 16> restore_{};
    std::bitset<kKinds> resend_;
};

} // namespace zvstandalone
