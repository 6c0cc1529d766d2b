// The filter and gate lanes run on vectors (eight floats, four doubles) kept inside this file's
// inline code; a call between code built for different targets never passes one, so the note
// that their calling convention depends on AVX does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "engine/VoiceLanes.h"
#include "engine/WideVectors.h"
#include "platform/ovsp/ovsp_reverb_lanes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <type_traits>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if ZV_WIDE_VECTORS
#include <immintrin.h>
#endif

namespace zorvalinth::dsp {

namespace {

constexpr int kMaxLanes = VoiceLanes::kMaxLanes;
constexpr int kMaxSamples = VoiceBlock::kMaxSamples;

// One filter or gate with the block signal it runs over; none (both null) for a spare lane.
template <class Processor> struct Lane {
    Processor* processor;
    float* signal;
};

// True while this thread flushes subnormal results to zero and reads subnormal inputs as zero
// (the plug-in sets both around its process call). Only read: a caller without them (the engine
// driven alone by tests or benchmarks) keeps the filters' per-sample flush and so exactly the
// arithmetic it always had, and the mode of the caller's thread is never touched.
bool denormalsAreFlushed() noexcept {
#if defined(__SSE__) || defined(__x86_64__)
    constexpr unsigned kFlushToZero = 0x8000;
    constexpr unsigned kDenormalsAreZero = 0x0040;
    constexpr unsigned kBoth = kFlushToZero | kDenormalsAreZero;
    return (_mm_getcsr() & kBoth) == kBoth;
#else
    return false;
#endif
}

// V floats to a vector: one filter per lane.
template <int V> struct FloatLanesOf {
    using type [[gnu::vector_size(V * sizeof(float))]] = float;
};
template <int V> using FloatLanes = typename FloatLanesOf<V>::type;

// The lanes of one filter topology in G vectors of V lanes, each record's fields spread across
// its vector's lanes. Zeros make the spare lanes a silent filter.
template <template <class> class Record, int V, int G> struct FilterVectors {
    using Lanes = FloatLanes<V>;
    static constexpr int kFields = sizeof(Record<float>) / sizeof(float);
    static constexpr int kStates = Record<float>::kStates;
    static_assert(std::is_trivially_copyable_v<Record<float>> &&
                  sizeof(Record<float>) == kFields * sizeof(float) &&
                  sizeof(Record<Lanes>) == kFields * sizeof(Lanes));

    // In a union, so that the records' zero initialisers do not clear them (with a string store)
    // before the constructor sets every field.
    union {
        Record<Lanes> record[G];
    };
    ovsp_morla_filters::DriveOf<Lanes> drive[G];
    Lanes resonance[G];

    // Each vector's fields put together in registers from its lanes' records, read where they
    // are: writing lane by lane into the vectors in memory would leave every vector's first read
    // waiting for its lanes' stores to reach the cache.
    [[gnu::always_inline]] FilterVectors(Record<float> ovsp_morla_filters::*topology,
                                         const Lane<ovsp_morla_filters>* lanes,
                                         int count) noexcept {
        static constexpr Record<float> kSilent{};
        const Record<float>* source[G * V];
        float gain[G * V], inverse[G * V], q[G * V];
        for (int l = 0; l < G * V; ++l) {
            const ovsp_morla_filters* f = l < count ? lanes[l].processor : nullptr;
            source[l] = f != nullptr ? &(f->*topology) : &kSilent;
            gain[l] = f != nullptr ? f->drive : 0.0f;
            inverse[l] = f != nullptr ? f->inverseDrive : 0.0f;
            q[l] = f != nullptr ? f->q : 0.0f;
        }
        for (int g = 0; g < G; ++g) {
            for (int i = 0; i < kFields; ++i) {
                Lanes column;
                for (int j = 0; j < V; ++j)
                    std::memcpy(&column[j], field(source[g * V + j], i), sizeof(float));
                std::memcpy(reinterpret_cast<unsigned char*>(&record[g]) + i * sizeof(Lanes),
                            &column, sizeof(Lanes));
            }
            for (int j = 0; j < V; ++j) {
                drive[g].gain[j] = gain[g * V + j];
                drive[g].inverse[j] = inverse[g * V + j];
                resonance[g][j] = q[g * V + j];
            }
        }
    }

    // The states back to the lanes' records; the coefficients there are as they were.
    [[gnu::always_inline]] void store(Record<float> ovsp_morla_filters::*topology,
                                      const Lane<ovsp_morla_filters>* lanes, int count) noexcept {
        for (int l = 0; l < count; ++l) {
            if (lanes[l].processor == nullptr) continue;
            auto* fields = reinterpret_cast<unsigned char*>(&(lanes[l].processor->*topology));
            for (int i = 0; i < kStates; ++i)
                std::memcpy(fields + i * sizeof(float), place(l, i), sizeof(float));
        }
    }

    // Where a record keeps field i.
    [[nodiscard]] static const unsigned char* field(const Record<float>* record, int i) noexcept {
        return reinterpret_cast<const unsigned char*>(record) + i * sizeof(float);
    }

    // Where lane l keeps field i.
    [[nodiscard]] const unsigned char* place(int l, int i) const noexcept {
        return reinterpret_cast<const unsigned char*>(&record[l / V]) +
               (i * V + l % V) * sizeof(float);
    }

    // Sample s of every lane, read from and written back to its signal.
    template <int Type, bool Flush>
    [[gnu::always_inline]] void step(float* const (&signals)[G * V], int s) noexcept {
        for (int g = 0; g < G; ++g) {
            const Lanes y =
                record[g].template step<Type, Flush>(read(signals, g, s), drive[g], resonance[g]);
            for (int i = 0; i < V; ++i)
                signals[g * V + i][s] = y[i];
        }
    }

    // Sample s of every lane, read from its signal, its output to y.
    template <int Type, bool Flush>
    [[gnu::always_inline]] void run(float* const (&signals)[G * V], int s, Lanes (&y)[G]) noexcept {
        for (int g = 0; g < G; ++g)
            y[g] =
                record[g].template step<Type, Flush>(read(signals, g, s), drive[g], resonance[g]);
    }

    // Sample s of vector g's lanes.
    [[gnu::always_inline]] static Lanes read(float* const (&signals)[G * V], int g,
                                             int s) noexcept {
        Lanes x;
        for (int i = 0; i < V; ++i)
            x[i] = signals[g * V + i][s];
        return x;
    }
};

// Each lane's block signal; the spare lanes share a block of zeros (a sample is read in before
// any lane writes it).
template <int Lanes> struct LaneSignals {
    float spare[kMaxSamples];
    float* at[Lanes];

    LaneSignals(const Lane<ovsp_morla_filters>* lanes, int count, int n) noexcept {
        std::fill_n(spare, n, 0.0f);
        for (int l = 0; l < Lanes; ++l)
            at[l] = l < count && lanes[l].signal != nullptr ? lanes[l].signal : spare;
    }
    LaneSignals(const LaneSignals&) = delete;
    LaneSignals& operator=(const LaneSignals&) = delete;
};

// Runs `count` filters of one topology over n samples in G vectors of V lanes, the records in
// registers for the whole block. Each sample waits on the one before it, so moving the signals
// in and out of the vectors inside the loop fills otherwise idle slots. Without
// FlushEachSample (flush-to-zero and denormals-are-zero set) only the last sample flushes the
// states, so the flushed states stored back are the very bits the flushing loop leaves,
// whatever runs next.
template <template <class> class Record, int Type, bool FlushEachSample, int V, int G>
[[gnu::always_inline]] inline void runLanes(Record<float> ovsp_morla_filters::*topology,
                                            const Lane<ovsp_morla_filters>* lanes, int count,
                                            int n) noexcept {
    FilterVectors<Record, V, G> vectors(topology, lanes, count);
    LaneSignals<G * V> signals(lanes, count, n);
    for (int s = 0; s < n - 1; ++s)
        vectors.template step<Type, FlushEachSample>(signals.at, s);
    vectors.template step<Type, true>(signals.at, n - 1);
    vectors.store(topology, lanes, count);
}

// The lanes in as few vectors of V as hold them.
template <template <class> class Record, int Type, bool FlushEachSample, int V, int G = 1>
[[gnu::always_inline]] inline void runVectors(Record<float> ovsp_morla_filters::*topology,
                                              const Lane<ovsp_morla_filters>* lanes, int count,
                                              int n) noexcept {
    if constexpr (G * V < kMaxLanes)
        if (count > G * V)
            return runVectors<Record, Type, FlushEachSample, V, G + 1>(topology, lanes, count, n);
    runLanes<Record, Type, FlushEachSample, V, G>(topology, lanes, count, n);
}

template <template <class> class Record, int Type, bool FlushEachSample>
void runNarrow(Record<float> ovsp_morla_filters::*topology, const Lane<ovsp_morla_filters>* lanes,
               int count, int n) noexcept {
    runVectors<Record, Type, FlushEachSample, 4>(topology, lanes, count, n);
}

#if ZV_WIDE_VECTORS
// Eight lanes to a vector. The same operations in the same order per lane (no fused
// multiply-add: the target adds AVX2 only), so every lane's bits are those of four to a vector.
template <template <class> class Record, int Type, bool FlushEachSample>
ZV_WIDE_TARGET void runWide(Record<float> ovsp_morla_filters::*topology,
                            const Lane<ovsp_morla_filters>* lanes, int count, int n) noexcept {
    runVectors<Record, Type, FlushEachSample, 8>(topology, lanes, count, n);
}
#endif

template <template <class> class Record, int Type>
void runFilters(Record<float> ovsp_morla_filters::*topology, const Lane<ovsp_morla_filters>* lanes,
                int count, int n, VoiceLanes::LaneVectors vectors) noexcept {
    const bool flushEachSample = !denormalsAreFlushed();
#if ZV_WIDE_VECTORS
    // Up to four lanes fill one vector of four: wider vectors would only add spare lanes.
    if (vectors == VoiceLanes::LaneVectors::Wide && hasWideVectors() && count > 4)
        return flushEachSample ? runWide<Record, Type, true>(topology, lanes, count, n)
                               : runWide<Record, Type, false>(topology, lanes, count, n);
#else
    (void)vectors;
#endif
    return flushEachSample ? runNarrow<Record, Type, true>(topology, lanes, count, n)
                           : runNarrow<Record, Type, false>(topology, lanes, count, n);
}

// Calls visit.template operator()<Record, Type>(topology) with the record type `type` runs on;
// nothing for a type the filters do not have.
template <class Visit> void withTopology(int type, Visit&& visit) noexcept {
    using F = ovsp_morla_filters;
    switch (type) {
    case 0:
        return visit.template operator()<F::StateVariableOf, 0>(&F::svf);
    case 1:
        return visit.template operator()<F::StateVariableOf, 1>(&F::svf);
    case 2:
        return visit.template operator()<F::StateVariableOf, 2>(&F::svf);
    case 3:
        return visit.template operator()<F::LadderOf, 3>(&F::ladder);
    case 4:
        return visit.template operator()<F::LadderOf, 4>(&F::ladder);
    case 5:
        return visit.template operator()<F::LadderOf, 5>(&F::ladder);
    case 6:
        return visit.template operator()<F::LadderOf, 6>(&F::diode);
    case 7:
        return visit.template operator()<F::SallenKeyOf, 7>(&F::sallenKey);
    case 8:
        return visit.template operator()<F::SallenKeyOf, 8>(&F::sallenKey);
    case 9:
        return visit.template operator()<F::Korg35Of, 9>(&F::korg35);
    case 10:
        return visit.template operator()<F::Korg35Of, 10>(&F::korg35);
    default:
        return;
    }
}

void runFilters(int type, const Lane<ovsp_morla_filters>* lanes, int count, int n,
                VoiceLanes::LaneVectors vectors) noexcept {
    withTopology(type, [&]<template <class> class Record, int Type>(
                           Record<float> ovsp_morla_filters::*topology) noexcept {
        runFilters<Record, Type>(topology, lanes, count, n, vectors);
    });
}

// Four gate lanes or voices, one to an element (GCC vector extension: two vector operations
// without AVX), and four lanes' block samples.
using Quad = double __attribute__((vector_size(32)));
using QuadSamples = float __attribute__((vector_size(16)));

[[gnu::always_inline]] inline Quad quadAt(const double* lanes) noexcept {
    Quad q;
    std::memcpy(&q, lanes, sizeof q);
    return q;
}

[[gnu::always_inline]] inline void putQuad(double* lanes, const Quad& q) noexcept {
    std::memcpy(lanes, &q, sizeof q);
}

// Whether a and b are the same four doubles bit for bit (so a zero's sign or a NaN counts too).
[[gnu::always_inline]] inline bool sameQuadBits(const Quad& a, const Quad& b) noexcept {
    using Bits = decltype(a < b);
    const Bits same = std::bit_cast<Bits>(a) == std::bit_cast<Bits>(b);
    return (same[0] & same[1] & same[2] & same[3]) != 0;
}

constexpr int kGroupVoices = 4;
constexpr int kGroupLanes = 2 * kGroupVoices;
static_assert(VoiceLanes::kMaxVoices == 2 * kGroupVoices && kMaxLanes == 2 * kGroupLanes);

// The gates of the voices in groups of four: a group's left lanes make one vector, its right
// lanes the next, so that both sides of a voice share the circuit factors of its (left)
// vactrol's conductance. A voice's lanes: see laneOf.
[[nodiscard]] constexpr int laneOf(int voice, int side) noexcept {
    return voice / kGroupVoices * kGroupLanes + side * kGroupVoices + voice % kGroupVoices;
}

// The columns of the lanes and voices: the block signals and the circuits' states per lane, the
// circuit constants per voice (the sides' are the same), and per sample each voice's
// conductance and each four lanes' gains, worked out ahead of the recursion. Spare lanes and
// voices are silent, settled circuits on a silent signal. GateLanes sets every entry but the
// per-sample ones of groups that do not run: a zeroing of the whole, for the spare entries, takes
// a slow string store.
struct GateColumns {
    float* signal[kMaxLanes];
    double s1[kMaxLanes];
    double s2[kMaxLanes];
    double halfPeriod[VoiceLanes::kMaxVoices];
    double invC[VoiceLanes::kMaxVoices];
    double gR[VoiceLanes::kMaxVoices];
    double rOff[VoiceLanes::kMaxVoices];
    double g[kMaxSamples][VoiceLanes::kMaxVoices];
    Quad gain[kMaxSamples][kMaxLanes / kGroupVoices]; // a group's left lanes, then its right
    float silence[kMaxSamples];                       // the spare lanes' input
};

// Four lanes' circuits with their states in registers while a block runs.
struct CircuitQuad {
    float* const* signal;
    Quad s1, s2;

