#include "tools/presetcheck/PresetVerdict.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

namespace zvcheck {

std::string categoryOf(const std::string& relativePath) {
    const std::filesystem::path path(relativePath);
    auto part = path.begin();
    if (part == path.end()) return {};
    const std::string top = part->string();
    if (top != "Factory" || ++part == path.end()) return top;
    return part->string();
}

std::vector<std::string> failedChecks(const ProbeReport& r, const std::string& category,
                                      double nearest, bool expressive, const Limits& limits) {
    std::vector<std::string> failed;
    const auto fail = [&failed](const char* format, double value) {
        char text[96];
        std::snprintf(text, sizeof text, format, value);
        failed.emplace_back(text);
    };
    if (!r.loaded) {
        failed.push_back("does not load: " + r.error);
        return failed;
    }
    if (r.nonFinite > 0) fail("%.0f non-finite samples", double(r.nonFinite));
    const double quietest = category == "FX" ? limits.quietestFxLufs : limits.quietestLufs;
    if (!(r.loudness >= quietest && r.loudness <= limits.loudestLufs))
        fail("loudness %.1f LUFS out of band", r.loudness);
    if (r.nearCeilingPercent >= limits.nearCeilingPercent)
        fail("%.2f %% of samples on the limiter", r.nearCeilingPercent);
    for (size_t i = 0; i < kRegisters.size(); ++i)
        if (!(r.registerDb[i] > limits.silentRegisterDb))
            failed.push_back(std::string("silent in the ") + kRegisters[i].name + " register");
    if (nearest < limits.nearCopyDistance) fail("near-copy (distance %.2f dB)", nearest);
    if (expressive) {
        if (!(r.pressureDistance >= limits.audibleExpression))
            fail("pressure barely heard (%.2f dB)", r.pressureDistance);
        if (!(r.bendDistance >= limits.audibleExpression))
            fail("per-note bend barely heard (%.2f dB)", r.bendDistance);
    }
    return failed;
}

} // namespace zvcheck
