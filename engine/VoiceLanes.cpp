// The filter lanes run on vectors of eight floats, kept inside this file's inline code; a call
// between code built for different targets never passes one, so the note that their calling
// convention depends on AVX does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "engine/VoiceLanes.h"
#include "engine/WideVectors.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <type_traits>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace zorvalinth::dsp {

namespace {

constexpr int kMaxLanes = VoiceLanes::kMaxLanes;
constexpr int kMaxSamples = VoiceBlock::kMaxSamples;

// One filter or gate with the block signal it runs over.
template <class Processor> struct Lane {
    Processor* processor;
    float* signal;
};

// Lanes in whole vectors of four: the spare ones run on zeros and are dropped.
int vectorWidth(int count) noexcept {
    return (count + 3) & ~3;
}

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
    static_assert(std::is_trivially_copyable_v<Record<float>> &&
                  sizeof(Record<float>) == kFields * sizeof(float) &&
                  sizeof(Record<Lanes>) == kFields * sizeof(Lanes));

    using Fields = std::array<float, kFields>;

    Record<Lanes> record[G] = {};
    ovsp_morla_filters::DriveOf<Lanes> drive[G] = {};
    Lanes resonance[G] = {};

    [[gnu::always_inline]] FilterVectors(Record<float> ovsp_morla_filters::*topology,
                                         const Lane<ovsp_morla_filters>* lanes,
                                         int count) noexcept {
        for (int l = 0; l < count; ++l) {
            const ovsp_morla_filters& f = *lanes[l].processor;
            const auto fields = std::bit_cast<Fields>(f.*topology);
            for (int i = 0; i < kFields; ++i)
                std::memcpy(place(l, i), &fields[i], sizeof(float));
            drive[l / V].gain[l % V] = f.drive;
            drive[l / V].inverse[l % V] = f.inverseDrive;
            resonance[l / V][l % V] = f.q;
        }
    }

    [[gnu::always_inline]] void store(Record<float> ovsp_morla_filters::*topology,
                                      const Lane<ovsp_morla_filters>* lanes, int count) noexcept {
        for (int l = 0; l < count; ++l) {
            Fields fields;
            for (int i = 0; i < kFields; ++i)
                std::memcpy(&fields[i], place(l, i), sizeof(float));
            lanes[l].processor->*topology = std::bit_cast<Record<float>>(fields);
        }
    }

    // Where lane l keeps field i.
    [[nodiscard]] unsigned char* place(int l, int i) noexcept {
        return reinterpret_cast<unsigned char*>(&record[l / V]) + (i * V + l % V) * sizeof(float);
    }

    // Sample s of every lane, read from and written back to its signal.
    template <int Type, bool Flush>
    [[gnu::always_inline]] void step(float* const (&signals)[G * V], int s) noexcept {
        for (int g = 0; g < G; ++g) {
            Lanes x;
            for (int i = 0; i < V; ++i)
                x[i] = signals[g * V + i][s];
            x = record[g].template step<Type, Flush>(x, drive[g], resonance[g]);
            for (int i = 0; i < V; ++i)
                signals[g * V + i][s] = x[i];
        }
    }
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
    // Spare lanes share a block of zeros: a sample is read in before any lane writes it.
    float spare[kMaxSamples];
    std::fill_n(spare, n, 0.0f);
    float* signals[G * V];
    for (int l = 0; l < G * V; ++l)
        signals[l] = l < count ? lanes[l].signal : spare;
    for (int s = 0; s < n - 1; ++s)
        vectors.template step<Type, FlushEachSample>(signals, s);
    vectors.template step<Type, true>(signals, n - 1);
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

void runFilters(int type, const Lane<ovsp_morla_filters>* lanes, int count, int n,
                VoiceLanes::LaneVectors vectors) noexcept {
    using F = ovsp_morla_filters;
    switch (type) {
    case 0:
        return runFilters<F::StateVariableOf, 0>(&F::svf, lanes, count, n, vectors);
    case 1:
        return runFilters<F::StateVariableOf, 1>(&F::svf, lanes, count, n, vectors);
    case 2:
        return runFilters<F::StateVariableOf, 2>(&F::svf, lanes, count, n, vectors);
    case 3:
        return runFilters<F::LadderOf, 3>(&F::ladder, lanes, count, n, vectors);
    case 4:
        return runFilters<F::LadderOf, 4>(&F::ladder, lanes, count, n, vectors);
    case 5:
        return runFilters<F::LadderOf, 5>(&F::ladder, lanes, count, n, vectors);
    case 6:
        return runFilters<F::LadderOf, 6>(&F::diode, lanes, count, n, vectors);
    case 7:
        return runFilters<F::SallenKeyOf, 7>(&F::sallenKey, lanes, count, n, vectors);
    case 8:
        return runFilters<F::SallenKeyOf, 8>(&F::sallenKey, lanes, count, n, vectors);
    case 9:
        return runFilters<F::Korg35Of, 9>(&F::korg35, lanes, count, n, vectors);
    case 10:
        return runFilters<F::Korg35Of, 10>(&F::korg35, lanes, count, n, vectors);
    default:
        return;
    }
}

// The lanes' gates, one column per value: the circuit's states, constants and gain, and the
// conductance ramp of the voice's (left) vactrol, which a right lane repeats. Zeros make the spare
// lanes a silent, settled circuit.
struct GateColumns {
    double s1[kMaxLanes] = {};
    double s2[kMaxLanes] = {};
    double halfPeriod[kMaxLanes] = {};
    double invC[kMaxLanes] = {};
    double gR[kMaxLanes] = {};
    double rOff[kMaxLanes] = {};
    double gain[kMaxLanes] = {};
    double g[kMaxLanes] = {};
    double slope[kMaxLanes] = {};
    double lowest[kMaxLanes] = {};
    double highest[kMaxLanes] = {};

