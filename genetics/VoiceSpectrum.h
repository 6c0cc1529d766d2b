#pragma once

#include "genetics/Genome.h"

#include <vector>

namespace zorvalinth::genetics::detail {

// The voice of one auditioned note (A3, the range's octaves applied) as the level model hears
// it, from the parameter values alone: the carriers with their frequency modulation sidebands,
// the sub oscillator and the noise. Amplitudes are in the loudness measure's units: a carrier at
// full level is 1.

// Which level of the note a reading gives. The peak, by which the level rule keeps a child within
// the loudness band's reach of its root, takes every component apart, the wavefolder as
// spreading a carrier's power over its harmonics and the sub as an octave under the note. The
// heard level, the power the ear averages over 50 ms, builds each carrier's wave (the folder
// takes up to 6 dB away and moves it up the spectrum; operator 4's feedback moves it too) and
// adds what sounds at one frequency as it stands: carriers in unison, sidebands folded back onto
// their carrier, and the sub where operator 1 clocks it, in antiphase with a carrier at its pitch;
// it hears the noise as its type and colour make it (a crackle far under a hiss).
enum class LevelReading { Peak, Heard };

// One component of the voice's spectrum: frequency and amplitude.
struct Partial {
    double hz, amplitude;
};

// The note's spectrum: each heard carrier with its sidebands, the sub and the noise spread over
// the audio band (the peak reading's evenly, the heard reading's as its colour tilts it).
[[nodiscard]] std::vector<Partial> voiceSpectrum(const Genome& g, LevelReading reading);

// The voice's level: its components at different frequencies add as powers.
[[nodiscard]] double voiceLevel(const Genome& g, LevelReading reading);

} // namespace zorvalinth::genetics::detail
