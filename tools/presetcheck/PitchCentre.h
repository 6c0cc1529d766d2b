#pragma once

#include "tools/presetcheck/Partials.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zvcheck {

// Where a held note's energy centres: the energy-weighted centre frequency of each of the key's
// first three harmonics, each read over a band of kCentreBandCents either side of it, in cents
// against it. A harmonic split by detuned voices reads between them, weighted by their power; one
// that a vibrato or a chorus moves reads where it swings about: where the ear hears it. A sound
// voiced an octave down or up is read on the key's harmonics it sounds; a sub under the key lies
// in none of the bands.
inline constexpr int kCentreHarmonics = 3;
inline constexpr double kCentreBandCents = 100.0;
inline constexpr size_t kCentreFftSize = 65536; // 0.73 Hz apart at 48 kHz: E1 to a cent or two

struct HarmonicCentre {
    double cents = NAN;  // against the key's harmonic; NaN where no line stands out of the floor
    double power = 0.0;  // above the floor around the band, summed over it
    bool counts = false; // heard: see PitchCentre
};

// A note's reading: each harmonic's, and where the harmonics that count centre, weighted by their
// power (NaN when none does). A harmonic counts within kCountsDb of the strongest of the three
// and within kHeardDb of the note's strongest partial.
struct PitchCentre {
    std::array<HarmonicCentre, kCentreHarmonics> harmonics{};
    double cents = NAN;
};
inline constexpr double kCountsDb = 12.0;
inline constexpr double kHeardDb = 30.0;

// The reading of a power spectrum of `fftSize`-point transforms (as the Fft.h spectra make it) for
// the key at `keyHz`.
[[nodiscard]] PitchCentre pitchCentre(const std::vector<double>& power, double sampleRate,
                                      size_t fftSize, double keyHz);

// A held note read over its whole hold and in kCentreReads stretches of one transform each,
// evenly spaced from its start to its end: a pitch that glides reads differently in the first and
// the last. Both channels are read, as two ears hear them (a wide chorus's may cancel in their
// sum). A note whose partials hold no harmonic series (kSeriesShare of their power on one, as
// harmonicPitch finds it) has no centre: a noise, a band-pass swept over one, a whistle in one.
// A metal's partials may fall near a series: its words excuse it (CentreVerdict.h).
inline constexpr size_t kCentreReads = 4;
inline constexpr double kSeriesShare = 0.5;
// A note whose series holds less than that but at least kLooseSeriesShare (a chorus, a noise or
// a resonance beside a tone) is still read, loosely: where it centres over the hold and how far
// its reads lie apart. One such note may be a resonance's doing or a swing; many alike off the key
// are the tone's own tuning (CentreVerdict.h).
inline constexpr double kLooseSeriesShare = 0.3;
struct LooseCentre {
    double cents = NAN;  // over the hold, as PitchCentre reads it
    double spread = NAN; // between the lowest and the highest read
};
// A note whose series holds less still may hold one around its key: a tone tuned off the key by
// up to a quarter tone, whose partials a strong line far off it (an operator detuned by a
// semitone or more, a wide vibrato's ends) outweighs, so that harmonicPitch finds that line's
// series. It is read by a sieve within kNearSeriesCents of the key and of the octave or two
// under it (see seriesNear) and counts where it holds kNearSeriesShare of the partials' power or
// more: a noise's or a reverb's scatter fills a sieve that wide to a twentieth or a tenth.
inline constexpr double kNearSeriesCents = 50.0;
inline constexpr double kNearSeriesShare = 0.2;
struct SubLine {
    double hz = NAN;
    double overKeyDb = -INFINITY;
    // What the sub oscillator adds to the line: its power against the same band's with the sub
    // silenced, in dB (infinite where nothing lay there without it); NaN when not weighed.
    double addedDb = NAN;
};
// The places a sub oscillator plays under a key, each weighed on its own: an octave down and two
// octaves down. A sound voiced an octave down sounds its own root at the first, which may hide
// a sub at the second from a reading of the strongest line alone.
inline constexpr size_t kSubPlaces = 2;
using SubLines = std::array<SubLine, kSubPlaces>; // [0] an octave down, [1] two octaves down
// Where a held note's harmonic series stands: its root (see harmonicPitch) in octaves under the
// key, a whole 1 or 2 where it stands on a half or a quarter of the key (0 otherwise), and that
// root against the key's own partial, each the power within a quarter tone of it, in dB. A note
// whose series stands there is heard that much lower unless the key's partial outweighs the root.
struct LowSeries {
    int octaves = 0;
    double rootOverKeyDb = NAN;
};
// One of the key's harmonics over a hold: where it centres over the whole hold (NaN where no
// line stands there), how far its kCentreReads reads lie apart (NaN where one has no line), and
// whether it counts in the hold's reading (see PitchCentre).
struct HarmonicHold {
    double cents = NAN;
    double spread = NAN;
    bool counts = false;
};
struct HeldCentre {
    int16_t key = 0;
    PitchCentre hold;
    std::array<PitchCentre, kCentreReads> reads{};
    SubLines subs;            // see subsUnderKey
    double offKeyShare = NAN; // see offKeyShare
    // Of the partials' power, the share on the note's harmonic series, each harmonic within a
    // fortieth of its frequency: under harmonicShare, the partials of a metal or a bell.
    double seriesShare = 0.0;
    LowSeries low;
    LooseCentre loose; // NaN unless the series holds from kLooseSeriesShare to kSeriesShare
    NearSeries near;   // NaN cents unless it holds less, and the sieve finds one around the key
    // Each of the key's first three harmonics alone, wherever the series holds kLooseSeriesShare
    // or more: a layer tuned off the key beside one in tune moves one harmonic and hardly the
    // note's centre.
    std::array<HarmonicHold, kCentreHarmonics> harmonics{};
};
[[nodiscard]] HeldCentre heldCentre(const std::vector<float>& interleaved, double sampleRate,
                                    size_t from, size_t to, int16_t key, double keyHz);
