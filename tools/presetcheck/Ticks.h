#pragma once

#include <vector>

namespace zvcheck {

// A stretch of time in seconds.
struct TimeSpan {
    double from, to;
};

// Times in seconds of isolated broadband ticks in interleaved stereo frames: 1 ms frames whose
// high-frequency energy (the second difference of each channel) stands more than `riseDb` above
// every frame of the 40 ms before and after it (the 2 ms either side left out, where a tick
// spreads), and above a floor of -80 dBFS, with the sound as strong after it as before it
// (within 3 dB).
// Note starts and ends click by nature; ticks inside `ignored` are left out.
[[nodiscard]] std::vector<double> broadbandTicks(const std::vector<float>& interleaved,
                                                 double sampleRate,
                                                 const std::vector<TimeSpan>& ignored,
                                                 double riseDb = 15.0);

// The most regular train among tick times: the period and how many ticks fall on it (within
// 2.5 ms per period of a whole number of periods from the tick before). A train needs three
// ticks at least 0.1 s apart on more than half the beats it spans (notes may hide the others);
// count 0 when there is none.
struct TickTrain {
    int count = 0;
    double period = 0.0; // seconds
    double first = 0.0;  // seconds
};
[[nodiscard]] TickTrain periodicTrain(const std::vector<double>& ticks);

} // namespace zvcheck