    [[gnu::always_inline]] static CircuitQuad at(const GateColumns& q, int l) noexcept {
        return {q.signal + l, quadAt(q.s1 + l), quadAt(q.s2 + l)};
    }

    [[gnu::always_inline]] void store(GateColumns& q, int l) const noexcept {
        putQuad(q.s1 + l, s1);
        putQuad(q.s2 + l, s2);
    }

    // The lanes' input at sample s.
    [[gnu::always_inline]] Quad read(int s) const noexcept {
        const QuadSamples in = {signal[0][s], signal[1][s], signal[2][s], signal[3][s]};
        return __builtin_convertvector(in, Quad);
    }

    // The lanes' samples s..s+3, a sample to a vector: four loads and a transpose instead of
    // sixteen loads and insertions.
    [[gnu::always_inline]] void readFour(int s, QuadSamples (&x)[4]) const noexcept {
        for (int k = 0; k < 4; ++k)
            std::memcpy(&x[k], signal[k] + s, sizeof x[k]);
        ovsp_reverb_lanes::transpose(x);
    }

    // Four samples' outputs, a sample to a vector, to the lanes' samples s..s+3.
    [[gnu::always_inline]] void writeFour(int s, QuadSamples (&y)[4]) const noexcept {
        ovsp_reverb_lanes::transpose(y);
        for (int k = 0; k < 4; ++k)
            std::memcpy(signal[k] + s, &y[k], sizeof y[k]);
    }

