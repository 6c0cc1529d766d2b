#include "tools/presetcheck/PresetVerdict.h"

#include "tools/presetcheck/Partials.h"

#include <algorithm>
#include <cctype>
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

namespace {

void addFailure(std::vector<Failure>& failed, const char* check, std::string detail) {
    failed.push_back({check, std::move(detail)});
}

std::string format(const char* text, auto... values) {
    char out[200];
    std::snprintf(out, sizeof out, text, values...);
    return out;
}

// The strongest layer of the held A4, on A when the layer is nearly all of the sound and in tune
// with A otherwise (on the scale, or a just interval away); where it is nearly all of the sound,
// its strongest harmonic too, if that stands alone (one split by detuned voices is heard at its
// centre, which the layer's pitch already weighs); and a weaker layer within a semitone of it,
// which beats against it. The first that is off fails, named.
void judgePitch(const ProbeReport& r, const Limits& limits, std::vector<Failure>& failed) {
    constexpr double kA4 = 440.0;
    if (r.layers.empty() || r.layers[0].share < limits.clearLayerShare) return;
    const Layer& main = r.layers[0];
    const bool whole = main.share >= limits.harmonicShare;
    const double cents = whole ? centsFromA(main.hz) : centsOutOfTune(main.hz, kA4);
    if (std::fabs(cents) > limits.pitchCents) {
        const std::string beside = r.layers.size() > 1
                                       ? format(", beside a weaker layer at %.1f Hz (%+.0f)",
                                                r.layers[1].hz, centsFromA(r.layers[1].hz))
                                       : std::string();
        addFailure(failed, "pitch",
                   whole ? format("A4 sounds %.1f Hz, %+.0f cents off", main.hz, cents)
                         : format("A4's strongest layer sounds %.1f Hz, %+.0f cents from A "
                                  "(%+.0f out of tune)%s",
                                  main.hz, centsFromA(main.hz), cents, beside.c_str()));
        return;
    }
    const double harmonic = main.strongestHz / main.strongestHarmonic;
    if (whole && main.strongestPeaks == 1 &&
        std::fabs(centsOutOfTune(harmonic, kA4)) > limits.pitchCents) {
        addFailure(failed, "pitch",
                   format("A4's strongest partial, harmonic %d at %.1f Hz, is %+.0f cents off",
                          main.strongestHarmonic, main.strongestHz, centsOutOfTune(harmonic, kA4)));
        return;
    }
    for (size_t i = 1; i < r.layers.size(); ++i) {
        const Layer& layer = r.layers[i];
        const double apart = 1200.0 * std::log2(layer.hz / main.hz);
        const double classApart = std::fabs(apart - 1200.0 * std::round(apart / 1200.0));
        if (layer.share < limits.beatingLayerShare || layer.partials < 3 || classApart > 100.0)
            continue;
        if (std::fabs(centsOutOfTune(layer.hz, kA4)) > limits.pitchCents) {
            addFailure(failed, "pitch",
                       format("A4's weaker layer at %.1f Hz is %+.0f cents off, beating "
                              "against the strongest at %.1f Hz",
                              layer.hz, centsOutOfTune(layer.hz, kA4), main.hz));
            return;
        }
    }
}

bool hasTag(const ProbeReport& r, const char* tag) {
    const auto lower = [](std::string s) {
        for (char& c : s)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    return std::any_of(r.tags.begin(), r.tags.end(),
                       [&](const std::string& t) { return lower(t) == lower(tag); });
}

// The behaviour and colour tags against what the held notes do.
void judgeTags(const ProbeReport& r, const Limits& limits, std::vector<Failure>& failed) {
    const HeldShape& low = r.holds[0];
    const HeldShape& high = r.holds[1];
    const auto both = [&](auto test) { return test(low) && test(high); };
    if (hasTag(r, "Decaying") &&
        both([&](const HeldShape& h) { return h.levelDb[2] > limits.decayingHoldsDb; }))
        addFailure(failed, "tags",
                   format("tagged Decaying, but held for 3 s C2 and A4 stay within %.0f and "
                          "%.0f dB of their peaks",
                          std::max(0.0, -low.levelDb[2]), std::max(0.0, -high.levelDb[2])));
    for (size_t k = 0; k < r.holds.size(); ++k)
        if (hasTag(r, "Sustaining") && r.holds[k].levelDb[1] <= -limits.fallDb) {
            addFailure(failed, "tags",
                       format("tagged Sustaining, but the held %s falls %.0f dB within 2 s",
                              kHeldKeys[k].name, -r.holds[k].levelDb[1]));
            break;
        }
    if (hasTag(r, "Swelling") &&
        both([&](const HeldShape& h) { return h.attackSeconds < limits.swellingAttack; }))
        addFailure(failed, "tags",
                   format("tagged Swelling, but C2 and A4 are at their peaks after %.0f and "
                          "%.0f ms",
                          1000.0 * low.attackSeconds, 1000.0 * high.attackSeconds));
    if (hasTag(r, "Bright") && r.centreHz < limits.brightAtLeastHz)
        addFailure(
            failed, "tags",
            format("tagged Bright, but the held A4's spectral centre is %.0f Hz", r.centreHz));
    if (hasTag(r, "Dark") && r.centreHz > limits.darkAtMostHz)
        addFailure(failed, "tags",
                   format("tagged Dark, but the held A4's spectral centre is %.0f Hz", r.centreHz));
}

} // namespace

std::vector<Failure> failedChecks(const ProbeReport& r, const std::string& category, double nearest,
                                  bool expressive, const Limits& limits) {
    std::vector<Failure> failed;
    const auto fail = [&failed](const char* check, const char* text, auto... values) {
        addFailure(failed, check, format(text, values...));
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
    if (r.hardTruePeakDb > limits.hardTruePeakDb)
        fail("hard-true-peak",
             "true peak %+.2f dBTP above %.0f played harder (velocity 127, C0, C8)",
             r.hardTruePeakDb, limits.hardTruePeakDb);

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
        fail("high-line",
             "a line at %.0f Hz that moves with the sample rate, %.0f dB under the "
             "strongest partial, in the %s",
             r.rateLineHz, -r.rateLineDb, r.rateLinePart);
    if (r.ticks.count > 0)
        fail("ticks", "%d ticks every %.3f s from %.2f s", r.ticks.count, r.ticks.period,
             r.ticks.first);
    judgePitch(r, limits, failed);
    judgeTags(r, limits, failed);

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
