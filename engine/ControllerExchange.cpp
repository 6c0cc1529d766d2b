#include "engine/EngineController.h"

#include "core/ParameterRig.h"
#include "engine/VoiceEngine.h"

namespace zorvalinth::dsp {

void EngineController::copyRoutes() noexcept {}

int EngineController::genericRouteCount() const noexcept {
    return 0;
}

std::uint16_t EngineController::customRoutingWord() const noexcept {
    return 0x0F << 8;
}

void EngineController::readTuningExchange() noexcept {}

void EngineController::updateGenericTargets() noexcept {}

} // namespace zorvalinth::dsp