    // One sample of the recursion.
    [[gnu::always_inline]] QuadSamples recur(const Quad& driven, const Quad& t,
                                             const LpgFactors<Quad>& f) noexcept {
        return __builtin_convertvector(LpgCircuit::recur(driven, s1, s2, t, f), QuadSamples);
    }

    // The lanes' output at sample s.
    [[gnu::always_inline]] void write(int s, const QuadSamples& y) const noexcept {
        for (int k = 0; k < 4; ++k)
            signal[k][s] = y[k];
    }
};

// A sample's four lanes as doubles, each half converted on its own: GCC 12 converts the four in
// halves too, but takes one through memory.
[[gnu::always_inline]] inline Quad doublesOf(const QuadSamples& x) noexcept {
#if defined(__SSE2__)
    using Pair = double __attribute__((vector_size(16)));
    const auto f = reinterpret_cast<__m128>(x);
    const auto low = reinterpret_cast<Pair>(_mm_cvtps_pd(f));
    const auto high = reinterpret_cast<Pair>(_mm_cvtps_pd(_mm_movehl_ps(f, f)));
    return __builtin_shufflevector(low, high, 0, 1, 2, 3);
#else
    return __builtin_convertvector(x, Quad);
#endif
}

// A group of voices: their circuit constants, and both sides' circuits.
struct GateGroup {
    Quad t, invC, gR, rOff;
    CircuitQuad left, right;

