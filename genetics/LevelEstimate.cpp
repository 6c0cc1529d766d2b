// The level model behind the level rule: each stage of the signal path reduced to the gain it
// gives one held note, from the parameter values alone.

#include "genetics/LevelEstimate.h"

#include "core/ModSource.h"
#include "core/ModulatorShapes.h"
#include "core/ParameterIds.h"
#include "core/ParameterTable.h"
#include "genetics/Guards.h"
#include "genetics/Internal.h"
#include "genetics/ParameterClasses.h"
#include "genetics/RigQueries.h"
#include "genetics/ValueMoves.h"
#include "genetics/VoiceSpectrum.h"
#include "platform/ovsp/ovsp_distort.h"
#include "platform/ovsp/ovsp_grindel_knobs.h"
#include "platform/ovsp/ovsp_grindel_vocabulary.h"
#include "platform/ovsp/ovsp_meshtide_vocabulary.h"
#include "platform/ovsp/ovsp_morla_knobs.h"
#include "platform/ovsp/ovsp_morla_response.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace zorvalinth::genetics::detail {
namespace {

namespace p = param;
using dsp::ModSource;

constexpr double kStepMs = 5.0;
constexpr int kAuditionSteps = 300;  // the held note, 1.5 s in steps of kStepMs
constexpr size_t kHearingSteps = 10; // the stretch the ear averages a level over: 50 ms
constexpr double kAuditionVelocity = 0.8;
constexpr double kSilentDb = -120.0;
constexpr double kSlowShift = 16.0;    // "Shift Amount" (%) under which it shifts under 0.1 Hz
constexpr double kDeepestNotch = 0.25; // the partials' phases differ: no deeper than -12 dB
constexpr double kReverbWet = 0.85;    // a reverb's tail builds under a held note, mostly

double toDb(double gain) {
    return gain > 1e-6 ? 20.0 * std::log10(gain) : kSilentDb;
}

double fromDb(double db) {
    return std::pow(10.0, db / 20.0);
}

// What a modulation source holds at a moment of an auditioned note, given the envelopes' values
// then.
double sourceAt(uint8_t source, double envelope1, double envelope2) {
    switch (static_cast<ModSource>(source)) {
    case ModSource::Env1:
        return envelope1;
    case ModSource::Env2:
        return envelope2;
    case ModSource::Velocity:
        return kAuditionVelocity;
    case ModSource::Function1:
    case ModSource::Function2:
    case ModSource::SeqGate:
        return 0.5;
    default:
        return 0.0;
    }
}

double unit(const Genome& g, const ParameterRig* rig, uint32_t id) {
    return normalizedOf(rig, id, g.get(id, 0.0));
}

// A moment of the auditioned note: the values the envelopes and LFOs hold then.
struct SourceValues {
    double envelope1 = 0.0, envelope2 = 0.0;
    std::array<double, 2> lfo{};
    std::array<double, 2> function{}; // those a note starts
};

// LFO 1 or 2 at t ms into the note, bipolar: a free-running LFO starts where a fresh instance
// starts it. Its rate is taken as set (a tempo-synced one as if free).
double lfoAt(const Genome& g, int lfo, double ms) {
    const auto value = [&](p::ParamId first, double fallback) {
        return g.get(idOf(first) + p::kLfoStride * uint32_t(lfo), fallback);
    };
    if (ms < value(p::kLfoDelay1, 0.0)) return 0.0;
    const double cycles = value(p::kLfoRate1, 2.0) * ms / 1000.0;
    const double phase = std::clamp(value(p::kLfoPhase1, 0.0) / 100.0, 0.0, 1.0);
    const auto shape =
        dsp::LfoShape::fromSettings(static_cast<float>(value(p::kLfoShape1, 25.0) / 100.0),
                                    static_cast<float>(value(p::kLfoSkew1, 50.0) / 100.0),
                                    static_cast<float>(value(p::kLfoWarp1, 50.0) / 100.0));
    const double x = cycles + phase;
    const double output = shape.valueAt(static_cast<float>(x - std::floor(x)));
    return value(p::kLfoLevel1, 100.0) / 100.0 * (2.0 * output - 1.0);
}

// Whether a note starts function generator 0 or 1 ("Trig" mode); one left free keeps the
// steady value breeding takes for it.
bool noteStarts(const Genome& g, int function) {
    const uint32_t mode = idOf(p::kFnMode1) + p::kLfoStride * uint32_t(function);
    return std::lround(g.get(mode, function)) == 0;
}

double curveAt(double amount, double x);

// Function generator 0 or 1, started by the note, at t ms into it: it rises over its rise time
// and falls over its fall time along its response curve, then rests at 0 unless it cycles.
double functionAt(const Genome& g, int function, double ms) {
    const auto value = [&](p::ParamId first, double fallback) {
        return g.get(idOf(first) + p::kLfoStride * uint32_t(function), fallback);
    };
    const double rise = std::max(value(p::kFnRise1, 100.0), 0.1);
    const double fall = std::max(value(p::kFnFall1, 400.0), 0.1);
    const double response = value(p::kFnResponse1, 0.0) / 100.0;
    const double level = std::clamp(value(p::kFnLevel1, 100.0) / 100.0, 0.0, 1.0);
    double t = ms;
    if (roundedValue(g, idOf(p::kFnCycle1) + p::kLfoStride * uint32_t(function)) != 0)
        t = std::fmod(t, rise + fall);
    if (t < rise) return level * curveAt(response, t / rise);
    if (t < rise + fall) return level * curveAt(response, 1.0 - (t - rise) / fall);
    return 0.0;
}

// The sound at moments of an auditioned note: every parameter a row modulates moved, in its
// 0..1 travel, by the rows' depths times the values their sources hold then. One copy of the
// sound serves every moment; only the rows' targets are rewritten.
class Moments {
public:
    Moments(const Genome& g, const ParameterRig* rig) : original_(g), rig_(rig) {
        sound_.values = g.values;
        sound_.routings = g.routings;
        sound_.graphEdges = g.graphEdges;
        sound_.graphAudible = g.graphAudible;
        sound_.effectOrder = g.effectOrder;
        for (const ModRouting& row : g.routings) {
            auto found = std::find_if(targets_.begin(), targets_.end(),
                                      [&](const Target& t) { return t.id == row.targetId; });
            if (found == targets_.end()) {
                targets_.push_back({row.targetId, unit(g, rig, row.targetId)});
                found = targets_.end() - 1;
            }
            const auto source = static_cast<ModSource>(row.source);
            if (source == ModSource::Env1)
                found->envelope1 += row.depth;
            else if (source == ModSource::Env2)
                found->envelope2 += row.depth;
            else if (source == ModSource::Lfo1 || source == ModSource::Lfo2)
                found->lfo[source == ModSource::Lfo2] += row.depth;
            else if ((source == ModSource::Function1 || source == ModSource::Function2) &&
                     noteStarts(g, source == ModSource::Function2))
                found->function[source == ModSource::Function2] += row.depth;
            else
                found->steady += row.depth * sourceAt(row.source, 0.0, 0.0);
        }
    }

