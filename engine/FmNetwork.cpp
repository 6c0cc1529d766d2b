// The operators run on vectors of eight floats kept inside this file's inline code; a call
// between code built for different targets never passes one, so the note that their calling
// convention depends on AVX does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "engine/FmNetwork.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <numbers>

namespace zorvalinth::dsp {

float sineTable[kSineTableSize + 2];
SineStep quarterSine[kQuarterSineEntries];

void buildSineTable(float* out) noexcept {
    for (int i = 0; i < kSineTableSize + 2; ++i)
        out[i] = static_cast<float>(std::sin(2.0 * std::numbers::pi * i / kSineTableSize));
}

namespace {

constexpr int kQuarter = kSineTableSize / 4;

bool buildTables() noexcept {
    buildSineTable(sineTable);
    for (int i = 0; i <= kQuarter; ++i)
        quarterSine[i] = {sineTable[i], sineTable[i + 1] - sineTable[i]};
    return true;
}
const bool tablesBuilt = buildTables();

// Eight samples to a vector (GCC vector extension: two vector operations without AVX).
using EightPhases = std::uint32_t __attribute__((vector_size(32)));
using EightInts = std::int32_t __attribute__((vector_size(32)));
using EightFloats = float __attribute__((vector_size(32)));
using EightWords = std::uint64_t __attribute__((vector_size(64)));

[[gnu::always_inline]] inline EightFloats floatsOf(const EightInts& x) noexcept {
    return __builtin_convertvector(x, EightFloats);
}

// The square roots of eight non-negative values. With AVX one instruction takes all eight; GCC 12
// has no square root of a generic vector, and std::sqrt, which may set errno, does not vectorise.
// Without AVX four at a time, the halves parted and joined in registers.
template <VectorWidth kWidth>
[[gnu::always_inline]] inline EightFloats squareRoots(const EightFloats& x) noexcept {
    if constexpr (kWidth == VectorWidth::Wide) {
        // Only ever inlined into code built for AVX, where the vector is one register.
        EightFloats root;
        __asm__("vsqrtps %1, %0" : "=x"(root) : "x"(x));
        return root;
    } else {
        using FourFloats = float __attribute__((vector_size(16)));
        const auto low = reinterpret_cast<FourFloats>(
            _mm_sqrt_ps(reinterpret_cast<__m128>(__builtin_shufflevector(x, x, 0, 1, 2, 3))));
        const auto high = reinterpret_cast<FourFloats>(
            _mm_sqrt_ps(reinterpret_cast<__m128>(__builtin_shufflevector(x, x, 4, 5, 6, 7))));
        return __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7);
    }
}

// Table steps per quarter period: positions scaled by it give the table index and fraction.
constexpr float kTableSteps = kQuarter;

// sineAt of eight quarter-period positions given in table steps (x times kTableSteps). Each
// entry's value and step are read as one 64-bit word and parted with a shuffle within each half of
// the vectors (hence entries 0, 1, 4, 5 in the first and 2, 3, 6, 7 in the second): the compiler
// would otherwise read every float apart and insert it into its vector lane.
[[gnu::always_inline]] inline EightFloats eightSines(const EightFloats& h) noexcept {
    const EightInts index = __builtin_convertvector(h, EightInts);
    const EightFloats fraction = h - floatsOf(index);
    // The indices two to a 64-bit word: one move out of the vector serves two reads, parted by a
    // 32-bit move and a shift that leave both zero-extended for addressing.
    using FourPairs = std::uint64_t __attribute__((vector_size(32)));
    const auto pairs = std::bit_cast<FourPairs>(index);
    constexpr int kOrder[4] = {0, 2, 1, 3};
    EightWords words;
    for (int k = 0; k < 4; ++k) {
        const std::uint64_t pair = pairs[kOrder[k]];
        std::memcpy(&words[2 * k], &quarterSine[static_cast<std::uint32_t>(pair)],
                    sizeof(SineStep));
        std::memcpy(&words[2 * k + 1], &quarterSine[pair >> 32], sizeof(SineStep));
    }
    const auto entries = std::bit_cast<std::array<EightFloats, 2>>(words);
    const EightFloats value =
        __builtin_shufflevector(entries[0], entries[1], 0, 2, 8, 10, 4, 6, 12, 14);
    const EightFloats step =
        __builtin_shufflevector(entries[0], entries[1], 1, 3, 9, 11, 5, 7, 13, 15);
    return value + step * fraction;
}

// float(p) x 2^-30 of eight unsigned phases, rounded once as the conversion would, without it:
// AVX2 converts only signed lanes, and the compiler's unsigned conversion takes two conversions and
// a multiply. Each half of a phase goes into the mantissa of a float whose exponent places its
// lowest bit at 2^-30 (low half, over 2^-7) or 2^-14 (high half, over 2^9); taking both offsets
// from the high float is exact, and adding the low one rounds the whole phase once.
[[gnu::always_inline]] inline EightFloats quarterTurns(const EightPhases& p) noexcept {
    constexpr std::uint32_t kLowOffset = 0x3C000000u;  // 2^-7
    constexpr std::uint32_t kHighOffset = 0x44000000u; // 2^9
    // The low halves beside the offset's high halves: one blend rather than a mask and an or.
    using SixteenHalves = std::uint16_t __attribute__((vector_size(32)));
    const auto halves = std::bit_cast<SixteenHalves>(p);
    const auto offset = std::bit_cast<SixteenHalves>(EightPhases{} + kLowOffset);
    const auto low = std::bit_cast<EightFloats>(__builtin_shufflevector(
        halves, offset, 0, 17, 2, 19, 4, 21, 6, 23, 8, 25, 10, 27, 12, 29, 14, 31));
    const auto high = std::bit_cast<EightFloats>((p >> 16) | kHighOffset);
    return (high - (512.0f + 0.0078125f)) + low;
}

// The whole quarter periods q of the positions d (q = d truncated), as floats. With AVX one
// rounding of d, which need not wait for q's conversion to integers; without, q converted back.
template <VectorWidth kWidth>
[[gnu::always_inline]] inline EightFloats quarters(const EightFloats& d,
                                                   const EightInts& q) noexcept {
    if constexpr (kWidth == VectorWidth::Wide) {
        // Only ever inlined into code built for AVX, as squareRoots.
        EightFloats whole;
        __asm__("vroundps $3, %1, %0" : "=x"(whole) : "x"(d));
        return whole;
    } else {
        return floatsOf(q);
    }
}

// The three shapes of FmOperator::process's warp, by its sign, each compiled apart so that a
// block's loop holds only its own shape's work and constants.
enum class WarpShape { Sine, Rounder, Triangle };

// FmOperator::process of eight phases (modulation included) with a warp of the given shape, lane
// by lane the same arithmetic, branch-free.
template <WarpShape kShape, VectorWidth kWidth>
[[gnu::always_inline]] inline EightFloats eightOutputs(const EightPhases& p, float warp) noexcept {
    const EightFloats d = quarterTurns(p);
    const EightInts q = __builtin_convertvector(d, EightInts);
    // 1 - x in odd quadrants. x = d - q is exact and within [0, 1), so the position is x or
    // 1 - x, within 0..1 without a clamp.
    const EightFloats x = d - quarters<kWidth>(d, q);
    const EightFloats f = q << 31 < 0 ? 1.0f - x : x;
    EightFloats h;
    if constexpr (kShape == WarpShape::Rounder) {
        // The scaling to table steps taken into both terms' factors: by a power of two it rounds
        // as the sum would, and a term flushed to zero here is one the other term absorbs whole.
        h = warp * kTableSteps * eightSines(f * kTableSteps) + (1.0f - warp) * kTableSteps * f;
    } else if constexpr (kShape == WarpShape::Triangle) {
        const EightFloats root = squareRoots<kWidth>(1.0f - f);
        // Scaled after the sum: at position 0 the second term is zero and the first 2^-24 times
        // the warp, which a tiny warp may flush to zero unscaled and not scaled.
        h = (-warp * FmOperator::arcsineWarp(f, root) + (1.0f + warp) * f) * kTableSteps;
    } else {
        h = f * kTableSteps;
    }
    // Negative in quadrants 2 and 3: the product by -1 is the sign flipped.
    const EightInts sine = std::bit_cast<EightInts>(eightSines(h));
    return std::bit_cast<EightFloats>(sine ^ (q & 2) << 30);
}

using FourDoubles = double __attribute__((vector_size(32)));

// wrappedRound of four values, lane by lane the same arithmetic; the rounded value's low 32 bits
// are left in the low half of each lane.
[[gnu::always_inline]] inline FourDoubles fourWrappedRounds(const FourDoubles& x) noexcept {
    constexpr double kMagic = 6755399441055744.0;
    const FourDoubles y = x + kMagic;
    const FourDoubles half = x > 0.0 ? FourDoubles{} + 0.5 : FourDoubles{} - 0.5;
    const FourDoubles away = x - (y - kMagic) == half ? 2.0 * half : FourDoubles{};
    return y + away;
}

// round(scale x out) with halves away from zero, modulo 2^32; amplitude and depth (0..1) keep
// it within the exact range of wrappedRound. Eight at a time, the low halves of the two vectors of
// results joined by two permutes and a blend, where the compiler's own narrowing takes five
// shuffles.
[[gnu::always_inline]] inline void phaseShifts(const float* out, double scale, std::uint32_t* shift,
                                               int n) noexcept {
    using EightDoubles = double __attribute__((vector_size(64)));
    int s = 0;
    for (; s + 8 <= n; s += 8) {
        EightFloats x;
        std::memcpy(&x, out + s, sizeof x);
        const EightDoubles v = scale * __builtin_convertvector(x, EightDoubles);
        const auto low = std::bit_cast<EightPhases>(
            fourWrappedRounds(__builtin_shufflevector(v, v, 0, 1, 2, 3)));
        const auto high = std::bit_cast<EightPhases>(
            fourWrappedRounds(__builtin_shufflevector(v, v, 4, 5, 6, 7)));
        const EightPhases y = __builtin_shufflevector(low, high, 0, 2, 4, 6, 8, 10, 12, 14);
        std::memcpy(shift + s, &y, sizeof y);
    }
    for (; s < n; ++s)
        shift[s] = wrappedRound(scale * static_cast<double>(out[s]));
}

// The operator's block with a warp of the given shape, eight samples at a time.
template <WarpShape kShape, VectorWidth kWidth>
[[gnu::always_inline]] inline void shapedBlock(FmOperator& op, const std::uint32_t* modulation,
                                               float* out, int n) noexcept {
    // Locals, so that the stores to out cannot be taken to change them.
    const std::uint32_t phase = op.phase;
    const std::uint32_t increment = op.increment;
    const float warp = op.warp;
    op.phase = phase + increment * static_cast<std::uint32_t>(n);
    EightPhases p = phase + increment * EightPhases{0, 1, 2, 3, 4, 5, 6, 7};
    int s = 0;
    for (; s + 8 <= n; s += 8) {
        EightPhases m;
        std::memcpy(&m, modulation + s, sizeof m);
        const EightFloats y = eightOutputs<kShape, kWidth>(p + m, warp);
        std::memcpy(out + s, &y, sizeof y);
        p += increment * 8u;
    }
    if (s == n) return;
    // The last few samples through a whole vector: the spare lanes' phases are as good as any.
    EightPhases m = {};
    float y[8];
    for (int k = 0; k < n - s; ++k)
        m[k] = modulation[s + k];
    const EightFloats tail = eightOutputs<kShape, kWidth>(p + m, warp);
    std::memcpy(y, &tail, sizeof y);
    for (int k = 0; k < n - s; ++k)
        out[s + k] = y[k];
}

// One operator's block: the operator, what it adds to its phase per sample, and its output.
struct OperatorTask {
    FmOperator* op;
    const std::uint32_t* modulation;
    float* out;
};

// The operator's block (see FmOperator::processBlock).
template <VectorWidth kWidth>
[[gnu::always_inline]] inline void operatorBlock(FmOperator& op, const std::uint32_t* modulation,
                                                 float* out, int n) noexcept {
    if (op.warp > 0.0f) return shapedBlock<WarpShape::Rounder, kWidth>(op, modulation, out, n);
    if (op.warp < 0.0f) return shapedBlock<WarpShape::Triangle, kWidth>(op, modulation, out, n);
    shapedBlock<WarpShape::Sine, kWidth>(op, modulation, out, n);
}

void operatorBlockNarrow(FmOperator& op, const std::uint32_t* modulation, float* out,
                         int n) noexcept {
    operatorBlock<VectorWidth::Narrow>(op, modulation, out, n);
}

#if ZV_WIDE_VECTORS
ZV_WIDE_TARGET void operatorBlockWide(FmOperator& op, const std::uint32_t* modulation, float* out,
                                      int n) noexcept {
    operatorBlock<VectorWidth::Wide>(op, modulation, out, n);
}
#endif

} // namespace

