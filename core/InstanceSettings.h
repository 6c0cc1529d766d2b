#pragma once

#include "core/ParameterIds.h"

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
    {"oversampling", param::kOversampling},
    {"mpe", param::kMpe},
    {"mtsEsp", param::kMtsEsp},
    {"tuningRetune", param::kRetune},
    {"pitchbendOverride", param::kPitchBendOverride},
    {"pitchbendOverrideAmount", param::kPitchBendRange},
    {"atSmoothing", param::kAftertouchSmoothing},
    {"atAttack", param::kAftertouchAttack},
    {"atDecay", param::kAftertouchDecay},
    {"outputLimiter", param::kOutputLimiter},
    {"cc1", param::kCcNumber1},
    {"cc2", param::kCcNumber2},
    {"cc3", param::kCcNumber3},
    {"cc4", param::kCcNumber4},
    {"cc5", param::kCcNumber5},
}};

} // namespace zorvalinth
