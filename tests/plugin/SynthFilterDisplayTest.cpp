// The filter display of the Synthesizer page against the voice filter itself: the curve the page
// draws must be the response the ear hears. Each type runs the engine's filter on a quiet sine
// (its saturators stay linear) and compares the measured gain with filterMagnitude.

#include "panels/SynthDisplays.h"
#include "platform/ovsp/ovsp_morla_filters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

namespace {

using zorvalinth::filterMagnitude;

constexpr double kRate = 192000; // far above the probes, so the prewarped filter tracks them
constexpr double kDisplayCutoff = 1000;

// Gain of the voice filter (engine type numbering) at `hz`: steady-state amplitude of the output
// over the input's, by correlation with the probe sine over whole periods.
double measuredGain(int engineType, double resonance, double hz) {
    ovsp_morla_filters filter;
    filter.setSampleRate(float(kRate));
    filter.setFrequency(float(kDisplayCutoff));
    filter.setQ(float(resonance));
    filter.setDrive(0);
    filter.setType(engineType);
    filter.calculateCoefficients();
    constexpr double kAmplitude = 1e-3;
    const double w = 2 * std::numbers::pi * hz / kRate;
    const int settle = int(kRate / 2);
    const int periods = std::max(20, int(hz / 10));
    const int measure = int(std::lround(periods * kRate / hz));
    std::complex<double> sum = 0;
    for (int n = 0; n < settle + measure; ++n) {
        const double y = filter.process(float(kAmplitude * std::sin(w * n)));
        if (n >= settle) sum += y * std::polar(1.0, -w * n);
    }
    return 2 * std::abs(sum) / measure / kAmplitude;
}

double dB(double gain) {
    return 20 * std::log10(gain);
}

// Three readings of "Filter Type" (display numbering) at three probe frequencies, with enough
// resonance that a wrong feedback term shows.
TEST(SynthFilterDisplay, CurveFollowsTheVoiceFilterResponse) {
    struct Case {
        int displayType;
        double resonance;
    };
    const Case cases[] = {{1, 0.5}, {4, 0.5}, {11, 0.5}}; // SVF LP, Ladder LP, K35 HP
    for (const Case& c : cases)
        for (const double hz : {300.0, 1000.0, 3000.0}) {
            const double shown = filterMagnitude(c.displayType, hz, kDisplayCutoff, c.resonance);
            const double heard = measuredGain(c.displayType - 1, c.resonance, hz);
            // The display has 7.5 dB rows: within 1.5 dB it lights the row the ear expects,
            // give or take a rounding step. A deep notch (the K35 high pass at its cutoff)
            // need only be shown as one: its depth hangs on the one-sample loop delay.
            const double tolerance = dB(heard) < -20 ? 6 : 1.5;
            EXPECT_NEAR(dB(shown), dB(heard), tolerance)
                << "type " << c.displayType << " at " << hz << " Hz";
        }
}

// The K35 high pass resonates inside stage 2 only (input - 2 stage 1 + stage 2): at the cutoff
// the engine's output dips into a notch, where dividing the whole of 1 - 2P + P^2 by the loop
// term would give a flat response.
TEST(SynthFilterDisplay, K35HighPassTakesTheLoopTermOnItsLastStageOnly) {
    const double heard = measuredGain(10, 0.5, kDisplayCutoff);
    const std::complex<double> p = 1.0 / (1.0 + std::complex<double>(0, 1));
    const std::complex<double> l = 1.0 - p;
    const double wholeOverLoop = std::abs((1.0 - 2.0 * p + p * p) / (1.0 - 1.95 * 0.5 * p * l));
    EXPECT_GT(dB(wholeOverLoop) - dB(heard), 20);
    EXPECT_LT(dB(heard), -20);
    EXPECT_NEAR(dB(heard), dB(filterMagnitude(11, kDisplayCutoff, kDisplayCutoff, 0.5)), 6);
}

} // namespace
