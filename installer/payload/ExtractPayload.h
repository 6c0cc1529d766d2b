#pragma once

#include "installer/Payload.h"

#include <filesystem>
#include <span>

namespace ovinstaller {

// What this installer carries, as built: clap.zip, presets.zip, standalone.zip (empty when the
// build has no standalone program) and CHANGELOG.md.
[[nodiscard]] std::span<const PayloadEntry> payloadEntries();

// Writes the payload into a private staging folder on the first call and returns its path
// (empty when no folder could be made); later calls return the same path without writing. The
// folder is removed when the program exits. GUI thread only.
[[nodiscard]] std::filesystem::path extractPayload();

} // namespace ovinstaller
