#include "core/ModTargets.h"

#include <array>

namespace zorvalinth {
namespace {

constexpr float kPercent = 0.01f;

constexpr std::array<ModTarget, kModTargetCount> kTargets{{
    {2001, 1, kPercent},
    {2017, 1, kPercent},
    {2033, 1, kPercent},
    {2049, 1, kPercent},
    {2002, 2, kPercent},
    {2018, 2, kPercent},
    {2034, 2, kPercent},
    {2050, 2, kPercent},
    {2007, 48, 1},
    {2023, 48, 1},
    {2039, 48, 1},
    {2055, 48, 1},
    {2129, 1, kPercent},
    {2131, 1, kPercent},
    {2134, 1, kPercent},
    {2145, 1, kPercent},
    {2150, 1, kPercent},
    {2147, 1, kPercent},
    {2148, 1, kPercent},
    {2151, 1, kPercent},
    {3002, 1, 0},
    {3003, 1, kPercent},
    {3004, 1, kPercent},
    // Function generators 0 and 1: In, Rise, Fall, Both, Trig, Cycle.
    {9008, 1, 1},
    {9000, 1, 0},
    {9001, 1, 0},
    {9009, 5, 5},
    {9010, 1, 1},
    {9003, 1, 1},
    {9024, 1, 1},
    {9016, 1, 0},
    {9017, 1, 0},
    {9025, 5, 5},
    {9026, 1, 1},
    {9019, 1, 1},
    {10014, 1, 1},
    {10015, 1, 1},
    {10000, 4, 0},
    {2152, 1, kPercent},
    {2153, 1, kPercent},
}};

} // namespace

uint8_t modTargetIndex(int32_t id) noexcept {
    for (uint8_t i = 0; i < kModTargetCount; ++i)
        if (kTargets[i].paramId == id) return i;
    return kNoModTarget;
}

int32_t modTargetParamId(uint8_t index) noexcept {
    return index < kModTargetCount ? kTargets[index].paramId : -1;
}

float modTargetRange(uint8_t index, double depth) noexcept {
    return index < kModTargetCount ? static_cast<float>(depth * kTargets[index].depthRange) : 0.0f;
}

float modTargetToUnits(uint8_t index, double value) noexcept {
    return index < kModTargetCount ? static_cast<float>(value * kTargets[index].unitScale) : 0.0f;
}

double modTargetFromUnits(uint8_t index, double value) noexcept {
    if (index >= kModTargetCount || kTargets[index].unitScale == 0.0f) return 0.0;
    return value / kTargets[index].unitScale;
}

} // namespace zorvalinth
