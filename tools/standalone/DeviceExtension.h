#pragma once

#include "platform/clap/standalone_features.h"

namespace zvstandalone {

class StandaloneEngine;

// The standalone host's device extension, answered from `engine` (main thread only). Serves one
// engine per process: the one given last.
[[nodiscard]] const clap_host_standalone_features_t* deviceExtension(StandaloneEngine& engine);

} // namespace zvstandalone
