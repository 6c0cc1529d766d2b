#include "engine/VoiceEngine.h"

#include <algorithm>

namespace zorvalinth::dsp {

VoiceEngine::VoiceEngine() = default;
VoiceEngine::~VoiceEngine() = default;

void VoiceEngine::prepare(double sampleRate, int /*maxFrames*/, int oversampling) {
    sampleRate_ = sampleRate > 0.0 ? sampleRate : 48000.0;
    factor_ = (oversampling == 1 || oversampling == 2 || oversampling == 8) ? oversampling : 4;
    reset();
}

void VoiceEngine::reset() noexcept {
    noteEndCount = 0;
}

void VoiceEngine::noteOn(int, int, int, int, double) noexcept {}
void VoiceEngine::noteOff(int, int, int, int, double) noexcept {}
void VoiceEngine::choke(int, int, int, int) noexcept {}
void VoiceEngine::noteExpression(int, int, int, int, int, float) noexcept {}
void VoiceEngine::setNoteModulation(int, int, int, int, int, float) noexcept {}
void VoiceEngine::endAllVoices() noexcept {}

void VoiceEngine::render(float* left, float* right, int frames) noexcept {
    std::fill_n(left, frames, 0.0f);
    std::fill_n(right, frames, 0.0f);
}

int VoiceEngine::activeVoiceCount() const noexcept {
    return 0;
}
bool VoiceEngine::newestVoiceSources(float*, float*, float*) const noexcept {
    return false;
}
int VoiceEngine::latency() const noexcept {
    return 0;
}

} // namespace zorvalinth::dsp
