#pragma once

#include <cstdint>
#include <random>
#include <vector>

namespace zorvalinth::genetics::detail {

// The generator of breeding: the 64-bit Mersenne twister with its standard parameters, seeded by
// the standard initialisation. Every draw below is computed from next64 by fixed arithmetic (no
// standard distribution, whose results differ between libraries), so a seed gives the same
// numbers on every machine.
class Rng {
public:
    explicit Rng(uint64_t seed) : engine_(seed) {}
    [[nodiscard]] uint64_t next64() { return engine_(); }

private:
    std::mt19937_64 engine_;
};

// One draw as a double in [0, 1): the top 53 bits x 2^-53.
[[nodiscard]] double unitDraw(Rng& rng);
// a + U x (b - a).
[[nodiscard]] double uniformReal(Rng& rng, double a, double b);
// U < p.
[[nodiscard]] bool chance(Rng& rng, double p);
// +1 when U < 0.5, else -1.
[[nodiscard]] int randomSign(Rng& rng);
// Unbiased integer in [a, b] (multiply-and-shift with rejection); always at least one draw.
// Worked in 64 bits, so no span overflows; b < a gives a without drawing.
[[nodiscard]] int uniformInt(Rng& rng, int a, int b);
// Index drawn with probability proportional to the positive weights (NaN, negative and zero
// weights count as zero); -1 without drawing when none is positive.
[[nodiscard]] int weightedPick(Rng& rng, const std::vector<double>& weights);

// The splitmix64 output function.
[[nodiscard]] uint64_t mixSeed(uint64_t x) noexcept;
// Seed of child `index` among the children grown for a parent in one call.
[[nodiscard]] uint64_t childSeed(uint64_t parentSeed, int index) noexcept;
// Seed of a tree regrown from a node.
[[nodiscard]] uint64_t regrownTreeSeed(uint64_t nodeSeed) noexcept;
// Seed of the sequencer fill that one guard repair draws.
[[nodiscard]] uint64_t sequencerFillSeed(uint64_t childSeed) noexcept;

} // namespace zorvalinth::genetics::detail