    [[gnu::always_inline]] static GateGroup at(const GateColumns& q, int group) noexcept {
        const int v = group * kGroupVoices;
        const int l = group * kGroupLanes;
        return {quadAt(q.halfPeriod + v), quadAt(q.invC + v),
                quadAt(q.gR + v),         quadAt(q.rOff + v),
                CircuitQuad::at(q, l),    CircuitQuad::at(q, l + kGroupVoices)};
    }

    [[gnu::always_inline]] void store(GateColumns& q, int group) const noexcept {
        left.store(q, group * kGroupLanes);
        right.store(q, group * kGroupLanes + kGroupVoices);
    }

    // Sample s at the voices' factors f, the inputs read from the lanes' signals.
    template <bool Stereo>
    [[gnu::always_inline]] void run(const GateColumns& q, int group, int s,
                                    const LpgFactors<Quad>& f) noexcept {
        run<Stereo>(q, group, s, left.read(s), Stereo ? right.read(s) : Quad{}, f);
    }

    // Sample s of the given inputs: each side's recursion on its flushed input.
    template <bool Stereo>
    [[gnu::always_inline]] void run(const GateColumns& q, int group, int s, const Quad& leftIn,
                                    const Quad& rightIn, const LpgFactors<Quad>& f) noexcept {
        left.write(s, recur(left, q.gain[s][2 * group], leftIn, f));
        if constexpr (Stereo) right.write(s, recur(right, q.gain[s][2 * group + 1], rightIn, f));
    }

    // The same with the outputs (left, right) given back instead of written.
    template <bool Stereo>
    [[gnu::always_inline]] void step(const GateColumns& q, int group, int s, const Quad& leftIn,
                                     const Quad& rightIn, const LpgFactors<Quad>& f,
                                     QuadSamples (&out)[2]) noexcept {
        out[0] = recur(left, q.gain[s][2 * group], leftIn, f);
        if constexpr (Stereo) out[1] = recur(right, q.gain[s][2 * group + 1], rightIn, f);
    }

    // The factors of the voices' conductances at sample s (their divisions fill the recursions'
    // waits).
    [[gnu::always_inline]] LpgFactors<Quad> factorsAt(const GateColumns& q, int group,
                                                      int s) const noexcept {
        return LpgCircuit::factors(quadAt(q.g[s] + group * kGroupVoices), t, invC, gR, rOff);
    }

