#pragma once

#include "platform/clap/abi.h"

#include <cstdio>
#include <string>

namespace zvhost {

// Indexes a module's presets the way a host does: asks the entry for the preset-discovery
// factory, creates and starts each provider, prints what it declares, then walks its file
// locations (following links to folders, except to one the walk is inside) and prints every
// preset it reports with its metadata. False
// with `error` set when the module has no discovery factory or a provider cannot start.
bool listPresets(const clap_plugin_entry_t& entry, std::FILE* out, std::string& error);

} // namespace zvhost
