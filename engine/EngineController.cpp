#include "engine/EngineController.h"

namespace zorvalinth::dsp {

EngineController::EngineController(ParameterRig& rig, VoiceEngine& engine)
    : rig_(rig), engine_(engine) {}

void EngineController::setControlRate(double) {}
void EngineController::reset() noexcept {}
void EngineController::updateBlock(int, bool) noexcept {}
int EngineController::oversamplingFactor() const noexcept {
    return 4;
}
bool EngineController::mpeEnabled() const noexcept {
    return false;
}
void EngineController::setControlChange(int, double) noexcept {}
void EngineController::setModWheel(double) noexcept {}
void EngineController::setPitchBend(double value) noexcept {
    bend_ = value < -1.0 ? -1.0 : (value > 1.0 ? 1.0 : value);
}
void EngineController::setChannelPressure(double) noexcept {}
void EngineController::setSlide(double) noexcept {}
void EngineController::setTransport(const clap_event_transport*) noexcept {}
void EngineController::applyNoteModulation(const clap_event_param_mod&) noexcept {}
float EngineController::sourceValue(ModSource) const noexcept {
    return 0.0f;
}
int EngineController::sequencerStep() const noexcept {
    return 0;
}

} // namespace zorvalinth::dsp
