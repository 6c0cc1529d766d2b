#include "editor/SoundProfile.h"

#include "core/ParameterRig.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace zorvalinth {
namespace {

float clamp01(double x) {
    return float(std::clamp(x, 0.0, 1.0));
}

std::optional<double> valueOf(const ParameterRig& rig, std::uint32_t id) {
    const ParameterState* state = rig.find(id);
    return state ? std::optional<double>(state->plain()) : std::nullopt;
}

double value(const ParameterRig& rig, std::uint32_t id, double fallback) {
    return valueOf(rig, id).value_or(fallback);
}

double percent(const ParameterRig& rig, std::uint32_t id) {
    return value(rig, id, 0) / 100;
}

// An effect's mix while it is not bypassed, else 0; effect slot i owns 5000 + 32 i upward.
float effectMix(const ParameterRig& rig, int slot) {
    const std::uint32_t base = 5000 + 32 * std::uint32_t(slot);
    const std::optional<double> bypass = valueOf(rig, base);
    if (!bypass || *bypass >= 0.5) return 0;
    return clamp01(value(rig, base + 1, 0) / 100);
}

float filterBrightness(const ParameterRig& rig) {
    const int type = int(std::trunc(value(rig, 3001, 0)));
    if (type == 0) return 0.6f; // filter off
    // Cutoff 20 Hz .. 20 kHz as 0..1.
    float b = float(std::log(std::max(value(rig, 3002, 20000), 20.0) / 20) / std::log(1000.0));
    const bool highPass = type == 2 || type == 6 || type == 9 || type == 11;
    return highPass ? 0.6f + 0.4f * b : b;
}

float envelopeLength(const ParameterRig& rig) {
    const double attack = value(rig, 4000, 5);
    const double decay = value(rig, 4001, 200);
    const double sustain = value(rig, 4002, 100) / 100;
    const double release = value(rig, 4003, 200);
    if (sustain < 0.15 && decay < 700) return 0.1f;
    if (attack > 300 || release > 1500) return 0.9f;
    return 0.5f;
}

} // namespace

SoundProfile soundProfile(const ParameterRig& rig) {
    const float fold = clamp01(percent(rig, 2134));
    const float xmod = clamp01(percent(rig, 2129));
    SoundProfile p;
    p.brightness = clamp01(0.25 * fold + filterBrightness(rig) + 0.2 * xmod);
    p.harshness = std::max({fold, 0.7f * xmod, clamp01(percent(rig, 3004)),
                            clamp01(percent(rig, 2152)), effectMix(rig, 4)});
    p.envelope = envelopeLength(rig);
    p.depth = clamp01((2 - std::trunc(value(rig, 2132, 2))) * 0.25 + 0.5 +
                      0.3 * clamp01(percent(rig, 2145)));
    p.mono = value(rig, 1002, 0) >= 0.5;
    p.space = std::max(effectMix(rig, 2), effectMix(rig, 1));
    p.motion = std::max(effectMix(rig, 5), effectMix(rig, 3));
    p.noise = clamp01(percent(rig, 2147));
    return p;
}

} // namespace zorvalinth
