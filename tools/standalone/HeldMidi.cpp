#include "tools/standalone/HeldMidi.h"

namespace zvstandalone {
namespace {

constexpr std::uint8_t kPedal = 64;
constexpr std::uint8_t kAllSoundOff = 120;
constexpr std::uint8_t kAllNotesOff = 123;

} // namespace

void HeldMidi::clear() noexcept {
    holding_ = {};
    left_ = {};
    leaving_.reset();
}

void HeldMidi::played(std::size_t source, const std::uint8_t* bytes) noexcept {
    if (source >= kSources) return;
    const std::uint8_t status = bytes[0];
    const std::uint8_t d1 = bytes[1] & 0x7F;
    const std::uint8_t d2 = bytes[2] & 0x7F;
    Channel& ch = holding_[source][status & 0x0F];
    switch (status & 0xF0) {
    case 0x90:
        ch.keys[d1] = d2 > 0;
        break;
    case 0x80:
        ch.keys[d1] = false;
        break;
    case 0xA0:
        ch.pressed[d1] = d2 > 0;
        break;
    case 0xB0:
        if (d1 == kPedal) ch.pedal = d2 > 0;
        // The plug-in ends every note of every channel on these.
        if (d1 == kAllSoundOff || d1 == kAllNotesOff)
            for (Channel& each : holding_[source])
                each.keys.reset();
        break;
    case 0xD0:
        ch.pressure = d1 > 0;
        break;
    case 0xE0:
        ch.bent = d1 != 0 || d2 != 0x40;
        break;
    default:
        break;
    }
}

void HeldMidi::sourceGone(std::size_t source) noexcept {
    if (source >= kSources) return;
    for (std::size_t c = 0; c < 16; ++c) {
        Channel& from = holding_[source][c];
        Channel& to = left_[source][c];
        to.keys |= from.keys;
        to.pressed |= from.pressed;
        to.pedal = to.pedal || from.pedal;
        to.bent = to.bent || from.bent;
        to.pressure = to.pressure || from.pressure;
        from = {};
    }
    leaving_[source] = true;
}

std::uint32_t HeldMidi::release(Message* out, std::uint32_t room) noexcept {
    std::uint32_t count = 0;
    for (std::size_t s = 0; s < kSources && count < room; ++s) {
        if (!leaving_[s]) continue;
        for (std::uint8_t c = 0; c < 16 && count < room; ++c)
            releaseChannel(left_[s][c], c, out, room, count);
        if (count < room) leaving_[s] = false;
    }
    return count;
}

void HeldMidi::releaseChannel(Channel& from, std::uint8_t ch, Message* out, std::uint32_t room,
                              std::uint32_t& count) noexcept {
    // The keys first, then what shapes their sound while they ring out.
    for (std::uint8_t key = 0; key < 128 && count < room; ++key) {
        if (!from.keys[key]) continue;
        from.keys[key] = false;
        out[count++] = {std::uint8_t(0x80 | ch), key, 0};
    }
    for (std::uint8_t key = 0; key < 128 && count < room; ++key) {
        if (!from.pressed[key]) continue;
        from.pressed[key] = false;
        out[count++] = {std::uint8_t(0xA0 | ch), key, 0};
    }
    if (from.pedal && count < room) {
        from.pedal = false;
        out[count++] = {std::uint8_t(0xB0 | ch), kPedal, 0};
    }
    if (from.bent && count < room) {
        from.bent = false;
        out[count++] = {std::uint8_t(0xE0 | ch), 0x00, 0x40};
    }
    if (from.pressure && count < room) {
        from.pressure = false;
        out[count++] = {std::uint8_t(0xD0 | ch), 0, 0};
    }
}

} // namespace zvstandalone
