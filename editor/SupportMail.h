// The about page's support mail link.
#pragma once

#include "editor/SystemHelpers.h"

#include <string>

namespace zorvalinth {

inline constexpr char kSupportAddress[] = "support@ostrova.audio";

// "mailto:" link to support with the subject "Zorvalinth help" and a body naming the plug-in,
// the host ("Standalone" under the standalone host) and the machine, ending in a request to
// describe the problem. Every part is percent-encoded.
[[nodiscard]] std::string supportMailUrl(const std::string& hostLabel,
                                         const SystemSources& sources = {});

// The body of that mail, before encoding.
[[nodiscard]] std::string supportMailBody(const std::string& hostLabel,
                                          const SystemSources& sources = {});

} // namespace zorvalinth
