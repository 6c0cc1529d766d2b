#pragma once

#include "core/ParameterRig.h"
#include "platform/clap/EventBuilders.h"

#include <cstdint>
#include <functional>

namespace zorvalinth::dsp::test {

// Every way a parameter's effective value is written, each moving parameter `id` away from its
// default. The audio thread reads nothing while the rig's write counter stands still, so a path
// that forgot to raise it would leave the engine deaf to it.
struct WritePath {
    const char* name;
    std::function<void(ParameterRig&, std::uint32_t id)> write;
};

inline const WritePath kWritePaths[] = {
    {"editor",
     [](ParameterRig& rig, std::uint32_t id) {
         rig.setValue(id, rig.find(id)->descriptor->fromNormalized(0.65));
     }},
    {"load",
     [](ParameterRig& rig, std::uint32_t id) {
         ParameterState& s = *rig.find(id);
         s.setPlain(s.descriptor->fromNormalized(0.3));
     }},
    {"host value",
     [](ParameterRig& rig, std::uint32_t id) {
         const ParameterDescriptor& d = *rig.find(id)->descriptor;
         const auto e = clap::helpers::paramValueEvent(id, d.toHostValue(d.fromNormalized(0.7)));
         rig.applyHostEvent(&e.header);
     }},
    {"host modulation",
     [](ParameterRig& rig, std::uint32_t id) {
         const ParameterDescriptor& d = *rig.find(id)->descriptor;
         const auto e = clap::helpers::paramModEvent(id, 0.2 * (d.maxValue - d.minValue));
         rig.applyHostEvent(&e.header);
     }},
    {"gesture",
     [](ParameterRig& rig, std::uint32_t id) { rig.find(id)->setGestureOverride(0.9f); }},
};

} // namespace zorvalinth::dsp::test