// The same read only for what stands under the key (its subs and its series' place; the rest
// left unread), as the notes held again at another velocity are read.
[[nodiscard]] HeldCentre heldUnderKey(const std::vector<float>& interleaved, double sampleRate,
                                      size_t from, size_t to, int16_t key, double keyHz);

// At each place a sub oscillator plays (an octave and two octaves under the key, at
// kLowestHeardHz or above), the strongest line there and how far it lies over the key's own
// fundamental partial, each the power within a quarter tone of it, in dB: over 0, the note is
// heard that much low (the sub's doing only where the sub adds the line: see subAddedDb).
// -infinity where no line lies there. `peaks` are those of `power`, as peaksOf finds them.
[[nodiscard]] SubLines subsUnderKey(const std::vector<double>& power,
                                    const std::vector<Partial>& peaks, double sampleRate,
                                    size_t fftSize, double keyHz);
// The same held note rendered with its sub oscillator and with the sub silenced, frames
// [from, to) of each: the power within a quarter tone of `lineHz` in the first against the
// second, in dB.
[[nodiscard]] double subAddedDb(const std::vector<float>& withSub,
                                const std::vector<float>& silenced, double sampleRate, size_t from,
                                size_t to, double lineHz);

// See LowSeries: `series` as harmonicPitch finds it in the peaks of `power`, against the key.
[[nodiscard]] LowSeries lowSeries(const std::vector<double>& power, double sampleRate,
                                  size_t fftSize, double keyHz, const Pitch& series);

// How much of a hold its pitch spends moved off the key: of its loud stretches of kStepFftSize
// frames (within kLoudStepDb of the loudest), the share whose power from a quarter tone under the
// key up to its eighth harmonic lies less than half as much on the key's first eight harmonics,
// and less than a tenth as much on its fundamental, as the hold's steadiest stretches do. NaN when
// even those hold less than half of it there: a sound that does not sit on the key's series (a
// noise, a bell, one voiced off the key). A sequencer, an LFO or an envelope moving the pitch by
// more than a semitone takes every partial off them; a filter sweep or a tremolo leaves them in
// place. Stretches are 85 ms at 48 kHz, shorter than a sequencer's step; on low keys the
// harmonics' bands cover the whole spectrum and nothing reads as moved.
inline constexpr size_t kStepFftSize = 4096;
inline constexpr double kLoudStepDb = 20.0;
[[nodiscard]] double offKeyShare(const std::vector<float>& interleaved, double sampleRate,
                                 size_t from, size_t to, double keyHz);

// A pitch that moves one way across the reads of a hold by more than `limitCents`, the first or
// the last read more than `limitCents` off the key: a glide, into tune or out of it. A vibrato
// swings back within a read and reads alike in all.
struct Glide {
    bool glides = false;
    double fromCents = NAN, toCents = NAN;
};
[[nodiscard]] Glide glideOf(const HeldCentre& held, double limitCents);

// The keys held only to read where they centre, spread over a sound's range: D3, A3, E4, C5 and
// D5 (with C2, A4 and its folder's register, C3 to D4, held for the other checks); a bass's E2,
// A2 and E3 (with E1, C2 and A4).
[[nodiscard]] std::vector<int16_t> spreadKeys(bool bass);

} // namespace zvcheck
