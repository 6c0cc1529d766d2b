// The voice of an auditioned note, reduced to its partials and its level.

#include "genetics/VoiceSpectrum.h"

#include "core/ModRouting.h"
#include "core/ParameterIds.h"
#include "core/Wavefolder.h"
#include "genetics/CarrierHarmonics.h"
#include "genetics/Internal.h"
#include "genetics/Roles.h"
#include "genetics/ValueMoves.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

namespace zorvalinth::genetics::detail {
namespace {

namespace p = param;

constexpr double kReferenceHz = 220.0;
constexpr double kMaxIndex = 12.0; // the sidebands are followed up to this modulation index
// The sub's square as the voice makes it: 1/sqrt(3) high at full level, as loud as a sine of
// sqrt(2/3), 81 % of its power in its fundamental and the rest in its odd harmonics.
constexpr double kSubSquare = 0.8165;
constexpr double kSquareFundamental = 0.9;
constexpr double kSquareHarmonics = 0.43589; // sqrt(1 - 0.81)

// The loudness measure's sub and noise, per unit of their levels (the heard reading keeps the
// noise's and hears the sub as the voice makes it).
double subAmplitude(const Genome& g) {
    return g.get(idOf(p::kSubLevel), 0.0) * 0.707 / 100.0;
}

double noiseAmplitude(const Genome& g) {
    return g.get(idOf(p::kNoiseLevel), 0.0) * 0.577 / 100.0;
}

// How loud each noise type is heard against white noise of its colour's middle, in dB, at its
// colour 0, 10, 25, 40, 50, 60, 75, 90 and 100 %: the colour tilts white and pink noise and sets
// the density of the others, and a crackle's sparse impulses are heard far under a hiss.
constexpr std::array<double, 9> kNoiseColours{0.0, 10.0, 25.0, 40.0, 50.0, 60.0, 75.0, 90.0, 100.0};
constexpr std::array<std::array<double, 9>, 6> kNoiseTypeDb{{
    {-17.6, -15.1, -8.9, -3.0, 0.0, 1.0, 0.8, -0.3, -3.4},           // white
    {-9.2, -8.8, -8.3, -7.8, -7.6, -10.7, -12.0, -14.6, -19.0},      // pink
    {-7.7, -11.9, -9.2, -6.6, -4.8, -3.3, -1.2, 0.6, 1.4},           // velvet
    {0.9, 0.9, 0.9, 0.9, 0.9, 0.9, 0.9, 0.9, 0.9},                   // digital
    {-26.6, -28.0, -26.6, -26.6, -22.7, -21.9, -20.1, -17.8, -15.9}, // crackle
    {1.4, 1.4, 1.4, 1.4, 1.4, 1.4, 1.4, 1.4, 1.4},                   // metal
}};

// The power per hertz of the noise the voice makes, as a function of frequency: white noise is
// even, pink falls 3 dB an octave, and the colour tilts both through a one-pole low pass (under
// its middle) or high pass (over it); a digital noise holds each value for a clock's period. The
// other types spread evenly.
std::function<double(double)> noiseDensity(const Genome& g) {
    const int type = std::clamp(roundedValue(g, idOf(p::kNoiseType)), 0, 5);
    const double c = std::clamp(g.get(idOf(p::kNoiseColor), 50.0) / 100.0, 0.0, 1.0);
    const double d = 2.0 * std::fabs(c - 0.5);
    const auto lowPass = [](double hz, double corner) {
        return 1.0 / (1.0 + (hz / corner) * (hz / corner));
    };
    if (type == 0 || type == 1) {
        const bool pink = type == 1;
        const double corner =
            c < 0.5 ? 18000.0 * std::pow(0.0083333337, d) : 30.0 * std::pow(200.0, d);
        const bool low = c < 0.5;
        return [=](double hz) {
            const double tilt = low ? lowPass(hz, corner) : 1.0 - lowPass(hz, corner);
            return (pink ? 1000.0 / hz : 1.0) * tilt;
        };
    }
    if (type == 3) {
        const double clockHz = 48000.0 * std::exp2(-9.0 * (1.0 - c));
        return [=](double hz) { return lowPass(hz, 0.45 * clockHz); };
    }
    return [](double) { return 1.0; };
}

// The noise as the heard reading hears it: its type and colour applied.
double heardNoiseAmplitude(const Genome& g) {
    const auto& row =
        kNoiseTypeDb[static_cast<size_t>(std::clamp(roundedValue(g, idOf(p::kNoiseType)), 0, 5))];
    const double colour = std::clamp(g.get(idOf(p::kNoiseColor), 50.0), 0.0, 100.0);
    size_t i = 1;
    while (i + 1 < kNoiseColours.size() && colour > kNoiseColours[i])
        ++i;
    const double t = (colour - kNoiseColours[i - 1]) / (kNoiseColours[i] - kNoiseColours[i - 1]);
    const double db = row[i - 1] + std::clamp(t, 0.0, 1.0) * (row[i] - row[i - 1]);
    return noiseAmplitude(g) * std::pow(10.0, db / 20.0);
}

// The note's pitch shifted by the range's octaves.
double noteHz(const Genome& g) {
    return kReferenceHz * std::exp2(roundedValue(g, idOf(p::kRange)) - 2);
}

// Operators that follow the keyboard sound at their ratio of the note; fixed ones at their own
// frequency.
double operatorHz(const Genome& g, const Roles& roles, int op) {
    const double ratio = roles.ratio[static_cast<size_t>(op)];
    return std::isfinite(ratio) ? ratio * noteHz(g) : g.get(idOf(p::freqFixed(op)), 440.0);
}

// The same with the detune, which pulls operators 2 to 4 (those that follow the keyboard) a
// growing share of 15 semitones under their ratio, operator 4 the whole of it.
double detunedHz(const Genome& g, const Roles& roles, int op) {
    const double detune = std::clamp(g.get(idOf(p::kDetune), 0.0) / 100.0, 0.0, 1.0);
    const double semitones =
        std::isfinite(roles.ratio[static_cast<size_t>(op)]) ? -5.0 * op * detune * detune : 0.0;
    return operatorHz(g, roles, op) * std::exp2(semitones / 12.0);
}

// The operator feeding the carrier the most modulation, -1 when none does.
int strongestModulator(const Roles& roles, int carrier) {
    int modulator = -1;
    for (const auto& [from, to] : customGraphEdges(roles.graphEdges))
        if (static_cast<int>(to) == carrier &&
            (modulator < 0 || roles.fmOut[from] > roles.fmOut[static_cast<size_t>(modulator)]))
            modulator = static_cast<int>(from);
    return modulator;
}

// The modulator's frequency that spaces the carrier's sidebands.
double sidebandSpacing(const Genome& g, const Roles& roles, int k) {
    const int modulator = strongestModulator(roles, k);
    return operatorHz(g, roles, modulator >= 0 ? modulator : k);
}

// A tone at fc of peak amplitude a under frequency modulation of this index: its Bessel
// sidebands spaced fm apart.
void addSidebands(std::vector<Partial>& out, double fc, double fm, double index, double a) {
    const int sidebands = index > 0.05 ? static_cast<int>(index) + 2 : 0;
    for (int n = -sidebands; n <= sidebands; ++n) {
        const double hz = std::fabs(fc + n * fm);
        const double amplitude = a * std::fabs(std::cyl_bessel_j(std::abs(n), index));
        if (hz > 1.0 && amplitude > 1e-6) out.push_back({hz, amplitude});
    }
}

// Noise of this amplitude spread over the audio band in half-octave bands from 60 Hz up, each
// band's share of its power as the density (power per hertz, any scale) gives it, the bands
// holding the share of a 16 kHz band that their span does.
template <class Density>
void addNoise(std::vector<Partial>& out, double noise, const Density& density) {
    constexpr int kNoiseBands = 16;
    if (!(noise > 0.0)) return;
    std::array<double, kNoiseBands> hz{};
    std::array<double, kNoiseBands> power{};
    double span = 0.0;
    double total = 0.0;
    for (size_t i = 0; i < hz.size(); ++i) {
        const double lo = 60.0 * std::exp2(0.5 * static_cast<double>(i));
        const double width = lo * (std::exp2(0.5) - 1.0);
        hz[i] = lo * std::exp2(0.25);
        power[i] = width * density(hz[i]);
        span += width;
        total += power[i];
    }
    if (!(total > 0.0)) return;
    for (size_t i = 0; i < hz.size(); ++i)
        out.push_back({hz[i], noise * std::sqrt(power[i] / total * span / 16000.0)});
}

// Noise spread evenly (equal power per hertz), as the peak reading takes it.
void addNoise(std::vector<Partial>& out, double noise) {
    addNoise(out, noise, [](double) { return 1.0; });
}

// The peak reading's spectrum: the share the wavefolder folds spread evenly over the odd
// harmonics its drive reaches, the sub an octave under the note.
std::vector<Partial> peakSpectrum(const Genome& g) {
    const Roles roles = analyseRoles(g);
    const double fold = std::clamp(g.get(idOf(p::kFold), 0.0) / 100.0, 0.0, 1.0);
    const bool folds = roundedValue(g, idOf(p::kFoldMode)) != dsp::kFoldSoftClip; // no folds
    std::vector<Partial> partials;
    for (int k = 0; k < 4; ++k) {
        const double w = roles.carrierWeight[static_cast<size_t>(k)];
        if (!(w > 0.0)) continue;
        const double fc = operatorHz(g, roles, k);
        const double fm = sidebandSpacing(g, roles, k);
        const double index = std::min(roles.fmIn[static_cast<size_t>(k)], kMaxIndex);
        const double drive = dsp::foldDrive(fold) * w;
        if (!folds || drive <= 1.0) {
            addSidebands(partials, fc, fm, index, w);
            continue;
        }
        addSidebands(partials, fc, fm, index, (1.0 - fold) * w);
        // Each fold of the triangle adds harmonics: the folded share spreads evenly over the odd
        // ones up to about six per unit of drive, its fundamental no louder than the rest.
        const int count = static_cast<int>(std::ceil(3.0 * drive)) + 1;
        for (int h = 0; h < count; ++h)
            partials.push_back({(2 * h + 1) * fc, fold * w / std::sqrt(count)});
    }
    const double sub = subAmplitude(g);
    if (sub > 0.0) partials.push_back({0.5 * noteHz(g), sub});
    addNoise(partials, noiseAmplitude(g));
    return partials;
}

// The index of operator 4's feedback, as the loudness model gives it; 0 for the others.
double feedbackIndex(const Roles& roles, int k) {
    return k == 3 ? fmDepth(roles.regen, roles.level[3]) : 0.0;
}

// A tone of the heard reading: frequency and amplitude, the sign telling its phase (every
// operator starts its cycle with the note, so tones at one frequency add as they stand).
struct Tone {
    double hz, amplitude;
};

// J_0(x) .. J_count-1(x) at once, x at most kMaxIndex: the recurrence run downward from well
// above the orders wanted (where it is stable) and scaled so that J_0 + 2 (J_2 + J_4 + ...) = 1.
void besselSeries(double x, std::vector<double>& out, int count) {
    out.assign(static_cast<size_t>(count), 0.0);
    if (!(x > 0.0)) {
        out[0] = 1.0;
        return;
    }
    const int top = 2 * ((count + static_cast<int>(x) + 20) / 2);
    double above = 0.0;
    double at = 1e-30;
    double norm = 0.0;
    for (int k = top; k > 0; --k) {
        const double below = 2.0 * k / x * at - above;
        above = at;
        at = below; // J_(k-1), unscaled
        if (k - 1 < count) out[static_cast<size_t>(k - 1)] = at;
        if ((k - 1) % 2 == 0) norm += (k - 1 == 0 ? 1.0 : 2.0) * at;
    }
    for (double& j : out)
        j /= norm;
}

// A sine at fc of amplitude a, its phase modulated by this index at fm: its Bessel sidebands
// with their signs, those below zero hertz folded back (and turned over) onto the positive side.
void addTones(std::vector<Tone>& out, double fc, double fm, double index, double a) {
    const int sidebands = index > 0.05 ? static_cast<int>(index) + 2 : 0;
    thread_local std::vector<double> bessel;
    besselSeries(index, bessel, sidebands + 1);
    for (int n = -sidebands; n <= sidebands; ++n) {
        double j = bessel[static_cast<size_t>(std::abs(n))];
        if (n < 0 && n % 2 != 0) j = -j;
        const double hz = fc + n * fm;
        if (std::fabs(hz) > 1.0) out.push_back({std::fabs(hz), (hz < 0.0 ? -a : a) * j});
    }
}

// Carrier k's wave, harmonic by harmonic: the wavefolder (and on operator 4 the feedback) shapes
// it; the other operators' modulation moves the phase under it, so harmonic h carries it h times
// deeper. What the wave holds past the harmonics followed (faint ones, a feedback loop's buzz)
// lies above them.
void addCarrierTones(std::vector<Tone>& out, const Genome& g, const Roles& roles, int k) {
    constexpr double kFaintest = 0.01; // a harmonic 40 dB under the unfolded sine adds nothing
    const auto ks = static_cast<size_t>(k);
    const double w = roles.carrierWeight[ks];
    const CarrierHarmonics wave =
        carrierHarmonics(g.get(idOf(p::kFold), 0.0) / 100.0, roundedValue(g, idOf(p::kFoldMode)),
                         feedbackIndex(roles, k));
    const int modulator = strongestModulator(roles, k);
    const double fc = detunedHz(g, roles, k);
    const double fm = detunedHz(g, roles, modulator >= 0 ? modulator : k);
    const double others = std::max(roles.fmIn[ks] - feedbackIndex(roles, k), 0.0);
    double followed = 0.0;
    for (size_t h = 1; h < wave.amplitude.size(); ++h) {
        if (!(wave.amplitude[h] >= kFaintest)) continue;
        const double times = static_cast<double>(h);
        const double a = (wave.inverted[h] ? -w : w) * wave.amplitude[h];
        addTones(out, times * fc, fm, std::min(times * others, kMaxIndex), a);
        followed += wave.amplitude[h] * wave.amplitude[h];
    }
    const double rest = wave.power - followed;
    if (rest > 1e-6)
        out.push_back({static_cast<double>(wave.amplitude.size()) * fc, w * std::sqrt(rest)});
}

// The sub where operator 1 clocks it, an octave under it (two for its other types), in
// antiphase with a carrier's sine: its fundamental, and the rest of its power at its third
// harmonic.
void addSubTones(std::vector<Tone>& out, const Genome& g, const Roles& roles) {
    const double sub = g.get(idOf(p::kSubLevel), 0.0) * kSubSquare / 100.0;
    if (!(sub > 0.0)) return;
    const double hz =
        operatorHz(g, roles, 0) / (roundedValue(g, idOf(p::kSubType)) == 0 ? 2.0 : 4.0);
    out.push_back({hz, -kSquareFundamental * sub});
    out.push_back({3.0 * hz, -kSquareHarmonics * sub});
}

// The heard reading's tones, each frequency once. Tones closer than kApartHz beat slower than
// the 50 ms the ear hears a level in: they add as one.
std::vector<Tone> heardTones(const Genome& g) {
    constexpr double kApartHz = 2.5;
    const Roles roles = analyseRoles(g);
    std::vector<Tone> tones;
    for (int k = 0; k < 4; ++k)
        if (roles.carrierWeight[static_cast<size_t>(k)] > 0.0) addCarrierTones(tones, g, roles, k);
    addSubTones(tones, g, roles);
    std::sort(tones.begin(), tones.end(), [](const Tone& a, const Tone& b) { return a.hz < b.hz; });
    std::vector<Tone> merged;
    for (const Tone& t : tones) {
        if (!merged.empty() && t.hz - merged.back().hz < kApartHz)
            merged.back().amplitude += t.amplitude;
        else
            merged.push_back(t);
    }
    return merged;
}

// The heard reading's spectrum: its tones and the noise.
std::vector<Partial> heardSpectrum(const Genome& g) {
    std::vector<Partial> partials;
    for (const Tone& t : heardTones(g))
        if (std::fabs(t.amplitude) > 1e-6) partials.push_back({t.hz, std::fabs(t.amplitude)});
    addNoise(partials, heardNoiseAmplitude(g), noiseDensity(g));
    return partials;
}

// The heard reading's level: its tones' powers and the noise's.
double heardLevel(const Genome& g) {
    double power = 0.0;
    for (const Tone& t : heardTones(g))
        power += t.amplitude * t.amplitude;
    const double noise = heardNoiseAmplitude(g);
    return std::sqrt(power + noise * noise);
}

// The peak reading's level: every component apart.
double peakLevel(const Genome& g) {
    const Roles roles = analyseRoles(g);
    double power = 0.0;
    for (const double w : roles.carrierWeight)
        power += w * w;
    const double sub = subAmplitude(g);
    const double noise = noiseAmplitude(g);
    return std::sqrt(power + sub * sub + noise * noise);
}

} // namespace

std::vector<Partial> voiceSpectrum(const Genome& g, LevelReading reading) {
    return reading == LevelReading::Heard ? heardSpectrum(g) : peakSpectrum(g);
}

double voiceLevel(const Genome& g, LevelReading reading) {
    return reading == LevelReading::Heard ? heardLevel(g) : peakLevel(g);
}

} // namespace zorvalinth::genetics::detail