void FmOperator::processBlock(const std::uint32_t* modulation, float* out, int n,
                              VectorWidth width) noexcept {
#if ZV_WIDE_VECTORS
    if (width == VectorWidth::Wide && hasWideVectors())
        return operatorBlockWide(*this, modulation, out, n);
#else
    (void)width;
#endif
    operatorBlockNarrow(*this, modulation, out, n);
}

namespace {

// Incoming edges of each operator: {source operator, edge bit}.
struct Edge {
    int from;
    std::uint8_t bit;
};
constexpr Edge kIncoming[4][3] = {
    {},
    {{0, 0x01}},
    {{0, 0x02}, {1, 0x08}},
    {{0, 0x04}, {1, 0x10}, {2, 0x20}},
};
constexpr int kIncomingCount[4] = {0, 1, 2, 3};

// The run order for each set of operators that hear another (bit i: operator i + 1): those that
// hear none first, then the others in order (each after all it hears). The first ones' work fills
// the time the phase shifts of a modulated operator's modulators take to reach it, which would
// otherwise hold up the operators behind it.
constexpr auto kRunOrders = [] {
    std::array<std::uint8_t, 16> orders{};
    for (unsigned heard = 0; heard < 16; ++heard) {
        unsigned order = 0;
        int count = 0;
        for (const unsigned hears : {0u, 1u})
            for (unsigned i = 0; i < 4; ++i)
                if (((heard >> i) & 1u) == hears) order |= i << 2 * count++;
        orders[heard] = static_cast<std::uint8_t>(order);
    }
    return orders;
}();

} // namespace