    // One side's recursion on its input.
    [[gnu::always_inline]] QuadSamples recur(CircuitQuad& side, const Quad& gain, const Quad& in,
                                             const LpgFactors<Quad>& f) const noexcept {
        return side.recur(LpgCircuit::drive(lpgFlushTiny(in), gain, t, f.f), t, f);
    }
};

// `Groups` groups, all of a sample together: each lane's recursion waits on its previous sample,
// the lanes beside it fill that wait. Without Stereo the right lanes are all spare and do not
// run. Held: every voice's conductance holds through the block, so each group's factors are
// worked out once (the same bits as per sample, without the divisions).
template <int Groups, bool Held = false> struct GateGroups {
    GateGroup group[Groups];
    LpgFactors<Quad> held[Held ? Groups : 1];

    [[gnu::always_inline]] explicit GateGroups(const GateColumns& q) noexcept {
        for (int i = 0; i < Groups; ++i) {
            group[i] = GateGroup::at(q, i);
            if constexpr (Held) held[i] = group[i].factorsAt(q, i, 0);
        }
    }

    // Group i's factors at sample s.
    [[gnu::always_inline]] LpgFactors<Quad> factorsAt(const GateColumns& q, int i,
                                                      int s) const noexcept {
        if constexpr (Held) return held[i];
        return group[i].factorsAt(q, i, s);
    }

    template <bool Stereo> [[gnu::always_inline]] void run(const GateColumns& q, int s) noexcept {
#pragma GCC unroll 2 // keeps every state in a register
        for (int i = 0; i < Groups; ++i)
            group[i].template run<Stereo>(q, i, s, factorsAt(q, i, s));
    }

    // The same on inputs given per group and side (each group's left, then its right).
    template <bool Stereo>
    [[gnu::always_inline]] void run(const GateColumns& q, int s,
                                    const Quad (&in)[2 * Groups]) noexcept {
#pragma GCC unroll 2
        for (int i = 0; i < Groups; ++i)
            group[i].template run<Stereo>(q, i, s, in[2 * i], in[2 * i + 1], factorsAt(q, i, s));
    }

    // Samples s..s+3, the inputs read and the outputs written four samples of a lane at a
    // time. All inputs are read before any output is written: the spare lanes share one signal.
    template <bool Stereo>
    [[gnu::always_inline]] void runFour(const GateColumns& q, int s) noexcept {
        constexpr int kSides = Stereo ? 2 : 1;
        QuadSamples x[Groups][kSides][4];
        QuadSamples y[Groups][kSides][4];
        for (int i = 0; i < Groups; ++i) {
            group[i].left.readFour(s, x[i][0]);
            if constexpr (Stereo) group[i].right.readFour(s, x[i][kSides - 1]);
        }
#pragma GCC unroll 4
        for (int j = 0; j < 4; ++j)
#pragma GCC unroll 2
            for (int i = 0; i < Groups; ++i) {
                QuadSamples out[2];
                const Quad right = Stereo ? doublesOf(x[i][kSides - 1][j]) : Quad{};
                group[i].template step<Stereo>(q, i, s + j, doublesOf(x[i][0][j]), right,
                                               factorsAt(q, i, s + j), out);
                for (int side = 0; side < kSides; ++side)
                    y[i][side][j] = out[side];
            }
        for (int i = 0; i < Groups; ++i) {
            group[i].left.writeFour(s, y[i][0]);
            if constexpr (Stereo) group[i].right.writeFour(s, y[i][kSides - 1]);
        }
    }

    [[gnu::always_inline]] void store(GateColumns& q) const noexcept {
        for (int i = 0; i < Groups; ++i)
            group[i].store(q, i);
    }
};

template <int Groups, bool Stereo, bool Held>
[[gnu::always_inline]] inline void runCircuits(GateColumns& q, int n) noexcept {
    GateGroups<Groups, Held> gates(q);
    int s = 0;
    for (; s + 4 <= n; s += 4)
        gates.template runFour<Stereo>(q, s);
    for (; s < n; ++s)
        gates.template run<Stereo>(q, s);
    gates.store(q);
}

template <int Groups, bool Stereo>
[[gnu::always_inline]] inline void runCircuits(GateColumns& q, bool held, int n) noexcept {
    return held ? runCircuits<Groups, Stereo, true>(q, n)
                : runCircuits<Groups, Stereo, false>(q, n);
}

[[gnu::always_inline]] inline void runCircuits(GateColumns& q, int groups, bool stereo, bool held,
                                               int n) noexcept {
    if (groups == 1)
        return stereo ? runCircuits<1, true>(q, held, n) : runCircuits<1, false>(q, held, n);
    return stereo ? runCircuits<2, true>(q, held, n) : runCircuits<2, false>(q, held, n);
}

// The voices' gates as lanes: each voice's left gate, and its right one where the sides differ.
class GateLanes {
public:
    GateLanes(Voice* const* voices, int count, int n) noexcept : voices_(voices), count_(count) {
        for (int v = 0; v < count; ++v) {
            stereo_[v] = voices[v]->gateStereo(0, n);
            anyStereo_ = anyStereo_ || stereo_[v];
        }
    }

