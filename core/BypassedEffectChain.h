#pragma once

#include "platform/clap/abi.h"

namespace zorvalinth {

class ParameterRig;
struct MeterSource;

// Stands in for the effect chain until it is linked in: it offers the chain's operations and,
// since every effect starts bypassed, leaves the signal as the voices rendered it. Replacing this
// type with the chain changes no caller.
class BypassedEffectChain {
public:
    explicit BypassedEffectChain(ParameterRig& /*rig*/) noexcept {}
    void setMeters(MeterSource* /*meters*/) noexcept {}
    void prepare(double /*sampleRate*/, int /*maxFrames*/) noexcept {}
    void updateParameters() noexcept {}
    void process(float* /*left*/, float* /*right*/, int /*frames*/) noexcept {}
    void reset() noexcept {}
    void invalidateParameters() noexcept {}
    [[nodiscard]] bool anyActive() const noexcept { return false; }
    void setTransport(const clap_event_transport_t* /*transport*/) noexcept {}
};

} // namespace zorvalinth