FmNetworkPlan FmNetworkPlan::make(const FmOperator ops[4], std::uint16_t routingWord, float depth,
                                  float feedback, std::uint8_t audible) noexcept {
    constexpr double kScale = 4294967296.0;
    FmNetworkPlan plan;
    plan.edges = static_cast<std::uint8_t>(routingWord & 0xFFu);
    plan.active = audible & 0x0F;
    for (int i = 0; i < 3; ++i) {
        plan.modulationScale[i] = static_cast<double>(ops[i].amplitude) * depth * kScale;
        if ((plan.edges & kOutgoingEdges[i]) && plan.modulationScale[i] != 0.0)
            plan.active |= static_cast<std::uint8_t>(1u << i);
    }
    if (feedback > 0.0f) {
        plan.feedbackScale = static_cast<double>(ops[3].amplitude) * feedback * kScale;
        if (plan.feedbackScale != 0.0) plan.active |= 0x08;
    }
    unsigned hearing = 0;
    for (int i = 1; i < 4; ++i) {
        for (int k = 0; k < kIncomingCount[i]; ++k) {
            const Edge edge = kIncoming[i][k];
            if ((plan.edges & edge.bit) && (plan.active & (1u << edge.from)))
                plan.heard[i] |= static_cast<std::uint8_t>(1u << edge.from);
        }
        if (plan.heard[i] != 0) hearing |= 1u << i;
    }
    plan.order = kRunOrders[hearing];
    return plan;
}