    [[nodiscard]] int groups() const noexcept { return (count_ + kGroupVoices - 1) / kGroupVoices; }
    [[nodiscard]] bool anyStereo() const noexcept { return anyStereo_; }
    // Whether every voice's conductance held through the block (known after rampConductances).
    [[nodiscard]] bool held() const noexcept { return held_; }

    // The lanes' signals, states and constants; the spare ones run on silence (their
    // conductances and gains come from rampConductances).
    void load(GateColumns& q, int n) const noexcept {
        for (int v = 0; v < VoiceLanes::kMaxVoices; ++v) {
            for (int side = 0; side < 2; ++side) {
                const int l = laneOf(v, side);
                const bool used = v < count_ && (side == 0 || stereo_[v]);
                q.signal[l] = used ? voiceSide(v, side) : q.silence;
                q.s1[l] = used ? gate(v, side).circuit().s1 : 0.0;
                q.s2[l] = used ? gate(v, side).circuit().s2 : 0.0;
            }
            const bool sounding = v < count_;
            q.halfPeriod[v] = sounding ? gate(v, 0).halfPeriod() : 0.0;
            q.invC[v] = sounding ? gate(v, 0).circuit().invC : 0.0;
            q.gR[v] = sounding ? gate(v, 0).circuit().gR : 0.0;
            q.rOff[v] = sounding ? gate(v, 0).circuit().rOff : 0.0;
        }
        std::fill_n(q.silence, n, 0.0f);
    }

    // Each voice's conductance ramp over the n samples, with the vactrol updates where they fall
    // due, and each lane's gain: none of it depends on the circuits' states or the signals, so
    // the circuits then run the whole block in one go. The ramps run side by side between the
    // samples where some voice updates; spare voices and lanes ramp from zero by zero.
    [[gnu::always_inline]] void rampConductances(GateColumns& q, int n) noexcept {
        Ramps r;
        for (int v = 0; v < VoiceLanes::kMaxVoices; ++v) {
            const LowPassGate::Ramp ramp = v < count_ ? gate(v, 0).ramp() : LowPassGate::Ramp{};
            r.g[v] = ramp.g;
            r.slope[v] = ramp.slope;
            r.lowest[v] = ramp.lowest;
            r.highest[v] = ramp.highest;
            r.gain[laneOf(v, 0)] = r.gain[laneOf(v, 1)] = 0.0;
            if (v < count_) takeGains(r, v);
        }
        // Each voice's next update and the sample after its last one (0 before any), kept here:
        // the gates' own counters move on once, after the block.
        int next[VoiceLanes::kMaxVoices];
        int from[VoiceLanes::kMaxVoices];
        for (int v = 0; v < count_; ++v) {
            next[v] = gate(v, 0).samplesToUpdate();
            from[v] = 0;
        }
        for (int s = 0; s < n;) {
            int end = n;
            for (int v = 0; v < count_; ++v) {
                if (next[v] == s) {
                    LowPassGate& left = gate(v, 0);
                    left.setConductance(r.g[v]); // the update reads where the ramp has got to
                    left.update(voices_[v]->block.cv[s], stereo_[v] ? &gate(v, 1) : nullptr);
                    r.slope[v] = left.ramp().slope;
                    takeGains(r, v);
                    next[v] = s + 1 + left.samplesToUpdate();
                    from[v] = s + 1;
                }
                end = std::min(end, next[v]);
            }
            for (int i = 0; i < groups(); ++i)
                held_ = rampSpan(q, r, i, s, end) && held_;
            s = end;
        }
        for (int v = 0; v < count_; ++v) {
            gate(v, 0).advance(n - from[v]);
            gate(v, 0).setConductance(r.g[v]);
        }
    }

    // The states back, and a mono voice's n samples to both sides.
    void store(const GateColumns& q, int n) const noexcept {
        for (int v = 0; v < count_; ++v)
            for (int side = 0; side < (stereo_[v] ? 2 : 1); ++side) {
                LpgCircuit& circuit = gate(v, side).circuit();
                circuit.s1 = q.s1[laneOf(v, side)];
                circuit.s2 = q.s2[laneOf(v, side)];
            }
        for (int v = 0; v < count_; ++v)
            if (!stereo_[v]) std::copy_n(voices_[v]->block.left, n, voices_[v]->block.right);
    }

private:
    [[nodiscard]] LowPassGate& gate(int v, int side) const noexcept {
        return voices_[v]->lpg[side];
    }
    [[nodiscard]] float* voiceSide(int v, int side) const noexcept {
        return side == 0 ? voices_[v]->block.left : voices_[v]->block.right;
    }

    // The voices' ramps (LowPassGate::Ramp) and their lanes' gains, each set (see GateColumns).
    struct Ramps {
        double g[VoiceLanes::kMaxVoices];
        double slope[VoiceLanes::kMaxVoices];
        double lowest[VoiceLanes::kMaxVoices];
        double highest[VoiceLanes::kMaxVoices];
        double gain[kMaxLanes];
    };

