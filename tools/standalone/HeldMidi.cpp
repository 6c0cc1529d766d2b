#include "tools/standalone/HeldMidi.h"

#include "core/MidiValues.h"

namespace zvstandalone {
namespace {

using zorvalinth::midicc::kAllNotesOff;
using zorvalinth::midicc::kAllSoundOff;
constexpr std::uint64_t kValueBits = 0x3FFF;
constexpr int kOrderShift = 16;

} // namespace

void HeldMidi::clear() noexcept {
    holding_ = {};
    left_ = {};
    leaving_.reset();
    rowsInUse_ = {};
    for (auto& channel : setter_)
        channel.fill(kNobody);
    order_ = 0;
    restore_ = {};
    resend_.reset();
}

void HeldMidi::played(std::size_t source, const std::uint8_t* bytes) noexcept {
    if (source >= kSources) return;
    const std::uint8_t status = bytes[0];
    const std::uint8_t d1 = bytes[1] & 0x7F;
    const std::uint8_t d2 = bytes[2] & 0x7F;
    const std::uint8_t ch = status & 0x0F;
    std::bitset<128>& keys = holding_[source][ch];
    switch (status & 0xF0) {
    case 0x90:
        keys[d1] = d2 > 0;
        break;
    case 0x80:
        keys[d1] = false;
        break;
    case 0xA0:
        set(source, ch, kKeyPressure + d1, d2);
        break;
    case 0xB0:
        // Channel mode messages are commands, not values.
        if (d1 < kAllSoundOff) set(source, ch, d1, d2);
        // The plug-in ends every note of every channel on these.
        if (d1 == kAllSoundOff || d1 == kAllNotesOff)
            for (auto& each : holding_[source])
                each.reset();
        break;
    case 0xD0:
        set(source, ch, kPressure, d1);
        break;
    case 0xE0:
        set(source, ch, kBend, std::uint16_t(d1 | d2 << 7));
        break;
    default:
        break;
    }
}

void HeldMidi::sourceGone(std::size_t source) noexcept {
    if (source >= kSources) return;
    for (std::size_t c = 0; c < 16; ++c)
        left_[source][c] |= holding_[source][c];
    holding_[source] = {};
    leaving_[source] = true;
    forgetValues(source);
}

bool HeldMidi::releasing() const noexcept {
    return leaving_.any() || resend_.any();
}

std::uint32_t HeldMidi::release(Message* out, std::uint32_t room) noexcept {
    std::uint32_t count = 0;
    // The keys first, then what shapes their sound while they ring out.
    releaseKeys(out, room, count);
    releaseValues(out, room, count);
    return count;
}

template <class F> void HeldMidi::forEachPlace(std::size_t kind, F&& f) noexcept {
    for (std::uint8_t c = 0; c < 16; ++c) {
        f(c, kind);
        if (kind == kPressure)
            for (std::size_t key = 0; key < 128; ++key)
                f(c, kKeyPressure + key);
    }
}

std::uint16_t HeldMidi::valueOf(std::size_t slot, Setting setting) noexcept {
    if (setting != 0) return std::uint16_t(setting & kValueBits);
    // At rest: where the plug-in's engine rests.
    if (slot == kBend) return std::uint16_t(zorvalinth::pitchBendWord(zorvalinth::kBendRest));
    const double rest =
        slot < kPressure ? zorvalinth::controllerRest(int(slot)) : zorvalinth::kControllerRest;
    return std::uint16_t(zorvalinth::dataByteOf(rest));
}

HeldMidi::Message HeldMidi::message(std::uint8_t channel, std::size_t slot,
                                    Setting setting) noexcept {
    const std::uint16_t value = valueOf(slot, setting);
    const auto low = std::uint8_t(value & 0x7F);
    if (slot < kPressure) return {std::uint8_t(0xB0 | channel), std::uint8_t(slot), low};
    if (slot == kPressure) return {std::uint8_t(0xD0 | channel), low, 0};
    if (slot == kBend) return {std::uint8_t(0xE0 | channel), low, std::uint8_t(value >> 7)};
    return {std::uint8_t(0xA0 | channel), std::uint8_t(slot - kKeyPressure), low};
}

void HeldMidi::set(std::size_t source, std::uint8_t channel, std::size_t slot,
                   std::uint16_t value) noexcept {
    Row& row = settings_[source][channel];
    if (!rowsInUse_[source][channel]) {
        row.fill(0);
        rowsInUse_[source][channel] = true;
    }
    row[slot] = ++order_ << kOrderShift | value;
    setter_[channel][slot] = std::uint8_t(source);
}

HeldMidi::Setting HeldMidi::setting(std::size_t source, std::uint8_t channel,
                                    std::size_t slot) const noexcept {
    return rowsInUse_[source][channel] ? settings_[source][channel][slot] : 0;
}

HeldMidi::Setting HeldMidi::current(std::uint8_t channel, std::size_t slot) const noexcept {
    const std::uint8_t source = setter_[channel][slot];
    return source == kNobody ? 0 : setting(source, channel, slot);
}

std::uint8_t HeldMidi::lastSetter(std::uint8_t channel, std::size_t slot) const noexcept {
    std::uint8_t last = kNobody;
    Setting latest = 0;
    for (std::size_t s = 0; s < kSources; ++s) {
        const Setting each = setting(s, channel, slot);
        if (each <= latest) continue;
        latest = each;
        last = std::uint8_t(s);
    }
    return last;
}

HeldMidi::Place HeldMidi::latest(std::size_t kind) const noexcept {
    Place last;
    forEachPlace(kind, [&](std::uint8_t c, std::size_t slot) {
        const Setting now = current(c, slot);
        if (now > last.setting) last = {c, std::uint16_t(slot), now};
    });
    return last;
}

void HeldMidi::forgetValues(std::size_t source) noexcept {
    const std::bitset<16> rows = rowsInUse_[source];
    std::bitset<kKinds> kinds; // those it set a value of last
    for (std::uint8_t c = 0; c < 16; ++c)
        for (std::size_t slot = 0; rows[c] && slot < kSlots; ++slot)
            if (setter_[c][slot] == source) kinds[kindOf(slot)] = true;
    for (std::size_t kind = 0; kind < kKinds; ++kind) {
        if (!kinds[kind]) continue;
        const Place before = latest(kind);
        const bool itsLatest = setter_[before.channel][before.slot] == source;
        // Each value it set last returns to the one set before, or to rest.
        forEachPlace(kind, [&](std::uint8_t c, std::size_t slot) {
            if (setter_[c][slot] != source) return;
            const Message was = message(c, slot, settings_[source][c][slot]);
            settings_[source][c][slot] = 0;
            setter_[c][slot] = lastSetter(c, slot);
            if (message(c, slot, current(c, slot)) == was) return;
            restore_[c][slot] = true;
            resend_[kind] = true;
        });
        // A plug-in that merges channels holds the value set last on any channel.
        const Place after = latest(kind);
        if (itsLatest && valueOf(kind, after.setting) != valueOf(kind, before.setting))
            resend_[kind] = true;
    }
    rowsInUse_[source].reset();
}

void HeldMidi::releaseKeys(Message* out, std::uint32_t room, std::uint32_t& count) noexcept {
    for (std::size_t s = 0; s < kSources && count < room; ++s) {
        if (!leaving_[s]) continue;
        for (std::uint8_t c = 0; c < 16 && count < room; ++c) {
            std::bitset<128>& keys = left_[s][c];
            for (std::uint8_t key = 0; key < 128 && count < room; ++key) {
                if (!keys[key]) continue;
                keys[key] = false;
                out[count++] = {std::uint8_t(0x80 | c), key, 0};
            }
        }
        if (count < room) leaving_[s] = false;
    }
}

void HeldMidi::releaseValues(Message* out, std::uint32_t room, std::uint32_t& count) noexcept {
    for (std::size_t kind = 0; kind < kKinds && count < room; ++kind) {
        if (!resend_[kind]) continue;
        // The kind's latest goes last, where a plug-in that merges channels keeps it.
        const Place last = latest(kind);
        const auto isLast = [&](std::uint8_t c, std::size_t slot) {
            return last.setting != 0 && c == last.channel && slot == last.slot;
        };
        forEachPlace(kind, [&](std::uint8_t c, std::size_t slot) {
            if (count >= room || !restore_[c][slot] || isLast(c, slot)) return;
            restore_[c][slot] = false;
            out[count++] = message(c, slot, current(c, slot));
        });
        if (count >= room) return;
        if (last.setting != 0) {
            restore_[last.channel][last.slot] = false;
            out[count++] = message(last.channel, last.slot, last.setting);
        }
        resend_[kind] = false;
    }
}

} // namespace zvstandalone
