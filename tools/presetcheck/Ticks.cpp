#include "tools/presetcheck/Ticks.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zvcheck {
namespace {

constexpr double kFrameSeconds = 0.001;
constexpr int kContextFrames = 40;   // on each side
constexpr int kGuardFrames = 2;      // left out of the context next to the frame judged
constexpr double kFloor = 1e-8;      // (-80 dBFS)^2: mean energy per sample of a frame
constexpr double kSteadyRatio = 2.0; // 3 dB between the sound before a tick and after it

double median(std::vector<double>& v) {
    const auto mid = v.begin() + static_cast<long>(v.size() / 2);
    std::nth_element(v.begin(), mid, v.end());
    return *mid;
}

constexpr size_t kBlock = 1024; // samples one predictor serves
constexpr int kOrder = 24;
constexpr double kQuiet = 1e-4; // -80 dBFS: below the floor, residual or not

// Coefficients a[1..order] that predict x[n] from the samples before it over `block`
// (autocorrelation of the Hann-windowed block, Levinson-Durbin); all 0 for silence.
double hann(size_t i, size_t n) {
    return 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (i + 0.5) / n);
}

void predictor(const double* block, size_t n, std::vector<double>& a) {
    // Every block but a render's last is a whole one: its window is worked out once.
    static const std::vector<double> whole = [] {
        std::vector<double> w(kBlock);
        for (size_t i = 0; i < kBlock; ++i)
            w[i] = hann(i, kBlock);
        return w;
    }();
    std::vector<double> w(n), r(kOrder + 1, 0.0);
    for (size_t i = 0; i < n; ++i)
        w[i] = block[i] * (n == kBlock ? whole[i] : hann(i, n));
    for (int lag = 0; lag <= kOrder; ++lag)
        for (size_t i = static_cast<size_t>(lag); i < n; ++i)
            r[static_cast<size_t>(lag)] += w[i] * w[i - static_cast<size_t>(lag)];
    a.assign(kOrder + 1, 0.0);
    // A floor of white noise keeps pure tones and near silence well conditioned.
    double err = r[0] * (1.0 + 1e-6) + 1e-20;
    if (r[0] <= 0.0) return;
    std::vector<double> previous;
    for (int i = 1; i <= kOrder; ++i) {
        double acc = r[static_cast<size_t>(i)];
        for (int j = 1; j < i; ++j)
            acc -= a[static_cast<size_t>(j)] * r[static_cast<size_t>(i - j)];
        const double k = acc / err;
        previous = a;
        a[static_cast<size_t>(i)] = k;
        for (int j = 1; j < i; ++j)
            a[static_cast<size_t>(j)] =
                previous[static_cast<size_t>(j)] - k * previous[static_cast<size_t>(i - j)];
        err *= 1.0 - k * k;
        if (err <= 0.0) break;
    }
}

// Energy per sample of x minus its prediction, per frame of `size` samples. Each block is
// predicted by the coefficients fitted to the block before it and by those fitted to the block
// after it, and the better of the two counts: a tick spoils the fit of the block it lies in,
// never the prediction of its own block.
std::vector<double> predictionErrorEnergy(const std::vector<double>& x, size_t size) {
    const size_t blocks = (x.size() + kBlock - 1) / kBlock;
    // Blocks far below the floor (with the samples the prediction reaches back to) cannot hold
    // a tick: their plain energy stands in, and no predictor is fitted or run there.
    std::vector<bool> quiet(blocks, true);
    for (size_t i = 0; i < x.size(); ++i)
        if (std::fabs(x[i]) >= kQuiet) {
            quiet[i / kBlock] = false;
            if ((i + kOrder) / kBlock < blocks) quiet[(i + kOrder) / kBlock] = false;
        }
    std::vector<std::vector<double>> fits(blocks);
    for (size_t b = 0; b < blocks; ++b)
        if (!quiet[b]) predictor(&x[b * kBlock], std::min(kBlock, x.size() - b * kBlock), fits[b]);
    // Both neighbours' predictions in one pass over the samples.
    std::vector<double> before(x.size() / size, 0.0), after(before.size(), 0.0);
    for (size_t b = 0; b < blocks; ++b) {
        const size_t end = std::min(x.size(), (b + 1) * kBlock);
        if (quiet[b]) {
            for (size_t i = b * kBlock; i < end && i / size < before.size(); ++i) {
                before[i / size] += x[i] * x[i] / static_cast<double>(size);
                after[i / size] += x[i] * x[i] / static_cast<double>(size);
            }
            continue;
        }
        const auto fitOf = [&](long side) -> const double* {
            const long other = static_cast<long>(b) + side;
            const size_t fit = static_cast<size_t>(std::clamp(other, 0L, long(blocks) - 1));
            return quiet[fit] ? fits[b].data() : fits[fit].data();
        };
        const double* a = fitOf(-1);
        const double* c = fitOf(1);
        for (size_t i = b * kBlock; i < end && i / size < before.size(); ++i) {
            double guessA = 0.0, guessC = 0.0;
            for (size_t j = 1; j <= static_cast<size_t>(kOrder) && j <= i; ++j) {
                guessA += a[j] * x[i - j];
                guessC += c[j] * x[i - j];
            }
            before[i / size] += (x[i] - guessA) * (x[i] - guessA) / static_cast<double>(size);
            after[i / size] += (x[i] - guessC) * (x[i] - guessC) / static_cast<double>(size);
        }
    }
    std::vector<double> energy(before.size());
    for (size_t k = 0; k < energy.size(); ++k)
        energy[k] = std::min(before[k], after[k]);
    return energy;
}

