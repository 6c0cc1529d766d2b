// One carrier's wave, built over a cycle and taken apart into its harmonics.

#include "genetics/CarrierHarmonics.h"

#include "core/Operators.h"
#include "core/Wavefolder.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace zorvalinth::genetics::detail {
namespace {

// Over one cycle: the folds' corners leave little above harmonic 31, and a feedback loop heard
// a sample and a half late turns as in the voice, whose auditioned A3 takes some 220 samples.
constexpr int kSamples = 256;
constexpr int kSettling = 3; // cycles a feedback loop runs before the one that is read

// e^(-2 pi i n / kSamples) for n = 0..kSamples-1: the sine read at each sample and the
// transform's rotations, built once.
const std::array<std::complex<double>, kSamples>& rotations() {
    static const std::array<std::complex<double>, kSamples> kTable = [] {
        std::array<std::complex<double>, kSamples> t{};
        for (int n = 0; n < kSamples; ++n)
            t[static_cast<size_t>(n)] = std::polar(1.0, -2.0 * std::numbers::pi * n / kSamples);
        return t;
    }();
    return kTable;
}

// One cycle of the carrier's wave before the folder.
std::array<double, kSamples> wave(double feedback) {
    const auto& turn = rotations();
    std::array<double, kSamples> out{};
    double last = 0.0;
    double before = 0.0;
    for (int cycle = 0; cycle <= (feedback > 0.0 ? kSettling : 0); ++cycle)
        for (size_t n = 0; n < out.size(); ++n) {
            const double phase = 2.0 * std::numbers::pi * static_cast<double>(n) / kSamples;
            const double y = feedback > 0.0
                                 ? std::sin(phase + feedbackPhase(last, before, feedback))
                                 : -turn[n].imag();
            before = last;
            last = y;
            out[n] = y;
        }
    return out;
}

// The wave built and taken apart.
CarrierHarmonics buildHarmonics(double fold, int mode, double feedback) {
    CarrierHarmonics out;
    const double a = std::clamp(fold, 0.0, 1.0);
    if (!(a > 0.0) && !(feedback > 0.0)) {
        out.amplitude[1] = 1.0;
        return out;
    }
    const auto& turn = rotations();
    std::array<double, kSamples> y = wave(feedback);
    double mean = 0.0;
    double square = 0.0;
    for (double& s : y) {
        s = dsp::foldCarrier(s, a, mode);
        mean += s / kSamples;
        square += s * s / kSamples;
    }
    out.power = 2.0 * (square - mean * mean);
    for (size_t k = 1; k < out.amplitude.size(); ++k) {
        std::complex<double> sum;
        for (size_t n = 0; n < y.size(); ++n)
            sum += y[n] * turn[(k * n) % kSamples];
        out.amplitude[k] = 2.0 * std::abs(sum) / kSamples;
        out.inverted[k] = sum.imag() > 0.0; // the sine part is -2 Im(sum) / kSamples
    }
    return out;
}

} // namespace

CarrierHarmonics carrierHarmonics(double fold, int mode, double feedback) {
    // A breeding pass asks for the same few waves over and over (every moment of every model of
    // a child and its trials): the last ones are kept, per thread.
    struct Kept {
        double fold, feedback;
        int mode;
        CarrierHarmonics harmonics;
    };
    constexpr size_t kKept = 8;
    thread_local std::array<Kept, kKept> kept{};
    thread_local size_t filled = 0;
    thread_local size_t next = 0;
    for (size_t i = 0; i < filled; ++i)
        if (kept[i].fold == fold && kept[i].mode == mode && kept[i].feedback == feedback)
            return kept[i].harmonics;
    const CarrierHarmonics built = buildHarmonics(fold, mode, feedback);
    kept[next] = {fold, feedback, mode, built};
    next = (next + 1) % kKept;
    filled = std::min(filled + 1, kKept);
    return built;
}

} // namespace zorvalinth::genetics::detail