    [[nodiscard]] bool moving() const {
        return std::any_of(targets_.begin(), targets_.end(), [](const Target& t) {
            return t.envelope1 != 0.0 || t.envelope2 != 0.0 || t.lfo[0] != 0.0 || t.lfo[1] != 0.0 ||
                   t.function[0] != 0.0 || t.function[1] != 0.0;
        });
    }

    [[nodiscard]] bool swept() const {
        return std::any_of(targets_.begin(), targets_.end(),
                           [](const Target& t) { return t.lfo[0] != 0.0 || t.lfo[1] != 0.0; });
    }

    // The sound with the sources at these values.
    const Genome& at(const SourceValues& v) {
        for (const Target& t : targets_) {
            const double offset = t.steady + t.envelope1 * v.envelope1 + t.envelope2 * v.envelope2 +
                                  t.lfo[0] * v.lfo[0] + t.lfo[1] * v.lfo[1] +
                                  t.function[0] * v.function[0] + t.function[1] * v.function[1];
            const auto held = original_.values.find(t.id);
            if (offset != 0.0)
                sound_.set(t.id, valueAt(rig_, t.id, std::clamp(t.position + offset, 0.0, 1.0)));
            else if (held != original_.values.end())
                sound_.set(t.id, held->second);
            else
                sound_.values.erase(t.id);
        }
        return sound_;
    }

private:
    struct Target {
        uint32_t id;
        double position; // the set value's place in the parameter's travel
        double steady = 0.0, envelope1 = 0.0, envelope2 = 0.0;
        std::array<double, 2> lfo{};
        std::array<double, 2> function{};
    };
    const Genome& original_;
    const ParameterRig* rig_;
    Genome sound_; // what the model reads: no booked changes, names or counts
    std::vector<Target> targets_;
};

// The filter's gain on the voice spectrum (type as "Filter Type" numbers it, 1..11, each through
// its analogue prototype): the power ratio, or for the peak reading the ratio of
// the summed amplitudes (a peak's view, which counts the many quieter partials a low cutoff
// removes) when that is lower.
// The filter's response at x times its cutoff. A resonant peak raises the partials it meets, up
// to kResonanceCap: the saturating cores compress a peak that rings on.
double filterMagnitude(int type, double x, double r) {
    constexpr double kResonanceCap = 4.0; // +12 dB over the unresonant response
    const double plain = ovsp_morla_magnitude(type - 1, x, 0.0);
    return std::min(ovsp_morla_magnitude(type - 1, x, r), kResonanceCap * plain);
}

double spectrumGain(const std::vector<Partial>& partials, int type, double cutoffHz, double r,
                    LevelReading reading) {
    double in = 0.0;
    double out = 0.0;
    double inSum = 0.0;
    double outSum = 0.0;
    for (const Partial& part : partials) {
        const double h = filterMagnitude(type, part.hz / cutoffHz, r);
        in += part.amplitude * part.amplitude;
        out += part.amplitude * part.amplitude * h * h;
        inSum += part.amplitude;
        outSum += part.amplitude * h;
    }
    if (!(in > 0.0)) return 1.0;
    const double power = std::sqrt(out / in);
    return reading == LevelReading::Heard ? power : std::min(power, outSum / inSum);
}

// The ladders saturate their input; their output is divided by the drive gain, so a loud note
// through a driven ladder comes out quieter. The state variable band pass saturates its band
// state the same way, which swings about twice its output: a driven band pass holds its output
// under the inverse of the drive gain.
double saturationGain(int type, double inputPeak, double bandPeak, double r, double drive) {
    if (type == 3) {
        const double x = 2.0 * ovsp_morla::driveGain(drive) * bandPeak;
        return x > 1e-9 ? std::tanh(x) / x : 1.0;
    }
    if (type < 4 || type > 7) return 1.0;
    const bool diode = type == 7;
    const double k = diode ? ovsp_morla::diodeFeedback(r) : ovsp_morla::ladderFeedback(r);
    const double gain = ovsp_morla::driveGain(drive) * (diode ? ovsp_morla::kDiodeDrive : 1.0f);
    const double x = gain * inputPeak / (1.0 + k);
    return x > 1e-9 ? std::tanh(x) / x : 1.0;
}

double filterDb(const Genome& g, const ParameterRig* rig, double voiceDb, LevelReading reading) {
    const int type = std::clamp(roundedValue(g, idOf(p::kFilterType)), 0, 11);
    if (type == 0) return 0.0;
    const uint32_t freq = idOf(p::kFilterFreq);
    const double cutoff = valueAt(rig, freq, unit(g, rig, freq));
    const double r = unit(g, rig, idOf(p::kFilterQ));
    const double drive = unit(g, rig, idOf(p::kFilterDrive));
    const double gain =
        spectrumGain(voiceSpectrum(g, reading), type, std::max(cutoff, 20.0), r, reading);
    const double in = fromDb(voiceDb);
    return toDb(gain * saturationGain(type, in, gain * in, r, drive));
}

// A response curve of the envelope (-1..1; 0 is straight) at x in 0..1.
double curveAt(double amount, double x) {
    const double c = std::clamp(amount, -1.0, 1.0);
    if (c == 0.0) return std::clamp(x, 0.0, 1.0);
    const double q = (c + 1.0) * 0.5;
    return dsp::solveResponseCurve(
        static_cast<float>(x), static_cast<float>(2.0 * q), static_cast<float>(1.0 - 2.0 * q),
        static_cast<float>(2.0 * q - 1.0), static_cast<float>(2.0 - 2.0 * q));
}

// Envelope 1 or 2 while the note is held, in steps of kStepMs: its attack (rising at most twice as
// fast as a straight line), its decay to the sustain level.
template <size_t Steps = kAuditionSteps>
std::array<double, Steps> envelopeCourse(const Genome& g, int envelope) {
    const auto id = [envelope](p::ParamId first) { return idOf(first) + 16u * uint32_t(envelope); };
    const double attack = std::max(g.get(id(p::kEgAttack1), 0.0), 0.0);
    const double decay = std::max(g.get(id(p::kEgDecay1), 0.0), 0.0);
    const double sustain = std::clamp(g.get(id(p::kEgSustain1), 0.0) / 100.0, 0.0, 1.0);
    const double rise = g.get(id(p::kEgAtkCurve1), 0.0) / 100.0;
    const double fall = g.get(id(p::kEgFallCurve1), 0.0) / 100.0;
    std::array<double, Steps> course{};
    double value = 0.0;
    for (size_t i = 0; i < Steps; ++i) {
        const double t = (static_cast<double>(i) + 1.0) * kStepMs;
        if (t < attack) {
            value = std::min(curveAt(rise, t / attack), value + 2.0 * kStepMs / attack);
        } else if (t < attack + decay) {
            value = curveAt(fall, (t - attack) / decay) * (sustain - 1.0) + 1.0;
        } else {
            value = sustain;
        }
        course[i] = value;
    }
    return course;
}

// How loud envelope 1 lets the note be at each moment: the average it held over the last
// 50 ms. A note whose attack outlasts the audition is heard only as far as it got; a click
// shorter than the stretch is heard as quieter than its peak.
std::array<double, kAuditionSteps> heardCourse(const std::array<double, kAuditionSteps>& course) {
    std::array<double, kAuditionSteps> heard{};
    double sum = 0.0;
    for (size_t i = 0; i < course.size(); ++i) {
        sum += course[i];
        if (i >= kHearingSteps) sum -= course[i - kHearingSteps];
        heard[i] = sum / kHearingSteps;
    }
    return heard;
}

struct Knee {
    double in, out;
};

// Piecewise linear through the knees; flat past both ends.
double throughKnees(const std::array<Knee, 5>& knees, double x) {
    if (x >= knees.front().in) return knees.front().out;
    for (size_t i = 1; i < knees.size(); ++i)
        if (x >= knees[i].in) {
            const Knee& a = knees[i - 1];
            const Knee& b = knees[i];
            return b.out + (x - b.in) * (a.out - b.out) / (a.in - b.in);
        }
    return knees.back().out;
}

// The output stage's gain at a heard envelope level: the VCA follows it, the low-pass gates
// close steeply below their knees (the gate mode most), and "LPG Both" runs 2 dB hotter.
double gateDb(const Genome& g, double heard) {
    const double env = toDb(heard);
    static constexpr std::array<Knee, 5> kGate{
        {{0.0, 0.0}, {-2.3, -13.1}, {-5.8, -32.7}, {-8.0, -35.4}, {-40.0, -35.4}}};
    static constexpr std::array<Knee, 5> kBoth{
        {{0.0, 2.0}, {-2.3, 1.9}, {-5.8, -0.7}, {-10.3, -11.7}, {-14.3, -21.8}}};
    switch (std::clamp(roundedValue(g, idOf(p::kOutputStage)), 0, 2)) {
    case 1:
        return throughKnees(kGate, env);
    case 2:
        return env < kBoth.back().in ? kBoth.back().out + 2.5 * (env - kBoth.back().in)
                                     : throughKnees(kBoth, env);
    default:
        return env;
    }
}

// The heard voice's partials as they leave the filter.
std::vector<Partial> filteredPartials(const Genome& g, const ParameterRig* rig) {
    std::vector<Partial> partials = voiceSpectrum(g, LevelReading::Heard);
    const int type = std::clamp(roundedValue(g, idOf(p::kFilterType)), 0, 11);
    if (type == 0) return partials;
    const uint32_t freq = idOf(p::kFilterFreq);
    const double cutoff = std::max(valueAt(rig, freq, unit(g, rig, freq)), 20.0);
    const double r = unit(g, rig, idOf(p::kFilterQ));
    for (Partial& part : partials)
        part.amplitude *= filterMagnitude(type, part.hz / cutoff, r);
    return partials;
}

// The low-pass gates close their brightness with their level: the cell's light sets a cutoff
// that falls with the envelope, the gate mode's less far than both's, as a one-pole low pass
// through log10 cutoffs measured at envelope levels 0.1, 0.2, 0.3, 0.5, 0.7 and 1. What it passes
// of a partial at `hz`, in power, with the output stage (`kOutputStage`) at a heard envelope
// level.
double gatePass(int stage, double envelope, double hz) {
    if (stage == 0) return 1.0;
    static constexpr std::array<double, 6> kLevels{0.1, 0.2, 0.3, 0.5, 0.7, 1.0};
    static constexpr std::array<std::array<double, 6>, 2> kLogCutoff{{
        {2.44, 2.55, 2.85, 3.63, 4.0, 4.3}, // LPG Gate
        {1.54, 1.67, 1.97, 2.5, 3.17, 4.2}, // LPG Both
    }};
    const auto& logCutoff = kLogCutoff[static_cast<size_t>(stage - 1)];
    const double e = std::clamp(envelope, kLevels.front(), kLevels.back());
    size_t i = 1;
    while (i + 1 < kLevels.size() && e > kLevels[i])
        ++i;
    const double t = (e - kLevels[i - 1]) / (kLevels[i] - kLevels[i - 1]);
    const double cutoff = std::pow(10.0, logCutoff[i - 1] + t * (logCutoff[i] - logCutoff[i - 1]));
    return 1.0 / (1.0 + (hz / cutoff) * (hz / cutoff));
}

int outputStage(const Genome& g) {
    return std::clamp(roundedValue(g, idOf(p::kOutputStage)), 0, 2);
}

// gateDb's knees are the gain on a 220 Hz tone; this is what the gates take from the voice's
// partials beyond that, in dB, at a heard envelope level.
class GateDarkening {
public:
    GateDarkening(const Genome& g, const ParameterRig* rig) : stage_(outputStage(g)) {
        if (stage_ != 0) partials_ = filteredPartials(g, rig);
    }