bool inside(double t, const std::vector<TimeSpan>& spans) {
    return std::any_of(spans.begin(), spans.end(),
                       [t](const TimeSpan& s) { return t >= s.from && t <= s.to; });
}

} // namespace

std::vector<double> broadbandTicks(const std::vector<float>& interleaved, double sampleRate,
                                   const std::vector<TimeSpan>& ignored, double riseDb) {
    const size_t frames = interleaved.size() / 2;
    const auto size = std::max<size_t>(1, static_cast<size_t>(sampleRate * kFrameSeconds));
    // Mean energy per sample of what a linear predictor cannot foresee, both channels, per 1 ms
    // frame: tones of any pitch and brightness are predicted away, a step or a kink in the
    // waveform is not.
    std::vector<double> energy(frames / size, 0.0);
    std::vector<double> x(frames);
    for (size_t ch = 0; ch < 2; ++ch) {
        for (size_t i = 0; i < frames; ++i)
            x[i] = interleaved[2 * i + ch];
        const std::vector<double> channel = predictionErrorEnergy(x, size);
        for (size_t k = 0; k < energy.size(); ++k)
            energy[k] += channel[k];
    }
    const double rise = std::pow(10.0, riseDb / 10.0);
    std::vector<double> ticks, before, after;
    const auto n = static_cast<long>(energy.size());
    const auto at = [&energy](long k) { return energy[static_cast<size_t>(k)]; };
    for (long k = kGuardFrames + kContextFrames; k + kGuardFrames + kContextFrames < n; ++k) {
        const double e = at(k);
        if (e < kFloor) continue;
        // Above everything around it: a waveform that has a sharp edge in every cycle, or a
        // rough, busy sound, has other frames as strong close by.
        double around = 0.0;
        for (long j = k - kGuardFrames - kContextFrames; j <= k + kGuardFrames + kContextFrames;
             ++j)
            if (j < k - kGuardFrames || j > k + kGuardFrames) around = std::max(around, at(j));
        bool peak = true;
        for (long j = k - kGuardFrames; j <= k + kGuardFrames; ++j)
            peak = peak && at(j) <= e;
        if (!peak || e <= rise * around) continue;
        // And the sound the same after it as before: a step that leaves the sound louder,
        // brighter or quieter is an event of the sound (a sequencer step, a retriggered
        // envelope), not a tick on it.
        before.assign(energy.begin() + (k - kGuardFrames - kContextFrames),
                      energy.begin() + (k - kGuardFrames));
        after.assign(energy.begin() + (k + kGuardFrames + 1),
                     energy.begin() + (k + kGuardFrames + 1 + kContextFrames));
        const double a = median(before), b = median(after);
        if (std::max(a, b) > kSteadyRatio * std::min(a, b)) continue;
        const double t = (static_cast<double>(k) + 0.5) * static_cast<double>(size) / sampleRate;
        if (!inside(t, ignored)) ticks.push_back(t);
    }
    return ticks;
}

TickTrain periodicTrain(const std::vector<double>& ticks) {
    constexpr double tolerance = 0.0025;
    constexpr double shortest = 0.1;  // faster is a buzz or a flutter of the sound itself
    constexpr size_t kNeighbours = 8; // periods tried from each tick to the next few
    TickTrain best;
    for (size_t i = 0; i < ticks.size(); ++i)
        for (size_t j = i + 1; j < std::min(ticks.size(), i + 1 + kNeighbours); ++j) {
            double period = ticks[j] - ticks[i];
            if (period < shortest) continue;
            // Follow the train from tick to tick, refining the period as it goes: a period
            // measured to the nearest frame would drift off a long train.
            int count = 1;
            double last = ticks[i], beats = 0.0;
            for (size_t k = i + 1; k < ticks.size(); ++k) {
                const double n = std::round((ticks[k] - last) / period);
                if (n >= 1.0 && std::fabs(ticks[k] - last - n * period) <= tolerance * n) {
                    ++count;
                    beats += n;
                    last = ticks[k];
                    period = (last - ticks[i]) / beats;
                }
            }
            if (count >= 3 && count > 0.5 * (beats + 1.0) && count > best.count)
                best = {count, period, ticks[i]};
        }
    return best;
}

} // namespace zvcheck