    // The gains of voice v's lanes as they stand.
    void takeGains(Ramps& r, int v) const noexcept {
        for (int side = 0; side < (stereo_[v] ? 2 : 1); ++side)
            r.gain[laneOf(v, side)] = gate(v, side).circuit().gain;
    }

    // Samples from..end-1 of a group's ramps (no update among them after from), its four voices
    // to a vector: g = clamp(g + slope, lowest, highest), as LowPassGate::Ramp takes each; and
    // per sample the lanes' gains. True where every g is where its step leaves it, bit for bit,
    // and so holds through the span (a settled vactrol): then the steps' chain is skipped.
    [[gnu::always_inline]] bool rampSpan(GateColumns& q, Ramps& r, int group, int from,
                                         int end) const noexcept {
        const int v = group * kGroupVoices;
        const int l = group * kGroupLanes;
        Quad g = quadAt(r.g + v);
        const Quad slope = quadAt(r.slope + v);
        const Quad lowest = quadAt(r.lowest + v);
        const Quad highest = quadAt(r.highest + v);
        const Quad leftGain = quadAt(r.gain + l);
        const Quad rightGain = quadAt(r.gain + l + kGroupVoices);
        const auto step = [&](const Quad& previous) {
            const Quad next = previous + slope;
            const Quad raised = next < lowest ? lowest : next;
            return highest < next ? highest : raised;
        };
        const bool holds = sameQuadBits(step(g), g);
        for (int s = from; s < end; ++s) {
            if (!holds) g = step(g);
            putQuad(q.g[s] + v, g);
            q.gain[s][2 * group] = leftGain;
            q.gain[s][2 * group + 1] = rightGain;
        }
        putQuad(r.g + v, g);
        return holds;
    }

