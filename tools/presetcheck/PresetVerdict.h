#pragma once

#include "tools/presetcheck/PresetProbe.h"

#include <string>
#include <vector>

namespace zvcheck {

// What every shipped preset must do with the test phrase.
struct Limits {
    double quietestLufs = -18.0;
    double loudestLufs = -10.0;
    double quietestFxLufs = -26.0;   // risers and textures may sit lower
    double nearCeilingPercent = 1.0; // at most this share of samples on the limiter
    double silentRegisterDb = -60.0; // a register this quiet counts as silent
    double nearCopyDistance = 2.0;   // dB of print distance to the nearest other preset
    double audibleExpression = 1.0;  // dB of print change for pressure and bend
};

// The category of a preset: the folder under "Factory" it lies in, else the top folder.
[[nodiscard]] std::string categoryOf(const std::string& relativePath);
// The checks a preset fails, each as a short text; empty when it passes. `nearest` is the print
// distance to the nearest other preset (infinite when it is alone).
[[nodiscard]] std::vector<std::string> failedChecks(const ProbeReport& report,
                                                    const std::string& category, double nearest,
                                                    bool expressive, const Limits& limits);

} // namespace zvcheck
