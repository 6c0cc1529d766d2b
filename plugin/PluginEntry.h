#pragma once

#include "platform/clap/abi.h"

namespace zorvalinth {

// The plug-in's identity as every host sees it.
extern const clap_plugin_descriptor_t PluginDescriptor;

// Factory lookup behind clap_entry: exact byte comparison of the identifier; null for anything
// unknown (the VST3, AUv2 and ARA information factories included).
[[nodiscard]] const void* getFactory(const char* factoryId) noexcept;

} // namespace zorvalinth
