#include "core/ModTargets.h"

#include "core/ParameterIds.h"

#include <array>

namespace zorvalinth {
namespace {

constexpr float kPercent = 0.01f;

constexpr std::array<ModTarget, kModTargetCount> kTargets{{
    {param::kLevel1, 1, kPercent},
    {param::kLevel2, 1, kPercent},
    {param::kLevel3, 1, kPercent},
    {param::kLevel4, 1, kPercent},
    {param::kWarp1, 2, kPercent},
    {param::kWarp2, 2, kPercent},
    {param::kWarp3, 2, kPercent},
    {param::kWarp4, 2, kPercent},
    {param::kPitch1, 48, 1},
    {param::kPitch2, 48, 1},
    {param::kPitch3, 48, 1},
    {param::kPitch4, 48, 1},
    {param::kXmod, 1, kPercent},
    {param::kDetune, 1, kPercent},
    {param::kFold, 1, kPercent},
    {param::kSubLevel, 1, kPercent},
    {param::kSubWarp, 1, kPercent},
    {param::kNoiseLevel, 1, kPercent},
    {param::kNoiseColor, 1, kPercent},
    {param::kNoiseWidth, 1, kPercent},
    {param::kFilterFreq, 1, 0},
    {param::kFilterQ, 1, kPercent},
    {param::kFilterDrive, 1, kPercent},
    // Function generators 0 and 1: In, Rise, Fall, Both, Trig, Cycle.
    {param::kFnIn1, 1, 1},
    {param::kFnRise1, 1, 0},
    {param::kFnFall1, 1, 0},
    {param::kFnBoth1, 5, 5},
    {param::kFnTrig1, 1, 1},
    {param::kFnCycle1, 1, 1},
    {param::kFnIn2, 1, 1},
    {param::kFnRise2, 1, 0},
    {param::kFnFall2, 1, 0},
    {param::kFnBoth2, 5, 5},
    {param::kFnTrig2, 1, 1},
    {param::kFnCycle2, 1, 1},
    {param::kSqClock, 1, 1},
    {param::kSqReset, 1, 1},
    {param::kSqRate, 4, 0},
    {param::kRegen, 1, kPercent},
    {param::kSpread, 1, kPercent},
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