    [[nodiscard]] double operator()(double envelope) const {
        if (stage_ == 0) return 0.0;
        double in = 0.0;
        double out = 0.0;
        for (const Partial& part : partials_) {
            in += part.amplitude * part.amplitude;
            out += part.amplitude * part.amplitude * gatePass(stage_, envelope, part.hz);
        }
        if (!(in > 0.0) || !(out > 0.0)) return 0.0;
        return 10.0 * std::log10(out / in / gatePass(stage_, envelope, 220.0));
    }

private:
    int stage_;
    std::vector<Partial> partials_;
};

// The sources at step i of the auditioned note, the envelopes along their courses.
SourceValues sourcesAtStep(const Genome& g, const std::array<double, kAuditionSteps>& course1,
                           const std::array<double, kAuditionSteps>& course2, size_t i) {
    SourceValues v{course1[i], course2[i], {}};
    const double ms = (static_cast<double>(i) + 1.0) * kStepMs;
    for (int k = 0; k < 2; ++k) {
        v.lfo[static_cast<size_t>(k)] = lfoAt(g, k, ms);
        v.function[static_cast<size_t>(k)] = functionAt(g, k, ms);
    }
    return v;
}

// The multiband compressor, once it compresses downward at all, halves the level above -24 dBFS
// and gives no makeup gain: a loud note loses up to 12 dB.
double pressaDb(const Genome& g, double in) {
    constexpr double kThreshold = -24.0;
    if (g.get(idOf(p::kPressaDown), 0.0) < 0.5 || in <= kThreshold) return in;
    return kThreshold + 0.5 * (in - kThreshold);
}

// The compressor's band gains (after its gain computers) on the voice: each band's share of the
// voice's power raised or lowered by its gain, split where its crossovers split it.
double pressaBandGain(const Genome& g, LevelReading reading) {
    constexpr double kLowSplitHz = 88.3;
    constexpr double kHighSplitHz = 2500.0;
    std::array<double, 3> power{};
    for (const Partial& part : voiceSpectrum(g, reading)) {
        const size_t band = part.hz < kLowSplitHz ? 0 : part.hz < kHighSplitHz ? 1 : 2;
        power[band] += part.amplitude * part.amplitude;
    }
    const double total = power[0] + power[1] + power[2];
    if (!(total > 0.0)) return 1.0;
    double out = 0.0;
    for (size_t band = 0; band < power.size(); ++band) {
        const double db = g.get(idOf(p::kPressaLow) + static_cast<uint32_t>(band), 0.0);
        out += power[band] * std::pow(10.0, db / 10.0);
    }
    return std::sqrt(out / total);
}

// Peak of the rectifier's output over one cycle of a sine of peak u, its mean removed.
double rectifiedPeak(double slope, double round, double u) {
    constexpr int kSteps = 32;
    double lo = 0.0;
    double hi = 0.0;
    for (int i = 0; i < kSteps; ++i) {
        const double y =
            ovsp_grindel::rectify(u * std::sin(2.0 * 3.141592653589793 * i / kSteps), slope, round);
        lo = std::min(lo, y);
        hi = std::max(hi, y);
    }
    return 0.5 * (hi - lo);
}

double grindelDb(const Genome& g, const ParameterRig* rig, double in) {
    const double k1 = unit(g, rig, idOf(p::kGrelKnob1));
    const double k2 = unit(g, rig, idOf(p::kGrelKnob2));
    const double k3 = unit(g, rig, idOf(p::kGrelKnob3));
    const double mix = unit(g, rig, idOf(p::kGrindelMix));
    const double u = fromDb(in);
    const double wet = grindelOutput(roundedValue(g, idOf(p::kGrelAlgorithm)), k1, k2, k3, u);
    return toDb(mix * wet + (1.0 - mix) * u);
}

// How much of the voice's power its strongest partial holds: 1 for a sine.
double concentration(const Genome& g, LevelReading reading) {
    double power = 0.0;
    double strongest = 0.0;
    for (const Partial& part : voiceSpectrum(g, reading)) {
        power += part.amplitude * part.amplitude;
        strongest = std::max(strongest, part.amplitude * part.amplitude);
    }
    return power > 0.0 ? strongest / power : 0.0;
}

// The share of a note an effect with a wet path leaves at its mix m: the dry part and the wet
// part (at `wet` of the input) add as powers, as the many partials of a sound rarely peak
// together, and as a comb whose teeth sweep meets a partial at any phase. Where a frequency
// shift slower than the note turns every partial by a nearly fixed phase, the wet copy holds
// still against the dry part and may cancel it as in a notch (1 - 2m): a sound as pure as a
// sine loses its strongest partial (in proportion to the power it holds).
double wetShare(const Genome& g, const ParameterRig* rig, int effect, double purity) {
    const double m = unit(g, rig, idOf(p::effectMix(effect)));
    const double wet = effect == kHalvane ? kReverbWet : 1.0;
    const double summed = std::hypot(1.0 - m, wet * m);
    const double notch = std::fabs(1.0 - 2.0 * m);
    if (effect != kMeshtide) return summed;
    const int mode = roundedValue(g, idOf(p::kMesqMode));
    if (mode == ovsp_meshtide::kFreqShift &&
        std::fabs(g.get(idOf(p::kShiftAmount), 0.0)) < kSlowShift)
        return purity * std::max(notch, kDeepestNotch) + (1.0 - purity) * summed;
    return summed;
}

// The effects in chain order; a Genome without a whole order (one built by hand) runs them by
// identity.
std::array<int, kEffectCount> chainOrder(const Genome& g) {
    std::array<int, kEffectCount> order{};
    std::array<bool, kEffectCount> seen{};
    for (size_t slot = 0; slot < order.size(); ++slot) {
        const int e = g.effectOrder[slot];
        if (e < 0 || e >= kEffectCount || seen[static_cast<size_t>(e)]) {
            for (size_t i = 0; i < order.size(); ++i)
                order[i] = static_cast<int>(i);
            return order;
        }
        seen[static_cast<size_t>(e)] = true;
        order[slot] = e;
    }
    return order;
}

constexpr auto kShortSteps = static_cast<size_t>(kShortNoteMs / kStepMs);
constexpr size_t kPhraseNotes = 4; // the short notes of a phrase the short reading follows

// The step within the first `end` of the audition where the note is heard most.
size_t loudestUpTo(const std::array<double, kAuditionSteps>& heard, size_t end) {
    return static_cast<size_t>(std::max_element(heard.begin(), heard.begin() + end) -
                               heard.begin());
}

// How far into envelope 1's attack (0..1) it stands at level v: the attack curve inverted.
double attackPositionOf(const Genome& g, double v) {
    const double rise = g.get(idOf(p::kEgAtkCurve1), 0.0) / 100.0;
    double lo = 0.0;
    double hi = 1.0;
    for (int i = 0; i < 30; ++i) {
        const double mid = 0.5 * (lo + hi);
        (curveAt(rise, mid) < v ? lo : hi) = mid;
    }
    return lo;
}

// The output stage's gain over a short note of a phrase (notes of kShortNoteMs, kPhraseGapMs
// apart), its power averaged over the note's length: a note let go before its attack is through
// is heard as what it reached on the way, and one that falls quickly as much quieter than its
// first moment. Each voice of a poly sound rings on in its release under the notes that follow;
// a mono voice carries envelope 1 on from note to note instead: each note attacks from where the
// last one's release left it (as far into the attack as that level lies), so a slow swell with a
// long release builds over a few of them, and the phrase is heard at what the notes after the
// first reach.
double shortNoteGateDb(const Genome& g, const std::array<double, kAuditionSteps>& course,
                       bool carriesOn, const GateDarkening* darkening) {
    constexpr double kPhraseGapMs = 50.0;
    const auto gain = [&](double envelope) {
        const double db = gateDb(g, envelope) + (darkening ? (*darkening)(envelope) : 0.0);
        return std::pow(10.0, db / 10.0);
    };
    const double release = std::max(g.get(idOf(p::kEgRelease1), 0.0), 1.0);
    const double fall = g.get(idOf(p::kEgFallCurve1), 0.0) / 100.0;
    // Envelope 1 let go at `from`, `ms` later.
    const auto released = [&](double from, double ms) {
        return ms >= release ? 0.0 : from * (1.0 - curveAt(fall, ms / release));
    };
    double power = 0.0;
    size_t count = 0;
    if (!carriesOn) {
        const double left = course[kShortSteps - 1];
        for (size_t i = 0; i < kShortSteps; ++i, ++count) {
            power += gain(course[i]);
            for (size_t back = 1; back < kPhraseNotes; ++back) {
                const double since = static_cast<double>(back - 1) * (kShortNoteMs + kPhraseGapMs) +
                                     kPhraseGapMs + static_cast<double>(i) * kStepMs;
                if (since >= release) break;
                power += gain(released(left, since));
            }
        }
        return 10.0 * std::log10(std::max(power / static_cast<double>(count), 1e-12));
    }
    // The phrase's notes follow on along a course as long as they are.
    const auto phrase = envelopeCourse<kPhraseNotes * kShortSteps>(g, 0);
    const double attackSteps = std::max(g.get(idOf(p::kEgAttack1), 0.0), 0.0) / kStepMs;
    size_t start = 0;
    for (size_t note = 0; note < kPhraseNotes; ++note) {
        const size_t end = std::min(start + kShortSteps, phrase.size());
        for (size_t i = start; i < end && note > 0; ++i, ++count)
            power += gain(phrase[i]);
        const double left = released(phrase[end - 1], kPhraseGapMs);
        const double reached = attackSteps * attackPositionOf(g, left);
        start = std::min(static_cast<size_t>(reached), phrase.size() - 1);
    }
    return 10.0 * std::log10(std::max(power / static_cast<double>(count), 1e-12));
}

} // namespace

