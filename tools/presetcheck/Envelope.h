#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

namespace zvcheck {

// The hold is measured over the first kHoldSeconds of the render, the note sounding from its
// first frame.
inline constexpr double kHoldSeconds = 3.5;
inline constexpr double kFallDb = 20.0;         // a fall of this much counts as decaying
inline constexpr double kPulsingSwingDb = 6.0;  // a swing of this much is heard as pulsing
inline constexpr double kEnvelopeWindow = 0.01; // seconds

// How one note held alone behaves, read on its level over short windows from the note-on on:
// how long it takes to speak, how far it has fallen 1, 2 and 3 s in, whether it falls for good,
// and whether its level swings and returns (a gate or a tremolo) rather than falling.
struct HeldShape {
    double attackSeconds = NAN; // until the level first comes within 3 dB of its peak
    // The level at 1, 2 and 3 s against the peak, in dB, as far as it stays: the loudest window
    // from then to the end of the hold, so that a gate's or a tremolo's dips between its pulses
    // do not read as a fall, while a decay reads where it is.
    std::array<double, 3> levelDb{NAN, NAN, NAN};
    double fallSeconds = NAN;  // until it stays 20 dB or more under its peak; NaN: it never does
    double swingDb = 0.0;      // how far the level dips and comes back within half a second
    double rateHz = NAN;       // how often it comes back, for a swing of 3 dB or more
    double peakDb = -INFINITY; // the loudest window, dBFS (mean power of the two channels)
    double windowSeconds = kEnvelopeWindow;
    std::vector<float> contourDb; // every window's level against the peak
};

// `noteHz`, the note held, makes each window a whole number of its periods (kEnvelopeWindow at
// least); 0 takes kEnvelopeWindow.
[[nodiscard]] HeldShape heldShape(const std::vector<float>& interleaved, double sampleRate,
                                  double noteHz = 0.0);

// Seconds from the note-on until the held level stays `db` or more under its peak to the end of
// the hold, for the last half second at least; NaN when it never does.
[[nodiscard]] double secondsToStayUnder(const HeldShape& shape, double db);

// The loudest window (kEnvelopeWindow) of frames [from, to) in dBFS, as HeldShape::peakDb reads
// it; -infinity for silence.
[[nodiscard]] double peakWindowDb(const std::vector<float>& interleaved, double sampleRate,
                                  size_t from, size_t to);

} // namespace zvcheck
