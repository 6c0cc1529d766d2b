#include "core/MtsTuning.h"

namespace zorvalinth {

double MtsTuning::semitones(int key, int channel) const noexcept {
    return client_.retuningInSemitones(key, channel) + (key - 69);
}

bool MtsTuning::isPlayable(int key, int channel) const noexcept {
    return !client_.shouldFilterNote(key, channel);
}

bool MtsTuning::isActive() const noexcept {
    return received_ || client_.hasMaster();
}

std::string MtsTuning::scaleName() const {
    return client_.hasMaster() ? client_.scaleName() : std::string();
}

void MtsTuning::parseSysex(const std::uint8_t* data, std::uint32_t size) noexcept {
    if (data == nullptr || size == 0) return;
    client_.parseMidiData(data, size);
    received_ = client_.hasReceivedSysex();
}

} // namespace zorvalinth