// The knob maps and curves are the processor's own (ovsp_grindel_knobs.h); what each gives a
// peak is read here.
double grindelOutput(int type, double k1, double k2, double k3, double u) {
    namespace knobs = ovsp_grindel;
    using enum ovsp_grindel::Algorithm;
    switch (static_cast<ovsp_grindel::Algorithm>(type)) {
    case kFuzz: // the measured curve's slope and ceiling
        return std::min(1.24, 1.6 * knobs::fuzzDrive(k1) * u);
    case kSaturate:
        return ovsp_distort_parabolic::shape(knobs::saturateDrive(k1) * u);
    case kDistort: // a cubic sigmoid that swallows quiet input
        return ovsp_distort_cubic_sigmoid::shape(u, knobs::distortDrive(k2), k1);
    case kClip: // a sine reaches both clip levels
        return std::max(knobs::clip(u, knobs::clipGain(k1), -k2, k3),
                        -knobs::clip(-u, knobs::clipGain(k1), -k2, k3));
    case kWarp: {
        const double phase = knobs::warpFrequency(k1) * u;
        return phase >= 0.5 * 3.141592653589793 ? 1.0 : std::sin(phase);
    }
    case kDegrade: { // quiet input becomes one quantiser step
        const int shift = knobs::degradeShift(k2);
        if (shift == 0) return u;
        return std::max(u, std::ldexp(1.0, shift - knobs::kDegradeFractionBits));
    }
    case kOctaver:
        return u * (knobs::easeOut(k1) + 0.6 * (knobs::easeOut(k2) + knobs::easeOut(k3)));
    case kWavy:
        return u + k1 * std::min(1.0, knobs::wavyFrequency(k2) * u);
    case kRectify:
        return rectifiedPeak(knobs::rectifySlope(k1), k2, u);
    case kTubeClip: // the curve's slope at rest, up to its ceiling
        return k3 * std::min(1.0, knobs::kTubeCentre * knobs::tubeDrive(k1) * u) + (1.0 - k3) * u;
    case kNerdRage: // a gate that passes only what rises over its threshold
        return u * u > knobs::rageThreshold(k1) ? u * knobs::easeOut(k3) : 0.0;
    case kThru:
    case kRingmod: // the peak stays
    case kXNoise:
        return u;
    }
    return u; // not a type
}