    Voice* const* voices_;
    int count_;
    bool stereo_[VoiceLanes::kMaxVoices];
    bool anyStereo_ = false;
    bool held_ = true;
};

// The gates of the voices side by side (see VoiceLanes::gate), in vectors as wide as the target
// the caller is compiled for: first every voice's conductance and gains, then the circuits.
[[gnu::always_inline]] inline void runGates(Voice* const* voices, int count, int n) noexcept {
    GateLanes lanes(voices, count, n);
    GateColumns q;
    lanes.load(q, n);
    lanes.rampConductances(q, n);
    runCircuits(q, lanes.groups(), lanes.anyStereo(), lanes.held(), n);
    lanes.store(q, n);
}

void runGatesNarrow(Voice* const* voices, int count, int n) noexcept {
    runGates(voices, count, n);
}

#if ZV_WIDE_VECTORS
// Four double lanes to a vector instead of two; the same operations in the same order per lane.
ZV_WIDE_TARGET void runGatesWide(Voice* const* voices, int count, int n) noexcept {
    runGates(voices, count, n);
}

// The gates' inputs from the filters' outputs, four lanes to a vector: from each of two filter
// vectors a group's left lanes and then its right ones, or from one both groups' left lanes.
// (Converted whole halves: GCC 12 takes a generic conversion of four lanes through memory.)
template <int G>
[[gnu::always_inline]] ZV_WIDE_TARGET inline void gateInputs(const FloatLanes<8> (&y)[G],
                                                             Quad (&in)[4]) noexcept {
    for (int g = 0; g < G; ++g) {
        in[G == 2 ? 2 * g : 0] = _mm256_cvtps_pd(_mm256_castps256_ps128(y[g]));
        in[G == 2 ? 2 * g + 1 : 2] = _mm256_cvtps_pd(_mm256_extractf128_ps(y[g], 1));
    }
}

// The filters, eight lanes to a vector, and both groups of gates in one sample loop: each
// recursion waits on its own previous sample, so the gates' fill the filters' waits. The filter
// lanes are laid out as the gates' (see laneOf; without Stereo only the left lanes, in one
// vector), so that the filters' outputs pass to the gates in registers. The gates run a sample
// behind, so that neither part of a step waits on the other. Flush-to-zero and
// denormals-are-zero are set (see runLanes). Held: see GateGroups.
template <template <class> class Record, int Type, bool Stereo, bool Held>
ZV_WIDE_TARGET void runFiltersAndGatesWide(Record<float> ovsp_morla_filters::*topology,
                                           const Lane<ovsp_morla_filters>* lanes, GateColumns& q,
                                           int n) noexcept {
    constexpr int kLanes = Stereo ? kMaxLanes : VoiceLanes::kMaxVoices;
    FilterVectors<Record, 8, kLanes / 8> filters(topology, lanes, kLanes);
    LaneSignals<kLanes> signals(lanes, kLanes, n);
    GateGroups<2, Held> gates(q);
    FloatLanes<8> y[kLanes / 8];
    Quad in[4] = {};
    for (int s = 0; s < n - 1; ++s) {
        filters.template run<Type, false>(signals.at, s, y);
        if (s > 0) gates.template run<Stereo>(q, s - 1, in);
        gateInputs(y, in);
    }
    if (n > 1) gates.template run<Stereo>(q, n - 2, in);
    filters.template run<Type, true>(signals.at, n - 1, y);
    gateInputs(y, in);
    gates.template run<Stereo>(q, n - 1, in);
    filters.store(topology, lanes, kLanes);
    gates.store(q);
}

// Filters and gates in one loop where that gives the bits of one after the other: more than four
// voices (two groups of gates), one filter type, flush-to-zero and denormals-are-zero set (as the
// plug-in runs), and each voice's gate as stereo as its filter, which is known before the filter
// runs where the gate has parted for good or the filter is mono. Otherwise returns false, having
// run nothing.
ZV_WIDE_TARGET bool runTogether(Voice* const* voices, int count, int n) noexcept {
    if (count <= kGroupVoices || !denormalsAreFlushed()) return false;
    const int type = voices[0]->filter[0].type;
    bool stereo[VoiceLanes::kMaxVoices];
    bool anyStereo = false;
    for (int v = 0; v < count; ++v) {
        Voice& voice = *voices[v];
        if (voice.filter[0].type != type) return false;
        stereo[v] = voice.filterStereo(0, n);
        if (stereo[v] == voice.lpgMono) return false;
        anyStereo = anyStereo || stereo[v];
    }
    Lane<ovsp_morla_filters> lanes[kMaxLanes]; // those that run, each set (see GateColumns)
    for (int v = 0; v < VoiceLanes::kMaxVoices; ++v)
        for (int side = 0; side < (anyStereo ? 2 : 1); ++side) {
            Voice* voice = v < count && (side == 0 || stereo[v]) ? voices[v] : nullptr;
            lanes[anyStereo ? laneOf(v, side) : v] =
                voice == nullptr
                    ? Lane<ovsp_morla_filters>{nullptr, nullptr}
                    : Lane<ovsp_morla_filters>{&voice->filter[side],
                                               side == 0 ? voice->block.left : voice->block.right};
        }
    GateLanes gates(voices, count, n);
    GateColumns q;
    gates.load(q, n);
    gates.rampConductances(q, n);
    withTopology(type, [&]<template <class> class Record, int Type>(
                           Record<float> ovsp_morla_filters::*topology) noexcept {
        if (anyStereo)
            return gates.held()
                       ? runFiltersAndGatesWide<Record, Type, true, true>(topology, lanes, q, n)
                       : runFiltersAndGatesWide<Record, Type, true, false>(topology, lanes, q, n);
        if (gates.held())
            return runFiltersAndGatesWide<Record, Type, false, true>(topology, lanes, q, n);
        runFiltersAndGatesWide<Record, Type, false, false>(topology, lanes, q, n);
    });
    gates.store(q, n);
    return true;
}
#endif

} // namespace

void VoiceLanes::finish(Voice* const* voices, int count, int n, LaneVectors vectors) noexcept {
    if (count <= 0 || n <= 0) return;
    const VoiceParams& p = *voices[0]->vp;
    if (p.filterType > 0 && p.outputStage != 0 && filterAndGate(voices, count, n, vectors)) return;
    if (p.filterType > 0) filter(voices, count, n, vectors);
    if (p.outputStage != 0) gate(voices, count, n, vectors);
}

void VoiceLanes::filter(Voice* const* voices, int count, int n, LaneVectors vectors) noexcept {
    bool stereo[kMaxVoices];
    for (int v = 0; v < count; ++v)
        stereo[v] = voices[v]->filterStereo(0, n);
    // The voices share their filter type, unless a type the filters refuse left one behind:
    // each type runs as a group of its own.
    bool done[kMaxVoices] = {};
    for (int first = 0; first < count; ++first) {
        if (done[first]) continue;
        const int type = voices[first]->filter[0].type;
        Lane<ovsp_morla_filters> lanes[kMaxLanes] = {};
        int width = 0;
        for (int v = first; v < count; ++v) {
            Voice& voice = *voices[v];
            if (done[v] || voice.filter[0].type != type) continue;
            done[v] = true;
            lanes[width++] = {&voice.filter[0], voice.block.left};
            if (stereo[v]) lanes[width++] = {&voice.filter[1], voice.block.right};
        }
        runFilters(type, lanes, width, n, vectors);
    }
    for (int v = 0; v < count; ++v)
        if (!stereo[v]) std::copy_n(voices[v]->block.left, n, voices[v]->block.right);
}

bool VoiceLanes::filterAndGate(Voice* const* voices, int count, int n,
                               LaneVectors vectors) noexcept {
#if ZV_WIDE_VECTORS
    if (vectors == LaneVectors::Wide && hasWideVectors()) return runTogether(voices, count, n);
#else
    (void)voices;
    (void)count;
    (void)n;
    (void)vectors;
#endif
    return false;
}

void VoiceLanes::gate(Voice* const* voices, int count, int n, LaneVectors vectors) noexcept {
#if ZV_WIDE_VECTORS
    if (vectors == LaneVectors::Wide && hasWideVectors()) return runGatesWide(voices, count, n);
#else
    (void)vectors;
#endif
    runGatesNarrow(voices, count, n);
}

} // namespace zorvalinth::dsp
