#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

namespace zvcheck {

// One peak of a spectrum: its frequency, refined between bins, and its mean-square power in
// the channel sum (a sine of amplitude a reads a^2 / 2).
struct Partial {
    double hz;
    double power;
    double standsDb = 0.0; // above the median of the bins around it: a line, not a bump
};

// The peaks of the channel sum over frames [from, to) that reach within `rangeDb` of the
// strongest, from averaged kPeakFftSize-point spectra (3 Hz apart at 48 kHz). A peak is a bin at
// least as strong as the two on either side; its frequency comes from a parabola through the log
// powers around it.
inline constexpr size_t kPeakFftSize = 16384;
[[nodiscard]] std::vector<Partial> spectralPeaks(const std::vector<float>& interleaved,
                                                 double sampleRate, size_t from, size_t to,
                                                 double rangeDb = 60.0);
// The peaks of a power spectrum of `size`-point transforms (as the Fft.h spectra make it) within
// `rangeDb` of its strongest bin, as spectralPeaks finds them.
[[nodiscard]] std::vector<Partial> peaksOf(const std::vector<double>& power, double sampleRate,
                                           size_t size, double rangeDb = 60.0);
// The same from the loudest that each bin of kBurstFftSize-point spectra (12 ms apart at 48 kHz)
// reaches: a line that sounds in short bursts reads at its level while it sounds.
inline constexpr size_t kBurstFftSize = 4096;
[[nodiscard]] std::vector<Partial> burstPeaks(const std::vector<float>& interleaved,
                                              double sampleRate, size_t from, size_t to,
                                              double rangeDb);

// The lowest frequency heard as a bass's tone: under it a note is felt, if at all, and spends the
// output limiter's room.
inline constexpr double kLowestHeardHz = 30.0;
// The energy of the channel sum over frames [from, to) under kLowestHeardHz against its energy at
// or above it, in dB, from averaged kPeakFftSize-point spectra; -infinity when nothing lies under
// it, NaN for silence.
[[nodiscard]] double underHeardDb(const std::vector<float>& interleaved, double sampleRate,
                                  size_t from, size_t to);

// The pitch a set of partials sounds, and how much of their power lies on its harmonic series
// (within 3 % of the fundamental from a whole multiple). The fundamental is the candidate whose
// harmonics explain the most power, harmonic k weighted by 0.84^(k - 1) (subharmonic summation);
// the candidates are each of the strongest partials divided by 1 to 8, no lower than 40 Hz nor
// than an eighth of the strongest partial. It is refined by a least-squares fit to the partials
// it explains. Partials above `highestHz` are left out. NaN and 0 without partials.
struct Pitch {
    double hz = NAN;
    double harmonicShare = 0.0;
};
[[nodiscard]] Pitch harmonicPitch(const std::vector<Partial>& partials, double highestHz = 12000.0);

// The harmonic series a set of partials holds around a note, its fundamental read by a sieve
// within `widthCents` of `noteHz` or of the octave or two under it (a sound voiced low): of the
// candidates a cent apart, the one whose harmonics explain the most power, weighted as
// harmonicPitch weighs them, refined as it refines its choice. harmonicPitch's series may be one
// that a strong partial far off the note makes (an operator detuned by a semitone or more, the
// ends of a wide vibrato); the series a sound sounds around its note, off it by a quarter tone or
// less, is this one. Partials above `highestHz` are left out; NaN and 0 without partials.
struct NearSeries {
    double cents = NAN; // of its fundamental against the note or the octave it stands on
    int octaves = 0;    // 0 on the note, 1 or 2 under it
    double share = 0.0; // of the partials' power on it, as harmonicPitch's share
};
[[nodiscard]] NearSeries seriesNear(const std::vector<Partial>& partials, double noteHz,
                                    double widthCents, double highestHz = 12000.0);

// A harmonic series standing in a set of partials (one layer of a sound): its fundamental, the
// share of all the partials' power on it, how many partials it holds, and its strongest
// harmonic: its number and where it lies (the power-weighted mean of the partials around it, so
// that a harmonic split by detuned voices reads at its centre).
struct Layer {
    double hz = NAN;
    double share = 0.0;
    int partials = 0;
    int strongestHarmonic = 0;
    double strongestHz = NAN;
    int strongestPeaks = 0; // the partials around the strongest harmonic: 1 unless split
};
// One harmonic of a series as a set of partials holds it: its number, the power of the partials
// within 3 % of the fundamental from it, their power-weighted mean frequency, how many they are,
// and the strongest one's power, frequency and how far it stands above the bins around it.
struct Harmonic {
    int number = 0;
    double power = 0.0;
    double hz = NAN;
    int peaks = 0;
    double strongest = 0.0;
    double strongestHz = NAN;
    double standsDb = 0.0;
};
// The harmonics of `f0` that `partials` hold, lowest first; `rest`, when given, takes the partials
// on none of them.
[[nodiscard]] std::vector<Harmonic> harmonicsOf(const std::vector<Partial>& partials, double f0,
                                                std::vector<Partial>* rest = nullptr);

// The layers of a set of partials, the one holding the most power first: the series
// harmonicPitch finds, then the one it finds among the partials left over, and so on while a
// series still holds a share of at least `leastShare`; at most `most` layers. Partials above
// `highestHz` are left out.
[[nodiscard]] std::vector<Layer> harmonicLayers(const std::vector<Partial>& partials,
                                                double leastShare = 0.1, int most = 3,
                                                double highestHz = 12000.0);

// The strongest of a set of partials and how far it stands above the next strongest, in dB
// (infinite when it is alone); a NaN frequency when there are none.
struct Standout {
    Partial partial{NAN, 0.0};
    double aboveDb = NAN;
};
[[nodiscard]] Standout strongestPartial(const std::vector<Partial>& partials);

// The strongest partial at or under `fundamentalHz` (a quarter tone sharp still counts; a sub an
// octave or two down does too, where it lies at kLowestHeardHz or above) against the strongest of
// all, in dB: how much of a bass note's root is heard. -infinity when there is none.
[[nodiscard]] double rootLevelDb(const std::vector<Partial>& partials, double fundamentalHz);

// How far `hz` lies from the nearest A (440 Hz times a power of two), in cents, -600 .. 600.
[[nodiscard]] double centsFromA(double hz);
// How far `hz` lies from the nearest note of the equal-tempered scale on A 440, in cents,
// -50 .. 50.
[[nodiscard]] double centsFromTempered(double hz);
// How far `hz` lies from the nearest pitch in tune with the note `noteHz`: a note of the
// equal-tempered scale on it, or a just interval from it (a ratio of whole numbers up to 6, as
// the frequency ratios of FM operators make them), in cents.
[[nodiscard]] double centsOutOfTune(double hz, double noteHz);

// The partials above `aboveHz` within `withinDb` of the strongest partial.
[[nodiscard]] std::vector<Partial> strongLinesAbove(const std::vector<Partial>& partials,
                                                    double aboveHz, double withinDb);
// The frequency of a line that `a` and `b` share within `toleranceHz`; NaN when none.
[[nodiscard]] double sharedLine(const std::vector<Partial>& a, const std::vector<Partial>& b,
                                double toleranceHz);
// The frequency in `a` (rendered at `rateA`) of a line that moves with the sample rate: `b`
// (the same sound at `rateB`) has it at the frequency scaled by rateB / rateA and not at the
// same frequency. NaN when none.
[[nodiscard]] double rateBoundLine(const std::vector<Partial>& a, double rateA,
                                   const std::vector<Partial>& b, double rateB, double toleranceHz);

} // namespace zvcheck
