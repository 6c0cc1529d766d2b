#include "core/ModTargets.h"

#include "core/EngineTargets.h"
#include "core/Operators.h"
#include "core/ParameterIds.h"

#include <array>

namespace zorvalinth {
namespace {

constexpr float kPercent = 0.01f;

// The table in engine-target order: each row is placed at its target's index, so the order of
// core/EngineTargets.h is the only one; a row left out fails the build.
constexpr std::array<ModTarget, kModTargetCount> buildTargets() {
    namespace t = dsp::target;
    std::array<ModTarget, kModTargetCount> rows{};
    for (int op = 0; op < kOperatorCount; ++op) {
        rows[t::OpLevel + op] = {param::level(op), 1, kPercent};
        rows[t::OpWarp + op] = {param::warp(op), 2, kPercent};
        rows[t::OpPitch + op] = {param::pitch(op), 48, 1};
    }
    rows[t::Detune] = {param::kDetune, 1, kPercent};
#define ZV_LEVEL_ROW(field, name, number, id, scale, initial) rows[t::name] = {id, 1, scale};
    ZV_LEVEL_TARGETS(ZV_LEVEL_ROW)
#undef ZV_LEVEL_ROW
    for (int fn = 0; fn < 2; ++fn) {
        const int base = t::Function + dsp::kFunctionInputs * fn;
        const auto id = [fn](param::ParamId first) { return param::functionParam(fn, first); };
        rows[base + dsp::FnIn] = {id(param::kFnIn1), 1, 1};
        rows[base + dsp::FnRise] = {id(param::kFnRise1), 1, 0};
        rows[base + dsp::FnFall] = {id(param::kFnFall1), 1, 0};
        rows[base + dsp::FnBoth] = {id(param::kFnBoth1), 5, 5};
        rows[base + dsp::FnTrig] = {id(param::kFnTrig1), 1, 1};
        rows[base + dsp::FnCycle] = {id(param::kFnCycle1), 1, 1};
    }
    rows[t::SqClock] = {param::kSqClock, 1, 1};
    rows[t::SqReset] = {param::kSqReset, 1, 1};
    rows[t::SqRate] = {param::kSqRate, 4, 0};
    return rows;
}

constexpr std::array<ModTarget, kModTargetCount> kTargets = buildTargets();

constexpr bool everyTargetHasARow() {
    for (const ModTarget& row : kTargets)
        if (row.paramId == 0) return false;
    return true;
}
static_assert(everyTargetHasARow(), "a target of core/EngineTargets.h has no row");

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
