#pragma once

#include <cstdint>

namespace zorvalinth {

// Records of the factory "clap.plugin-factory-info-as-aax/1", read only by the AAX adapter.
// Field order is the adapter's ABI.
struct AaxStemConfig {
    const char* name;
    uint32_t inputStemFormat; // layout in the high half, channel count in the low half
    uint32_t outputStemFormat;
    uint32_t nativePluginTypeId; // four-character code
};

struct AaxPluginInfo {
    uint32_t category;
    uint32_t manufacturerId; // four-character codes, first character in the top byte
    uint32_t productId;
    uint32_t fourthWord;
    const char* midiInputNodeName;
    const char* midiOutputNodeName;
    uint32_t midiInputChannelMask;
    uint32_t midiOutputChannelMask;
    uint32_t (*configurationCount)();
    const AaxStemConfig* (*getAaxStemConfig)(uint32_t index);
};

struct AaxInfoFactory {
    const char* packageName;
    const char* manufacturerName;
    uint32_t packageVersion;
    const AaxPluginInfo* (*getAaxInfo)(const AaxInfoFactory* factory, uint32_t index);
};

// Four-character code with the first character in the most significant byte.
constexpr uint32_t fourCharCode(const char (&c)[5]) noexcept {
    return uint32_t(uint8_t(c[0])) << 24 | uint32_t(uint8_t(c[1])) << 16 |
           uint32_t(uint8_t(c[2])) << 8 | uint32_t(uint8_t(c[3]));
}

} // namespace zorvalinth