namespace {

// The phase shift of an operator that nothing modulates.
constexpr std::uint32_t kNoModulation[FmNetworkPlan::kMaxBlock] = {};

using ContributionRows = std::uint32_t[3][FmNetworkPlan::kMaxBlock];

// The contribution rows of the operators below that operator i hears, into rows; their count.
[[gnu::always_inline]] inline int heardRows(const FmNetworkPlan& plan, int i,
                                            const ContributionRows& contribution,
                                            const std::uint32_t* (&rows)[3]) noexcept {
    int count = 0;
    for (unsigned from = plan.heard[i]; from != 0; from &= from - 1)
        rows[count++] = contribution[std::countr_zero(from)];
    return count;
}

// sum = the wrapped sum of two or three rows over n samples (only the wrapped sum reaches an
// operator, so the order of the terms does not matter).
[[gnu::always_inline]] inline void addRows(const std::uint32_t* const (&rows)[3], int count,
                                           std::uint32_t* sum, int n) noexcept {
    for (int s = 0; s < n; ++s)
        sum[s] = rows[0][s] + rows[1][s];
    if (count == 3)
        for (int s = 0; s < n; ++s)
            sum[s] += rows[2][s];
}

// What the operators below add to operator i's phase over n samples, in phase units modulo 2^32:
// their contribution rows summed into `sum`, or the one row itself, or zeros.
[[gnu::always_inline]] inline const std::uint32_t* incoming(const FmNetworkPlan& plan, int i,
                                                            const ContributionRows& contribution,
                                                            std::uint32_t* sum, int n) noexcept {
    const std::uint32_t* rows[3];
    const int count = heardRows(plan, i, contribution, rows);
    // A lone row is used where it is and no row needs no zeros written: small fills and copies
    // would cost a library call each, operator by operator and voice by voice.
    if (count == 0) return kNoModulation;
    if (count == 1) return rows[0];
    addRows(rows, count, sum, n);
    return sum;
}

// incoming written whole to `out`, as a sum in every case: a row missing to a pair is read as
// zeros, where a copy or a fill would be a library call (and the vectors live across it
// spilled).
[[gnu::always_inline]] inline void incomingTo(const FmNetworkPlan& plan, int i,
                                              const ContributionRows& contribution,
                                              std::uint32_t* out, int n) noexcept {
    const std::uint32_t* rows[3] = {kNoModulation, kNoModulation, kNoModulation};
    const int count = heardRows(plan, i, contribution, rows);
    addRows(rows, count, out, n);
}

// Zeros over n samples. The zero is hidden from the compiler, which would otherwise make the loop
// a library call: for a row this short the call costs more than the stores, and the vectors live
// across it are spilled.
[[gnu::always_inline]] inline void clearRow(float* out, int n) noexcept {
    float zero = 0.0f;
    __asm__("" : "+x"(zero));
    for (int s = 0; s < n; ++s)
        out[s] = zero;
}

// One voice's network over n samples, operator by operator in the plan's order: start takes the
// next operator and tells whether its block is due (not for one that is silent or waits for its
// own feedback), shift works out its phase shifts once its block has run, and close follows
// operator 4's history once all four have.
class NetworkRun {
public:
    [[gnu::always_inline]] NetworkRun(const FmNetworkPlan& plan, FmOperator* ops,
                                      float* const* outputs, std::uint32_t* feedbackModulation,
                                      int n) noexcept
        : plan_(plan), ops_(ops), outputs_(outputs), feedbackModulation_(feedbackModulation), n_(n),
          order_(plan.order) {}

