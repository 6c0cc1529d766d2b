#pragma once

#include "genetics/Genome.h"
#include "genetics/Random.h"
#include "genetics/Scales.h"

#include <functional>
#include <limits>
#include <vector>

namespace zorvalinth {
class ParameterRig;
}

namespace zorvalinth::genetics::detail {

// The step of a one-parameter move: called as step(genome, rng, old) with the child's current
// value, it returns the proposed value (the move clamps and books it) and never writes the
// Genome. Each factory captures its data by value; draws happen in the order documented, since a
// tree is regrown from its seed. U is one draw in [0, 1), s a random sign (one draw), k the
// generation's step factor.
using ValueStep = std::function<double(Genome&, Rng&, double)>;

inline constexpr double kUnbounded = std::numeric_limits<double>::infinity();

// U[lo, hi), then a second draw keeps it or takes 1 / it, with equal chance.
[[nodiscard]] double randomRatio(Rng& rng, double lo, double hi);
// Moves value by delta along the parameter's 0..1 travel, reflected at both ends; 0 for an id
// the rig does not know.
[[nodiscard]] double nudgeNormalized(const ParameterRig* rig, uint32_t id, double value,
                                     double delta);

// old + U[a, b) x s x k (U, then s), limited to [lo, hi].
[[nodiscard]] ValueStep stepAdd(double a, double b, double k, double lo = -kUnbounded,
                                double hi = kUnbounded);
// U[0.05, 0.25) x s x k around zero; old ignored.
[[nodiscard]] ValueStep stepSet(double k);
// old times (up) or divided by (down) U[1.3, 1.7)^k.
[[nodiscard]] ValueStep stepScale(bool up, double k);
// old x randomRatio(a, b)^k, limited to [lo, hi].
[[nodiscard]] ValueStep stepRatio(double a, double b, double k, double lo = -kUnbounded,
                                  double hi = kUnbounded);
// old detuned by U[3, 10) x s x k cents.
[[nodiscard]] ValueStep stepDetune(double k);
// old doubled or halved with equal chance; at least 2 when either flag is set.
[[nodiscard]] ValueStep stepOctave(bool floorA = false, bool floorB = false);
// Glide time: from 0 a fresh U[40, 150), else old x randomRatio(1.5, 2.5) up to max(cap, 400).
[[nodiscard]] ValueStep stepTimeGlide(double cap);
// LFO delay: below 50 a fresh U[200, 1500), else old x randomRatio(1.5, 2).
[[nodiscard]] ValueStep stepTimeLfoDelay();
// Doubles or halves within [lo, hi]; draws only when both are possible.
[[nodiscard]] ValueStep stepHalveDouble(double hi, double lo);
// The operator level that scales the modulation index sent at level (0..1) with scale a by
// f = U[1.25, 1.6)^k (up) or 1 / f (down); old ignored.
[[nodiscard]] ValueStep stepLevelUp(double a, double level, double k);
[[nodiscard]] ValueStep stepLevelDown(double a, double level, double k);
// The filter cutoff moved U[0.04, 0.12) x k of its travel, darker or brighter.
[[nodiscard]] ValueStep stepFilterNudge(const ParameterRig* rig, double k, bool brighter);
// A fresh U[a, b) x scale; with capToOldPlus25, no more than old + 25.
[[nodiscard]] ValueStep stepUniform(double a, double b, double scale = 1.0,
                                    bool capToOldPlus25 = false);
// (old + U[15, 50)) modulo 100.
[[nodiscard]] ValueStep stepPhase();
// A constant; no draw.
[[nodiscard]] ValueStep stepConst(double value);
// 0 when old >= 0.5, else 1 (NaN gives 1); no draw.
[[nodiscard]] ValueStep stepToggle();
// Two- and three-way choices 0..2: 2 when the captured current choice is 1, else 1 (no draw);
[[nodiscard]] ValueStep stepChoiceFrom(int current);
// 1 when U < p1, else 2.
[[nodiscard]] ValueStep stepChoice(double p1);
// One of the two other choices of 0..2, with equal chance.
[[nodiscard]] ValueStep stepOther3();
// Another choice of 0..2, weighted towards 0 and 1.
[[nodiscard]] ValueStep stepOther3Weighted();
// Another choice of 0..3: 2 only when n >= 3, 3 weighted by the boldness.
[[nodiscard]] ValueStep stepOther4Weighted(int n, const Scales& scales);
// One index up or down within 0..m, turning back at the ends.
[[nodiscard]] ValueStep stepWalk(int m);
// One or two tempo divisions up or down (U, then the size), limited to [lo, 17].
[[nodiscard]] ValueStep stepJump(int lo);
// Another sequencer length of 4, 8, 12, 16.
[[nodiscard]] ValueStep stepPickLength(double current);
// One entry of a list; old when the list is empty (no draw).
[[nodiscard]] ValueStep stepPickList(std::vector<int> list);
// An audible carrier's warp: 30 % a jump to -100, 0 or 100, else an additive step.
[[nodiscard]] ValueStep stepBipolarJump(double k);
// Frequency-ratio index of a modulator: neighbouring ratios weighted towards octaves; x is the
// modulation index arriving at the carrier it feeds.
[[nodiscard]] ValueStep stepRatioCandidatesModulator(double r, double x, bool subActive, int op,
                                                     int currentIndex);
// Frequency-ratio index of a carrier: octaves, and a fifth above an octave ratio.
[[nodiscard]] ValueStep stepRatioCandidatesCarrier(double r, const Scales& scales,
                                                   int currentIndex);

} // namespace zorvalinth::genetics::detail