LevelModel::LevelModel(const Genome& genome, const ParameterRig* rig)
    : LevelModel(genome, rig, std::array<bool, 2>{true, true}) {}

LevelModel::LevelModel(const Genome& genome, const ParameterRig* rig, LevelReading only)
    : LevelModel(genome, rig,
                 std::array<bool, 2>{only == LevelReading::Peak, only == LevelReading::Heard}) {}

LevelModel::LevelModel(const Genome& genome, const ParameterRig* rig, std::array<bool, 2> readings)
    : rig_(rig) {
    Moments moments(genome, rig);
    // The envelopes' courses with the steady sources' rows applied (their own times modulated).
    const Genome& held = moments.at(SourceValues{});
    const std::array<double, kAuditionSteps> course1 = envelopeCourse(held, 0);
    const std::array<double, kAuditionSteps> heard = heardCourse(course1);
    const bool moving = moments.moving();
    const std::array<double, kAuditionSteps> course2 =
        moving ? envelopeCourse(held, 1) : std::array<double, kAuditionSteps>{};
    const auto sourcesAt = [&](size_t i) { return sourcesAtStep(genome, course1, course2, i); };
    // The note is loudest where envelope 1 is heard most unless rows move the sound: then a few
    // moments across the audition are compared and the loudest counts, more of them where an LFO
    // sweeps a setting (its loudest point passes by).
    std::vector<size_t> heldSteps{loudestUpTo(heard, heard.size())};
    if (moments.swept())
        for (size_t step = 10; step < kAuditionSteps; step += 20)
            heldSteps.push_back(step);
    else if (moving)
        for (const size_t step : {10u, 30u, 60u, 120u, 200u, 299u}) // 50 ms to the end
            heldSteps.push_back(step);
    // A short note is heard as its mean over its length: through the voice where it is heard
    // most, or, where rows move the sound, as the mean of moments across it. A mono voice
    // carries its envelopes on from note to note, so a phrase of short notes is heard through
    // the held note's voice.
    const bool carriesOn = roundedValue(genome, idOf(p::kVoiceMode)) != 0;
    const bool averaged = moving && !carriesOn;
    std::vector<size_t> shortSteps = carriesOn ? heldSteps
                                     : averaged
                                         ? std::vector<size_t>{10u, 30u, 50u, 70u, 90u}
                                         : std::vector<size_t>{loudestUpTo(heard, kShortSteps)};

    for (const LevelReading reading : {LevelReading::Peak, LevelReading::Heard}) {
        if (!readings[static_cast<size_t>(reading)]) continue;
        // The heard reading hears the low-pass gates darken the voice as they close, and reads
        // the short note (the peak reading's is the held note's alone).
        const bool darkens = reading == LevelReading::Heard;
        const auto gateAt = [&](const Genome& moment, double envelope) {
            return gateDb(moment, envelope) +
                   (darkens ? GateDarkening(moment, rig)(envelope) : 0.0);
        };
        std::optional<GateDarkening> heldDarkening;
        if (darkens) heldDarkening.emplace(held, rig);
        const double shortGate =
            darkens ? shortNoteGateDb(held, course1, carriesOn, &*heldDarkening) : 0.0;
        // The voice and the filter at a step of the note, each step worked out once.
        std::map<size_t, LevelStages> worked;
        const auto stagesAt = [&](size_t i) {
            const Genome& moment = moments.at(sourcesAt(i));
            if (const auto found = worked.find(i); found != worked.end())
                return std::pair{found->second, &moment};
            const double velocity =
                1.0 - (1.0 - kAuditionVelocity) * moment.get(idOf(p::kVelocity), 100.0) / 100.0;
            LevelStages stages;
            stages.voice = toDb(voiceLevel(moment, reading) * velocity);
            stages.filter = filterDb(moment, rig, stages.voice, reading);
            worked.emplace(i, stages);
            return std::pair{stages, &moment};
        };
        const auto keep = [&](NoteLength length, const LevelStages& stages, size_t i) {
            Reading& at = readings_[2 * static_cast<size_t>(reading) + static_cast<size_t>(length)];
            at.stages = stages;
            at.loudest = moments.at(sourcesAt(i));
            if (isEffectActive(at.loudest, kMeshtide))
                at.purity = concentration(at.loudest, reading);
            if (isEffectActive(at.loudest, kPressa))
                at.bandGain = pressaBandGain(at.loudest, reading);
        };
        // The loudest of the steps, each with the output stage's gain that gateOf gives it.
        const auto loudestOf = [&](const std::vector<size_t>& steps, NoteLength length,
                                   const auto& gateOf) {
            double best = -1e9;
            LevelStages loudest;
            size_t at = steps.front();
            double power = 0.0;
            for (const size_t i : steps) {
                auto [stages, moment] = stagesAt(i);
                stages.gate = gateOf(*moment, i);
                const double total = stages.voice + stages.filter + stages.gate;
                power += std::pow(10.0, total / 10.0);
                if (!(total > best)) continue;
                best = total;
                loudest = stages;
                at = i;
            }
            if (length == NoteLength::Short && averaged) // the mean stands for the whole note
                loudest.gate += 10.0 * std::log10(power / static_cast<double>(steps.size())) - best;
            keep(length, loudest, at);
        };
        loudestOf(heldSteps, NoteLength::Held,
                  [&](const Genome& moment, size_t i) { return gateAt(moment, heard[i]); });
        if (reading == LevelReading::Heard)
            loudestOf(shortSteps, NoteLength::Short, [&](const Genome& moment, size_t i) {
                return averaged ? gateAt(moment, course1[i]) : shortGate;
            });
    }
}