    [[gnu::always_inline]] bool start(OperatorTask& task) noexcept {
        i_ = static_cast<int>(order_ & 3u);
        order_ >>= 2;
        FmOperator& op = ops_[i_];
        float* out = outputs_[i_];
        if (!(plan_.active & (1u << i_))) {
            op.phase += op.increment * static_cast<std::uint32_t>(n_);
            clearRow(out, n_);
            return false;
        }
        if (i_ == 3 && plan_.feedsBack()) {
            incomingTo(plan_, i_, contribution_, feedbackModulation_, n_);
            return false;
        }
        task = {&op, incoming(plan_, i_, contribution_, sum_, n_), out};
        return true;
    }

    [[gnu::always_inline]] void shift() noexcept {
        if (i_ < 3 && (plan_.edges & kOutgoingEdges[i_]))
            phaseShifts(outputs_[i_], plan_.modulationScale[i_], contribution_[i_], n_);
    }

    [[gnu::always_inline]] void close() noexcept {
        if (plan_.feedsBack()) return;
        FmOperator& op = ops_[3]; // history still follows operator 4
        op.history2 = n_ >= 2 ? outputs_[3][n_ - 2] : op.history1;
        op.history1 = outputs_[3][n_ - 1];
    }

private:
    const FmNetworkPlan& plan_;
    FmOperator* ops_;
    float* const* outputs_;
    std::uint32_t* feedbackModulation_;
    int n_;
    unsigned order_;
    int i_ = 0;
    ContributionRows contribution_;
    std::uint32_t sum_[FmNetworkPlan::kMaxBlock];
};

// FmNetworkPlan::runSources whole in one function per vector width: the operators, their phase
// shifts and the sums between them run without a call and a test of the width each.
template <VectorWidth kWidth>
[[gnu::always_inline]] inline void sources(const FmNetworkPlan& plan, FmOperator ops[4],
                                           float* const outputs[4],
                                           std::uint32_t* feedbackModulation, int n) noexcept {
    NetworkRun run(plan, ops, outputs, feedbackModulation, n);
    for (int k = 0; k < 4; ++k) {
        OperatorTask task{};
        if (!run.start(task)) continue;
        operatorBlock<kWidth>(*task.op, task.modulation, task.out, n);
        run.shift();
    }
    run.close();
}

// Two voices' sources over n samples each, operator beside operator in their plans' orders: each
// operator's block and phase shifts come between the other voice's, on which they do not wait.
template <VectorWidth kWidth>
[[gnu::always_inline]] inline void sourcesPair(const FmSources& a, const FmSources& b,
                                               int n) noexcept {
    NetworkRun first(*a.plan, a.ops, a.outputs, a.feedbackModulation, n);
    NetworkRun second(*b.plan, b.ops, b.outputs, b.feedbackModulation, n);
    for (int k = 0; k < 4; ++k) {
        OperatorTask x{}, y{};
        const bool runsFirst = first.start(x);
        const bool runsSecond = second.start(y);
        if (runsFirst) operatorBlock<kWidth>(*x.op, x.modulation, x.out, n);
        if (runsSecond) operatorBlock<kWidth>(*y.op, y.modulation, y.out, n);
        if (runsFirst) first.shift();
        if (runsSecond) second.shift();
    }
    first.close();
    second.close();
}

void sourcesPairNarrow(const FmSources& a, const FmSources& b, int n) noexcept {
    sourcesPair<VectorWidth::Narrow>(a, b, n);
}

#if ZV_WIDE_VECTORS
ZV_WIDE_TARGET void sourcesPairWide(const FmSources& a, const FmSources& b, int n) noexcept {
    sourcesPair<VectorWidth::Wide>(a, b, n);
}
#endif

void sourcesNarrow(const FmNetworkPlan& plan, FmOperator ops[4], float* const outputs[4],
                   std::uint32_t* feedbackModulation, int n) noexcept {
    sources<VectorWidth::Narrow>(plan, ops, outputs, feedbackModulation, n);
}

#if ZV_WIDE_VECTORS
ZV_WIDE_TARGET void sourcesWide(const FmNetworkPlan& plan, FmOperator ops[4],
                                float* const outputs[4], std::uint32_t* feedbackModulation,
                                int n) noexcept {
    sources<VectorWidth::Wide>(plan, ops, outputs, feedbackModulation, n);
}
#endif

} // namespace

