#pragma once

#include "genetics/Genome.h"

#include <cstdint>
#include <string>

namespace zorvalinth::genetics {

struct Roles;

// What breeding may do with each parameter: pure functions of the id, a Genome and its Roles.

// Category 0..7 of an id genetics breeds, -1 for every id it never touches.
[[nodiscard]] int categoryOf(uint32_t id) noexcept;
// The ids genetics never changes (output levels, gain stages, hidden inputs, delay sync).
[[nodiscard]] bool isFrozen(uint32_t id) noexcept;
// Changing the parameter would not be heard in this Genome.
[[nodiscard]] bool isIdle(const Genome& genome, const Roles& roles, uint32_t id);
// The jitter pass may nudge the parameter.
[[nodiscard]] bool isJitterable(const Genome& genome, const Roles& roles, const Context& context,
                                uint32_t id);

// Operator 0..3 of ids 2000..2063, else -1.
[[nodiscard]] int operatorOf(uint32_t id) noexcept;
// "Op1" .. "Op4" for op 0..3.
[[nodiscard]] std::string operatorName(int op);
[[nodiscard]] bool isOperatorLevel(uint32_t id) noexcept;
[[nodiscard]] bool isOperatorPitch(uint32_t id) noexcept;
[[nodiscard]] bool isOperatorWarp(uint32_t id) noexcept;

// Wheel, the macro slots, pressure, bend, the five CC sources and slide.
[[nodiscard]] bool isControllerSource(int source) noexcept;
// The controller sources plus velocity and note.
[[nodiscard]] bool isPlayerSource(int source) noexcept;

// The six effects by identity, whatever their slot in the chain.
enum EffectId : int { kPressa = 0, kMurkline, kHalvane, kMeshtide, kGrindel, kVortane };
// The effect's bypass is off (below 0.5).
[[nodiscard]] bool isEffectActive(const Genome& genome, int effect);

// Families of "Filter Type" indices.
[[nodiscard]] bool isLowPassType(int type) noexcept;
[[nodiscard]] bool isHighPassType(int type) noexcept;
[[nodiscard]] bool isBandPassType(int type) noexcept;
[[nodiscard]] bool isLadderOrDiodeType(int type) noexcept;

} // namespace zorvalinth::genetics
