#include "engine/VoiceLanes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <type_traits>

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

// Runs `count` filters of one topology over n samples. Their records are spread field by field
// into columns of lanes, so that the loop over the lanes of a sample vectorises.
template <class State, int Type>
void runFilters(State ovsp_morla_filters::*topology, const Lane<ovsp_morla_filters>* lanes,
                int count, int n) noexcept {
    constexpr int kFields = sizeof(State) / sizeof(float);
    static_assert(std::is_trivially_copyable_v<State> && sizeof(State) == kFields * sizeof(float));
    using Fields = std::array<float, kFields>;
    const int width = vectorWidth(count);
    float column[kFields][kMaxLanes] = {};
    float gain[kMaxLanes] = {};
    float inverse[kMaxLanes] = {};
    float resonance[kMaxLanes] = {};
    float x[kMaxSamples][kMaxLanes];
    for (int l = 0; l < width; ++l) {
        if (l < count) {
            const ovsp_morla_filters& f = *lanes[l].processor;
            const auto fields = std::bit_cast<Fields>(f.*topology);
            for (int i = 0; i < kFields; ++i)
                column[i][l] = fields[i];
            gain[l] = f.drive;
            inverse[l] = f.inverseDrive;
            resonance[l] = f.q;
        }
        for (int s = 0; s < n; ++s)
            x[s][l] = l < count ? lanes[l].signal[s] : 0.0f;
    }
    for (int s = 0; s < n; ++s)
        for (int l = 0; l < width; ++l) {
            Fields fields;
            for (int i = 0; i < kFields; ++i)
                fields[i] = column[i][l];
            auto state = std::bit_cast<State>(fields);
            x[s][l] = state.template step<Type>(x[s][l], {gain[l], inverse[l]}, resonance[l]);
            fields = std::bit_cast<Fields>(state);
            for (int i = 0; i < kFields; ++i)
                column[i][l] = fields[i];
        }
    for (int l = 0; l < count; ++l) {
        Fields fields;
        for (int i = 0; i < kFields; ++i)
            fields[i] = column[i][l];
        lanes[l].processor->*topology = std::bit_cast<State>(fields);
        for (int s = 0; s < n; ++s)
            lanes[l].signal[s] = x[s][l];
    }
}

void runFilters(int type, const Lane<ovsp_morla_filters>* lanes, int count, int n) noexcept {
    using F = ovsp_morla_filters;
    switch (type) {
    case 0:
        return runFilters<F::StateVariable, 0>(&F::svf, lanes, count, n);
    case 1:
        return runFilters<F::StateVariable, 1>(&F::svf, lanes, count, n);
    case 2:
        return runFilters<F::StateVariable, 2>(&F::svf, lanes, count, n);
    case 3:
        return runFilters<F::Ladder, 3>(&F::ladder, lanes, count, n);
    case 4:
        return runFilters<F::Ladder, 4>(&F::ladder, lanes, count, n);
    case 5:
        return runFilters<F::Ladder, 5>(&F::ladder, lanes, count, n);
    case 6:
        return runFilters<F::Ladder, 6>(&F::diode, lanes, count, n);
    case 7:
        return runFilters<F::SallenKey, 7>(&F::sallenKey, lanes, count, n);
    case 8:
        return runFilters<F::SallenKey, 8>(&F::sallenKey, lanes, count, n);
    case 9:
        return runFilters<F::Korg35, 9>(&F::korg35, lanes, count, n);
    case 10:
        return runFilters<F::Korg35, 10>(&F::korg35, lanes, count, n);
    default:
        return;
    }
}

// Per sample and lane, what a gate circuit needs besides its states: the factors of the
// conductance of the voice's (left) vactrol, and the circuit's gain.
struct GateColumns {
    static constexpr int kSamples = 32; // samples per pass, to keep the columns small
    double f[kSamples][kMaxLanes];
    double c[kSamples][kMaxLanes];
    double d[kSamples][kMaxLanes];
    double inverseDen[kSamples][kMaxLanes];
    double gain[kSamples][kMaxLanes];
};

// The conductance factors of m samples of one voice's circuits, computed side by side.
void circuitFactors(const LpgCircuit& circuit, const double* conductance, double t, int m,
                    LpgCircuitFactors* out) noexcept {
    for (int s = 0; s < m; ++s)
        out[s] = circuit.factors(conductance[s], t);
}

} // namespace