    void setCircuit(int l, const LowPassGate& gate) noexcept {
        const LpgCircuit& circuit = gate.circuit();
        s1[l] = circuit.s1;
        s2[l] = circuit.s2;
        halfPeriod[l] = gate.halfPeriod();
        invC[l] = circuit.invC;
        gR[l] = circuit.gR;
        rOff[l] = circuit.rOff;
        gain[l] = circuit.gain;
    }
    void setRamp(int l, const LowPassGate::Ramp& ramp) noexcept {
        g[l] = ramp.g;
        slope[l] = ramp.slope;
        lowest[l] = ramp.lowest;
        highest[l] = ramp.highest;
    }
};

// Samples [from, to) of every lane, all lanes of a sample together: the conductance ramps, the
// circuit factors follow from it, the circuit runs. The input flushes here, where it vectorises.
[[gnu::always_inline]] inline void runCircuits(GateColumns& q, double (*x)[kMaxLanes], int from,
                                               int to, int vectors) noexcept {
    for (int s = from; s < to; ++s)
        for (int l = 0; l < vectors; ++l) {
            q.g[l] = std::clamp(q.g[l] + q.slope[l], q.lowest[l], q.highest[l]);
            const double t = q.halfPeriod[l];
            const LpgCircuitFactors f =
                LpgCircuit::factors(q.g[l], t, q.invC[l], q.gR[l], q.rOff[l]);
            const double in = lpgFlushTiny(x[s][l]);
            x[s][l] = LpgCircuit::step(in, q.s1[l], q.s2[l], q.gain[l], t, f);
        }
}

// The voices' gates as lanes: each voice's left gate, and its right one where the sides differ.
class GateLanes {
public:
    GateLanes(Voice* const* voices, int count, int n) noexcept : voices_(voices), count_(count) {
        for (int v = 0; v < count; ++v) {
            Voice& voice = *voices[v];
            lanesOf_[v] = voice.gateStereo(0, n) ? 2 : 1;
            lanes_[width_++] = {&voice.lpg[0], voice.block.left};
            if (lanesOf_[v] == 2) lanes_[width_++] = {&voice.lpg[1], voice.block.right};
        }
    }

    [[nodiscard]] int width() const noexcept { return width_; }

    // The columns and signals of n samples of the lanes; the others stay zero.
    void load(GateColumns& q, double (*x)[kMaxLanes], int vectors, int n) const noexcept {
        for (int v = 0, l = 0; v < count_; l += lanesOf_[v++])
            for (int c = 0; c < lanesOf_[v]; ++c) {
                q.setCircuit(l + c, *lanes_[l + c].processor);
                q.setRamp(l + c, lanes_[l].processor->ramp());
            }
        for (int l = 0; l < width_; ++l)
            for (int s = 0; s < n; ++s)
                x[s][l] = lanes_[l].signal[s];
        for (int l = width_; l < vectors; ++l)
            for (int s = 0; s < n; ++s)
                x[s][l] = 0.0;
    }