HeardColour heardColour(const Genome& genome, const ParameterRig* rig) {
    // The note is heard over its hold, its onset left out: moments across it, each weighed by
    // the power envelope 1 lets through the output stage then.
    constexpr size_t kFromStep = 60; // 300 ms
    constexpr size_t kEvery = 20;    // 100 ms
    Moments moments(genome, rig);
    const Genome& steady = moments.at(SourceValues{});
    const std::array<double, kAuditionSteps> course1 = envelopeCourse(steady, 0);
    const std::array<double, kAuditionSteps> course2 = envelopeCourse(steady, 1);
    const std::array<double, kAuditionSteps> heard = heardCourse(course1);
    HeardColour colour;
    double power = 0.0;
    double weighted = 0.0;
    for (size_t i = kFromStep; i < kAuditionSteps; i += kEvery) {
        const Genome& moment = moments.at(sourcesAtStep(genome, course1, course2, i));
        const double gain = std::pow(fromDb(gateDb(moment, heard[i])), 2.0);
        const int stage = outputStage(moment);
        for (const Partial& part : filteredPartials(moment, rig)) {
            const double p =
                gain * gatePass(stage, heard[i], part.hz) * part.amplitude * part.amplitude;
            power += p;
            weighted += p * part.hz;
        }
    }
    if (power > 0.0) colour.centreHz = weighted / power;
    // The register is the tone's where the note is held: a noise spread over the band has none.
    Genome tone = moments.at(sourcesAtStep(genome, course1, course2, kAuditionSteps / 2));
    tone.set(idOf(p::kNoiseLevel), 0.0);
    const std::vector<Partial> partials = filteredPartials(tone, rig);
    double strongest = 0.0;
    for (const Partial& part : partials)
        strongest = std::max(strongest, part.amplitude);
    const double floor = strongest * fromDb(-kHeardRangeDb);
    for (const Partial& part : partials)
        if (strongest > 0.0 && part.amplitude >= floor)
            colour.lowestHz =
                std::isnan(colour.lowestHz) ? part.hz : std::min(colour.lowestHz, part.hz);
    return colour;
}

double LevelModel::chainDb(double in, LevelReading reading, NoteLength length) const {
    const Reading& reached = at(reading, length);
    const Genome& g = reached.loudest;
    double level = in;
    for (const int e : chainOrder(g)) {
        if (!isEffectActive(g, e)) continue;
        if (e == kPressa) {
            const double mix = unit(g, rig_, idOf(p::kEvilPressaMix));
            const double wet = reached.bandGain * fromDb(pressaDb(g, level));
            level = toDb(mix * wet + (1.0 - mix) * fromDb(level));
        } else if (e == kGrindel) {
            level = grindelDb(g, rig_, level);
        } else {
            level += toDb(wetShare(g, rig_, e, reached.purity));
        }
    }
    return level;
}

double LevelModel::estimateDb(double offsetDb, LevelReading reading, NoteLength length) const {
    const LevelStages& reached = stages(reading, length);
    const double path = reached.voice + reached.filter + reached.gate + offsetDb;
    return std::min(chainDb(path, reading, length), 0.0); // the output limiter's ceiling
}

} // namespace zorvalinth::genetics::detail
