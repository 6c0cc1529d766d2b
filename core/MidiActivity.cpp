#include "core/MidiActivity.h"

namespace zorvalinth {
namespace {

uint16_t channelBit(int channel) noexcept {
    return static_cast<uint16_t>(1u << (channel >= 0 && channel < 16 ? channel : 0));
}

} // namespace

void MidiActivity::holdKey(int key, int channel) noexcept {
    if (key < 0 || key > 127) return;
    auto& mask = heldKeyChannels[key];
    mask.store(mask.load(std::memory_order_relaxed) | channelBit(channel),
               std::memory_order_relaxed);
}

void MidiActivity::releaseHeldKey(int key, int channel) noexcept {
    if (key > 127) return;
    const int first = key < 0 ? 0 : key;
    const int last = key < 0 ? 127 : key;
    const uint16_t keep = channel < 0 ? 0 : static_cast<uint16_t>(~channelBit(channel));
    for (int k = first; k <= last; ++k) {
        auto& mask = heldKeyChannels[k];
        mask.store(mask.load(std::memory_order_relaxed) & keep, std::memory_order_relaxed);
    }
}

} // namespace zorvalinth