void VoiceLanes::finish(Voice* const* voices, int count, int n) noexcept {
    if (count <= 0) return;
    const VoiceParams& p = *voices[0]->vp;
    if (p.filterType > 0) filter(voices, count, n);
    if (p.outputStage != 0) gate(voices, count, n);
}

void VoiceLanes::filter(Voice* const* voices, int count, int n) noexcept {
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
        runFilters(type, lanes, width, n);
    }
    for (int v = 0; v < count; ++v)
        if (!stereo[v]) std::copy_n(voices[v]->block.left, n, voices[v]->block.right);
}

void VoiceLanes::gate(Voice* const* voices, int count, int n) noexcept {
    Lane<LowPassGate> lanes[kMaxLanes] = {};
    int lanesOf[kMaxVoices]; // 1 or 2
    int width = 0;
    for (int v = 0; v < count; ++v) {
        Voice& voice = *voices[v];
        lanesOf[v] = voice.gateStereo(0, n) ? 2 : 1;
        lanes[width++] = {&voice.lpg[0], voice.block.left};
        if (lanesOf[v] == 2) lanes[width++] = {&voice.lpg[1], voice.block.right};
    }
    const int vectors = vectorWidth(width);
    double s1[kMaxLanes] = {};
    double s2[kMaxLanes] = {};
    double halfPeriod[kMaxLanes] = {};
    for (int l = 0; l < width; ++l) {
        const LowPassGate& gate = *lanes[l].processor;
        s1[l] = gate.circuit().s1;
        s2[l] = gate.circuit().s2;
        halfPeriod[l] = gate.halfPeriod();
    }
    GateColumns k;
    double x[GateColumns::kSamples][kMaxLanes];
    for (int s = 0; s < GateColumns::kSamples; ++s)
        for (int l = width; l < vectors; ++l) { // spare lanes: a silent, settled circuit
            k.f[s][l] = k.c[s][l] = k.d[s][l] = k.gain[s][l] = x[s][l] = 0.0;
            k.inverseDen[s][l] = 1.0;
        }
    for (int from = 0; from < n; from += GateColumns::kSamples) {
        const int m = std::min(GateColumns::kSamples, n - from);
        // The vactrols, voice by voice: cheap, and they do not depend on the circuits.
        for (int v = 0, l = 0; v < count; l += lanesOf[v++]) {
            LowPassGate* left = lanes[l].processor;
            LowPassGate* right = lanesOf[v] == 2 ? lanes[l + 1].processor : nullptr;
            const float* cv = voices[v]->block.cv + from;
            double conductance[GateColumns::kSamples];
            double gain[2][GateColumns::kSamples];
            left->controlBlock(cv, m, conductance, gain[0], right,
                               right != nullptr ? gain[1] : nullptr);
            LpgCircuitFactors factors[GateColumns::kSamples];
            circuitFactors(left->circuit(), conductance, halfPeriod[l], m, factors);
            for (int s = 0; s < m; ++s)
                for (int c = 0; c < lanesOf[v]; ++c) {
                    k.f[s][l + c] = factors[s].f;
                    k.c[s][l + c] = factors[s].c;
                    k.d[s][l + c] = factors[s].d;
                    k.inverseDen[s][l + c] = factors[s].inverseDen;
                    k.gain[s][l + c] = gain[c][s];
                }
        }
        for (int l = 0; l < width; ++l)
            for (int s = 0; s < m; ++s)
                x[s][l] = lpgFlushTiny(lanes[l].signal[from + s]);
        // The circuits, all lanes of a sample together.
        for (int s = 0; s < m; ++s)
            for (int l = 0; l < vectors; ++l)
                x[s][l] = LpgCircuit::step(x[s][l], s1[l], s2[l], k.gain[s][l], halfPeriod[l],
                                           {k.f[s][l], k.c[s][l], k.d[s][l], k.inverseDen[s][l]});
        for (int l = 0; l < width; ++l)
            for (int s = 0; s < m; ++s)
                lanes[l].signal[from + s] = static_cast<float>(x[s][l]);
    }
    for (int l = 0; l < width; ++l) {
        LpgCircuit& circuit = lanes[l].processor->circuit();
        circuit.s1 = s1[l];
        circuit.s2 = s2[l];
    }
    for (int v = 0; v < count; ++v)
        if (lanesOf[v] == 1) std::copy_n(voices[v]->block.left, n, voices[v]->block.right);
}

} // namespace zorvalinth::dsp