void FmNetworkPlan::runBlock(FmOperator ops[4], float (*outputs)[kMaxBlock], int n) const noexcept {
    float* const rows[4] = {outputs[0], outputs[1], outputs[2], outputs[3]};
    if (!feedsBack()) return runSources(ops, rows, nullptr, n);
    std::uint32_t modulation[kMaxBlock];
    runSources(ops, rows, modulation, n);
    feedBack(ops[3], modulation, outputs[3], n);
}

void FmNetworkPlan::feedBack(FmOperator& op, const std::uint32_t* modulation, float* out,
                             int n) const noexcept {
    for (int s = 0; s < n; ++s) {
        const std::int64_t self =
            roundHalfAway(feedbackPhase<double>(op.history1, op.history2, feedbackScale));
        out[s] = op.process(modulation[s] + static_cast<std::uint32_t>(self));
        op.history2 = op.history1;
        op.history1 = out[s];
    }
}

void FmNetworkPlan::runSources(FmOperator ops[4], float* const outputs[4],
                               std::uint32_t* feedbackModulation, int n) const noexcept {
#if ZV_WIDE_VECTORS
    if (hasWideVectors()) return sourcesWide(*this, ops, outputs, feedbackModulation, n);
#endif
    sourcesNarrow(*this, ops, outputs, feedbackModulation, n);
}

void FmNetworkPlan::runSourcesPair(const FmSources& a, const FmSources& b, int n) noexcept {
#if ZV_WIDE_VECTORS
    if (hasWideVectors()) return sourcesPairWide(a, b, n);
#endif
    sourcesPairNarrow(a, b, n);
}

void runFmNetwork(FmOperator ops[4], std::uint16_t routingWord, float depth, float outputs[4],
                  float feedback) noexcept {
    float block[4][FmNetworkPlan::kMaxBlock];
    FmNetworkPlan::make(ops, routingWord, depth, feedback, 0x0F).runBlock(ops, block, 1);
    for (int i = 0; i < 4; ++i)
        outputs[i] = block[i][0];
}

} // namespace zorvalinth::dsp
