#include "engine/FilterFactors.h"
#include "platform/ovsp/record_words.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace zorvalinth::dsp {
namespace {

// A filter's frequency, resonance and every record (states and coefficients), bit for bit.
std::vector<std::uint32_t> wordsOf(const ovsp_morla_filters& f) {
    std::vector<std::uint32_t> out{std::bit_cast<std::uint32_t>(f.frequency),
                                   std::bit_cast<std::uint32_t>(f.q)};
    appendFilterRecords(out, f);
    return out;
}

// Filters set one after another through one store each hold, bit for bit, what their own
// setFrequencyAndQ gives: a filter that comes to the setting the store holds copies it, and one
// that differs in its type, rate, frequency or resonance (also a resonance it kept because the
// step was too small to count, or a signed zero) works its own out.
TEST(FilterFactors, SharedCoefficientsAreTheOnesEachFilterWorksOut) {
    struct Case {
        const char* name;
        float rate;
        int type;
        float fromHz, fromQ; // the filter's setting before
        float hz, q;         // asked for through the store
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"first", 48000, 3, 440, 0.7f, 2500, 0.0f},
        {"the same setting from elsewhere", 48000, 3, 1000, 0.2f, 2500, 0.0f},
        {"a resonance kept under the smallest step", 48000, 3, 440, 1e-13f, 2500, 0.0f},
        {"a negative zero resonance", 48000, 3, 440, 0.7f, 2500, -0.0f},
        {"another type", 48000, 6, 440, 0.7f, 2500, -0.0f},
        {"another rate", 96000, 6, 440, 0.7f, 2500, -0.0f},
        {"another frequency", 96000, 6, 440, 0.7f, 2600, -0.0f},
        {"another resonance", 96000, 6, 440, 0.7f, 2600, 0.5f},
        {"the same again", 96000, 6, 300, 0.1f, 2600, 0.5f},
        {"a frequency limited by the rate", 44100, 0, 440, 0.7f, 1e6f, 0.5f},
        {"a NaN frequency keeps the filter's", 44100, 0, 1e6f, 0.7f, nan, 0.5f},
        {"nothing moves", 44100, 9, 2600, 0.5f, 2600, 0.5f},
        {"type 9 from there", 44100, 9, 440, 0.5f, 2600, 0.5f},
    };
    FilterFactors factors;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ovsp_morla_filters own;
        own.setSampleRate(c.rate);
        own.setType(c.type);
        own.setFrequencyAndQ(c.fromHz, c.fromQ);
        ovsp_morla_filters shared = own;
        own.setFrequencyAndQ(c.hz, c.q);
        factors.setFrequencyAndQ(shared, c.hz, c.q);
        EXPECT_EQ(wordsOf(shared), wordsOf(own));
    }
}

TEST(FilterFactors, CutoffsFollowTheirAmounts) {
    FilterFactors factors;
    for (float amount : {0.5f, 0.5f, 0.0f, -0.0f, 1.0f, 0.25f}) {
        SCOPED_TRACE(amount);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(factors.cutoff(amount)),
                  std::bit_cast<std::uint32_t>(20.0f * std::pow(1000.0f, amount)));
    }
}

} // namespace
} // namespace zorvalinth::dsp