    // Runs the vactrol updates due at sample `from` and puts their slopes and gains into the
    // columns. Returns the end of the stretch from there without another update: the next update
    // of any voice, or n.
    int startStretch(GateColumns& q, int from, int n) noexcept {
        int to = n;
        for (int v = 0, l = 0; v < count_; l += lanesOf_[v++]) {
            LowPassGate& left = *lanes_[l].processor;
            updated_[v] = left.samplesToUpdate() == 0;
            if (updated_[v]) {
                left.setConductance(q.g[l]); // the update reads where the ramp has got to
                left.update(voices_[v]->block.cv[from],
                            lanesOf_[v] == 2 ? lanes_[l + 1].processor : nullptr);
                for (int c = 0; c < lanesOf_[v]; ++c) {
                    q.slope[l + c] = left.ramp().slope;
                    q.gain[l + c] = lanes_[l + c].processor->circuit().gain;
                }
            }
            to = std::min(to, from + (updated_[v] ? 1 : 0) + left.samplesToUpdate());
        }
        return to;
    }

    // The stretch [from, to) has run.
    void endStretch(int from, int to) noexcept {
        for (int v = 0, l = 0; v < count_; l += lanesOf_[v++])
            lanes_[l].processor->advance(to - from - (updated_[v] ? 1 : 0));
    }

    // The states and the n samples back, a mono voice's on both sides.
    void store(const GateColumns& q, const double (*x)[kMaxLanes], int n) const noexcept {
        for (int l = 0; l < width_; ++l) {
            LpgCircuit& circuit = lanes_[l].processor->circuit();
            circuit.s1 = q.s1[l];
            circuit.s2 = q.s2[l];
            for (int s = 0; s < n; ++s)
                lanes_[l].signal[s] = static_cast<float>(x[s][l]);
        }
        for (int v = 0, l = 0; v < count_; l += lanesOf_[v++]) {
            lanes_[l].processor->setConductance(q.g[l]);
            if (lanesOf_[v] == 1) std::copy_n(voices_[v]->block.left, n, voices_[v]->block.right);
        }
    }

private:
    Voice* const* voices_;
    int count_;
    Lane<LowPassGate> lanes_[kMaxLanes];
    int lanesOf_[VoiceLanes::kMaxVoices]; // 1 or 2
    bool updated_[VoiceLanes::kMaxVoices];
    int width_ = 0;
};

// The gates of the voices side by side (see VoiceLanes::gate), in vectors as wide as the target
// the caller is compiled for. The samples between two vactrol updates of any voice run as one
// stretch, each lane's slope and gain fixed.
[[gnu::always_inline]] inline void runGates(Voice* const* voices, int count, int n) noexcept {
    GateLanes lanes(voices, count, n);
    const int vectors = vectorWidth(lanes.width());
    GateColumns q;
    double x[kMaxSamples][kMaxLanes];
    lanes.load(q, x, vectors, n);
    for (int from = 0; from < n;) {
        const int to = lanes.startStretch(q, from, n);
        runCircuits(q, x, from, to, vectors);
        lanes.endStretch(from, to);
        from = to;
    }
    lanes.store(q, x, n);
}

void runGatesNarrow(Voice* const* voices, int count, int n) noexcept {
    runGates(voices, count, n);
}

#if ZV_WIDE_VECTORS
// Four double lanes to a vector instead of two; the same operations in the same order per lane.
ZV_WIDE_TARGET void runGatesWide(Voice* const* voices, int count, int n) noexcept {
    runGates(voices, count, n);
}
#endif

} // namespace

void VoiceLanes::finish(Voice* const* voices, int count, int n, LaneVectors vectors) noexcept {
    if (count <= 0 || n <= 0) return;
    const VoiceParams& p = *voices[0]->vp;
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

void VoiceLanes::gate(Voice* const* voices, int count, int n, LaneVectors vectors) noexcept {
#if ZV_WIDE_VECTORS
    if (vectors == LaneVectors::Wide && hasWideVectors()) return runGatesWide(voices, count, n);
#else
    (void)vectors;
#endif
    runGatesNarrow(voices, count, n);
}

} // namespace zorvalinth::dsp
