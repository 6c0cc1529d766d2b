#include "platform/ovsp/ovsp_phase.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// What the processors do: one float addition and wrap per frame.
float stepped(float phase, float increment, std::int64_t steps, float span, bool wrapAbove) {
    for (; steps > 0; --steps) {
        phase += increment;
        if (wrapAbove ? phase > span : phase >= span)
            phase -= span;
        else if (phase < 0.0f)
            phase += span;
    }
    return phase;
}

// Catching up lands bit for bit where the frame-by-frame steps land, over spans and increments
// the effects use, increments whose sums round halfway between two floats, phases that start on
// an odd last bit, steps that are too small to move the phase, and thousands of wraps; falling
// phases (a shift down) alike, wrapping below 0.
TEST(OvspPhase, CatchingUpLandsWhereTheStepsLand) {
    struct Case {
        float phase, increment;
        std::int64_t steps;
        float span;
        bool wrapAbove;
    };
    const Case cases[] = {
        {0.0f, 2.0f / 48000.0f, 2'000'000, 1.0f, false},                       // a slow LFO
        {0.3f, 0.2f / 44100.0f, 1'000'000, 1.0f, true},                        // the chorus sweep
        {511.0f, 840.0f * 512.0f / 48000.0f, 3'000'000, 512.0f, false},        // ring modulator
        {1.0f, 1000.0f * 6.2831855f / 96000.0f, 1'000'000, 6.2831855f, false}, // shifter
        {0.75f, 0x1.8p-24f, 100'000, 1.0f, false},          // sums halfway, rounding to even
        {0x1.000002p-1f, 0x1.8p-24f, 100'000, 1.0f, false}, // and from an odd last bit
        {0.9f, 0x1p-30f, 1'000, 1.0f, false},               // too small to move it
        {1.0f, 0.25f, 17, 1.0f, true},                      // exactly on the span
        {100.0f, 1.0f, 500'000, 96000.0f, false},           // a tape head, whole samples
        {0.0f, 0.0f, 1'000, 1.0f, false},
        {1.0f, -12.0f * 6.2831855f / 44100.0f, 5'000'000, 6.2831855f, false},  // shift down
        {0.0f, -0.02f * 6.2831855f / 192000.0f, 3'000'000, 6.2831855f, false}, // slowest down
        {6.0f, -1000.0f * 6.2831855f / 44100.0f, 1'000'000, 6.2831855f, false},
        {0.75f, -0x1.8p-24f, 100'000, 1.0f, false},          // halfway sums, falling
        {0x1.000002p-1f, -0x1.8p-24f, 100'000, 1.0f, false}, // from an odd last bit
        {0.9f, -0x1p-30f, 1'000, 1.0f, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ovsp_phase_after(c.phase, c.increment, c.steps, c.span, c.wrapAbove),
                  stepped(c.phase, c.increment, c.steps, c.span, c.wrapAbove))
            << c.phase << " + " << c.increment << " x " << c.steps;
}

} // namespace
