#include "tools/presetcheck/PresetVerdict.h"

#include "tools/presetcheck/Partials.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>

namespace zvcheck {

double targetLufs(const std::string& category) {
    // Played side by side, the folders' sounds sit at about one level: pads and textures a
    // little under keys and leads, basses for the drop a little over, effects lower still.
    static const std::map<std::string, double> targets{
        {"Ambient", -15.0},    {"Basics", -14.0}, {"Bass", -14.0}, {"Dubstep", -13.0},
        {"FX", -17.0},         {"Keys", -14.0},   {"MPE", -14.0},  {"Pads", -15.0},
        {"Vintage FM", -14.0}, {"Artist", -14.0}};
    const auto it = targets.find(category);
    return it != targets.end() ? it->second : kDefaultTargetLufs;
}

std::string categoryOf(const std::string& relativePath) {
    const std::filesystem::path path(relativePath);
    auto part = path.begin();
    if (part == path.end()) return {};
    const std::string top = part->string();
    if (top != "Factory" || ++part == path.end()) return top;
    return part->string();
}

std::vector<Failure> failedChecks(const ProbeReport& r, const std::string& category, double nearest,
                                  bool expressive, const Limits& limits) {
    std::vector<Failure> failed;
    const auto fail = [&failed](const char* check, const char* format, auto... values) {
        char text[160];
        std::snprintf(text, sizeof text, format, values...);
        failed.push_back({check, text});
    };
    if (!r.loaded) {
        failed.push_back({"load", "does not load: " + r.error});
        return failed;
    }
    if (!r.error.empty()) failed.push_back({"render", "does not render: " + r.error});
    if (r.nonFinite > 0) {
        fail("non-finite", "%zu non-finite samples", r.nonFinite);
        return failed;
    }

    const double target = targetLufs(category);
    if (!(std::fabs(r.loudness - target) <= limits.loudnessTolerance))
        fail("loudness", "loudness %.1f LUFS, %.1f LU from the folder's %.0f", r.loudness,
             r.loudness - target, target);
    if (r.nearCeilingPercent >= limits.nearCeilingPercent)
        fail("limiter", "%.2f %% of samples on the limiter", r.nearCeilingPercent);
    if (r.truePeakDb > limits.truePeakDb)
        fail("true-peak", "true peak %+.1f dBTP above %.0f", r.truePeakDb, limits.truePeakDb);

    bool silent = false;
    for (size_t i = 0; i < kRegisters.size(); ++i)
        if (!(r.registerDb[i] > limits.silentRegisterDb)) {
            silent = true;
            fail("silent-register", "silent in the %s register", kRegisters[i].name);
        }
    const auto [quietest, loudest] = std::minmax_element(r.registerDb.begin(), r.registerDb.end());
    if (!silent && *loudest - *quietest > limits.registerSpreadDb)
        fail("register-balance", "%s register %.1f dB under the %s",
             kRegisters[size_t(quietest - r.registerDb.begin())].name, *loudest - *quietest,
             kRegisters[size_t(loudest - r.registerDb.begin())].name);

    if (!(r.tailSeconds <= r.tailLimit))
        fail("tail", "still above -90 dBFS %.1f s after the last note (limit %.0f s)",
             r.tailSeconds, r.tailLimit);
    if (r.offsetDb > limits.offsetDb)
        fail("dc-offset", "offset of %.1f dBFS left in silence", r.offsetDb);
    if (!std::isnan(r.fixedLineHz))
        fail("high-line", "a line at %.0f Hz under both C2 and A4", r.fixedLineHz);
    else if (!std::isnan(r.rateLineHz))
        fail("high-line", "a line at %.0f Hz that moves with the sample rate", r.rateLineHz);
    if (r.ticks.count > 0)
        fail("ticks", "%d ticks every %.3f s from %.2f s", r.ticks.count, r.ticks.period,
             r.ticks.first);
    if (r.harmonicShare >= limits.harmonicShare && std::isfinite(r.pitchHz)) {
        const double cents = centsFromA(r.pitchHz);
        if (std::fabs(cents) > limits.pitchCents)
            fail("pitch", "A4 sounds %.1f Hz, %+.0f cents off", r.pitchHz, cents);
    }

    if (nearest < limits.nearCopyDistance)
        fail("near-copy", "near-copy (distance %.2f dB)", nearest);
    if (expressive) {
        if (!(r.pressureDistance >= limits.audibleExpression))
            fail("pressure", "pressure barely heard (%.2f dB)", r.pressureDistance);
        if (!(r.bendDistance >= limits.audibleExpression))
            fail("bend", "per-note bend barely heard (%.2f dB)", r.bendDistance);
    }
    return failed;
}

} // namespace zvcheck
