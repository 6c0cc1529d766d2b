#pragma once

#include <array>
#include <cstdint>

namespace zorvalinth {

// The instance-setting parameters and the settings-file keys that mirror them. Presets neither
// store nor load these parameters; the host state chunk does.
struct InstanceSettingKey {
    const char* key;
    uint32_t paramId;
};

inline constexpr std::array<InstanceSettingKey, 15> kInstanceSettingKeys{{
    {"oversampling", 1001},
    {"mpe", 1005},
    {"mtsEsp", 1006},
    {"tuningRetune", 1007},
    {"pitchbendOverride", 1008},
    {"pitchbendOverrideAmount", 1009},
    {"atSmoothing", 1010},
    {"atAttack", 1011},
    {"atDecay", 1012},
    {"outputLimiter", 1013},
    {"cc1", 8000},
    {"cc2", 8001},
    {"cc3", 8002},
    {"cc4", 8003},
    {"cc5", 8004},
}};

} // namespace zorvalinth
