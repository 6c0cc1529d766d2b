#include "platform/mts/MidiTuningMessages.h"

namespace mts {
namespace {

constexpr std::uint8_t kNonRealTime = 0x7E;
constexpr std::uint8_t kRealTime = 0x7F;
constexpr std::uint8_t kTuningStandard = 0x08;
constexpr std::size_t kNameBytes = 16;
constexpr int kDumpKeys = 128;

// Sub-ids of the tuning standard (second byte after 0x08).
enum SubId : std::uint8_t {
    kBulkDump = 0x01,
    kSingleNoteChange = 0x02,
    kBankDump = 0x04,
    kBankSingleNoteChange = 0x07,
    kOctaveOneByte = 0x08,
    kOctaveTwoBytes = 0x09,
};

bool dataBytes(const std::uint8_t* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i)
        if (data[i] > 0x7F) return false;
    return true;
}

} // namespace

bool MidiTuningMessages::apply(const std::uint8_t* data, std::size_t size) noexcept {
    if (data == nullptr) return false;
    if (size > 0 && data[0] == 0xF0) {
        ++data;
        --size;
    }
    // Universal header: realtime flag, device id, 0x08, sub-id.
    if (size < 4 || (data[0] != kNonRealTime && data[0] != kRealTime) || data[2] != kTuningStandard)
        return false;
    const std::uint8_t subId = data[3];
    const std::uint8_t* body = data + 4;
    std::size_t bodySize = size - 4;
    // Drop the end marker so that lengths below count payload only.
    if (bodySize > 0 && body[bodySize - 1] == 0xF7) --bodySize;

    switch (subId) {
    case kBulkDump:
    case kBankDump: {
        // [bank] program, name, 128 x 3 frequency bytes, checksum.
        const std::size_t header = (subId == kBankDump ? 2 : 1) + kNameBytes;
        if (data[0] != kNonRealTime || bodySize < header + 3 * kDumpKeys + 1) return false;
        return applyKeyData(body + header, kDumpKeys, false);
    }
    case kSingleNoteChange:
    case kBankSingleNoteChange: {
        // [bank] program, count, count x (key, 3 frequency bytes).
        const std::size_t header = subId == kBankSingleNoteChange ? 3 : 2;
        if (bodySize < header) return false;
        const int count = body[header - 1];
        if (bodySize < header + 4 * static_cast<std::size_t>(count)) return false;
        return applyKeyData(body + header, count, true);
    }
    case kOctaveOneByte:
    case kOctaveTwoBytes:
        return applyOctave(body, bodySize, subId == kOctaveTwoBytes);
    default:
        return false;
    }
}

// Frequency bytes xx yy zz: the equal-tempered key xx plus (yy zz) in units of 1/16384 semitone;
// 7F 7F 7F leaves a key unchanged. Every key of a message goes to all channels.
bool MidiTuningMessages::applyKeyData(const std::uint8_t* keyData, int keyCount,
                                      bool withKeyNumbers) noexcept {
    const std::size_t stride = withKeyNumbers ? 4 : 3;
    if (!dataBytes(keyData, stride * static_cast<std::size_t>(keyCount))) return false;
    for (int i = 0; i < keyCount; ++i) {
        const std::uint8_t* entry = keyData + stride * static_cast<std::size_t>(i);
        const int key = withKeyNumbers ? entry[0] : i;
        const std::uint8_t* freq = withKeyNumbers ? entry + 1 : entry;
        if (freq[0] == 0x7F && freq[1] == 0x7F && freq[2] == 0x7F) continue;
        const double pitch = freq[0] + ((freq[1] << 7) | freq[2]) / 16384.0;
        setKey(key, pitch - key);
    }
    return true;
}

// Channel mask ff gg hh (ff bits 0-1: channels 15-16, gg: 8-14, hh: 1-7), then twelve pitch-class
// offsets: one byte of cents around 0x40, or two bytes spanning -100..+100 cents around 0x2000.
bool MidiTuningMessages::applyOctave(const std::uint8_t* data, std::size_t size,
                                     bool twoBytes) noexcept {
    const std::size_t width = twoBytes ? 2 : 1;
    if (size < 3 + 12 * width || !dataBytes(data, 3 + 12 * width)) return false;
    const std::uint32_t mask = (std::uint32_t(data[0] & 0x03) << 14) |
                               (std::uint32_t(data[1]) << 7) | std::uint32_t(data[2]);
    std::array<double, 12> offsets{};
    for (std::size_t pc = 0; pc < 12; ++pc) {
        const std::uint8_t* v = data + 3 + pc * width;
        offsets[pc] = twoBytes ? (((v[0] << 7) | v[1]) - 8192) / 8192.0 : (v[0] - 64) / 100.0;
    }
    for (int channel = 0; channel < kChannelCount; ++channel) {
        if ((mask >> channel & 1u) == 0) continue;
        for (int key = 0; key < kKeyCount; ++key)
            semitones_[channel][key] = offsets[key % 12];
    }
    return true;
}

void MidiTuningMessages::setKey(int key, double semitones) noexcept {
    for (auto& channel : semitones_)
        channel[key] = semitones;
}

double MidiTuningMessages::retuning(int key, int channel) const noexcept {
    if (key < 0 || key >= kKeyCount) return 0.0;
    // "Any channel" reads the first one.
    const int c = (channel >= 0 && channel < kChannelCount) ? channel : 0;
    return semitones_[c][key];
}

} // namespace mts
