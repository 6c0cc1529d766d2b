// Tapers, host values, display text and parsing of the parameter descriptors.

#include "core/HostText.h"
#include "core/ParameterTable.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

using namespace zorvalinth;

const ParameterDescriptor& param(int id) {
    for (const ParameterDescriptor& d : parameterDescriptors())
        if (d.id == id) return d;
    throw std::out_of_range("no parameter");
}

TEST(ParameterTaper, PositionsAndValues) {
    struct Case {
        int id;
        double position;
        double value;
    };
    const Case cases[] = {
        {4000, 0.5, 0.1 * std::sqrt(100000.0)}, // EG Attack, exponential
        {1003, 0.5, 500.0},                     // Portamento, power 2
        {3002, 0.5, 632.4555320336759},         // filter Freq, exponential
        {1000, 0.25, 25.0},                     // linear
        {2000, 0.5, 9.0},                       // stepped: 9 exactly
        {2000, 0.53, 10.0},                     // stepped rounds 9.54
    };
    for (const Case& c : cases) {
        const ParameterDescriptor& d = param(c.id);
        EXPECT_NEAR(d.fromNormalized(c.position), c.value, 1e-9) << c.id;
        if (!d.stepped) {
            EXPECT_NEAR(d.toNormalized(c.value), c.position, 1e-12) << c.id;
        }
    }
    const ParameterDescriptor& freq = param(3002);
    EXPECT_EQ(freq.fromNormalized(-3.0), 20.0);
    EXPECT_EQ(freq.fromNormalized(7.0), 20000.0);
}

TEST(ParameterTaper, HostValuesArePositionsOnlyForTaperedContinuousParameters) {
    const ParameterDescriptor& freq = param(3002);
    EXPECT_EQ(freq.toHostValue(freq.minValue), 0.0);
    EXPECT_EQ(freq.toHostValue(freq.maxValue), 1.0);
    EXPECT_EQ(freq.toHostValue(20000.0), 1.0);
    EXPECT_NEAR(freq.fromHostValue(0.5), 632.4555320336759, 1e-9);
    const ParameterDescriptor& ratio = param(2000);
    EXPECT_EQ(ratio.toHostValue(2.7), 2.7);
    EXPECT_EQ(ratio.fromHostValue(2.7), 2.7) << "no rounding on the way in";
    EXPECT_EQ(ratio.fromHostValue(40.0), 18.0);
    EXPECT_EQ(param(1000).toHostValue(80.0), 80.0);
}

TEST(ParameterTaper, ClampAndDegenerateRanges) {
    const ParameterDescriptor& level = param(2001);
    EXPECT_EQ(level.clamp(-5.0), 0.0);
    EXPECT_EQ(level.clamp(105.0), 100.0);
    EXPECT_TRUE(std::isnan(level.clamp(std::nan(""))));
    ParameterDescriptor flat = param(3002);
    flat.minValue = flat.maxValue = 50.0;
    EXPECT_EQ(flat.toNormalized(50.0), 0.0);
    EXPECT_EQ(flat.toHostValue(50.0), 0.0);
}

TEST(ParameterText, FormatsByUnitAndChoice) {
    struct Case {
        int id;
        double value;
        const char* text;
    };
    const Case cases[] = {
        {3002, 20000, "20.00 kHz"},
        {3002, 440, "440 Hz"},
        {3002, 999.6, "1000 Hz"},
        {7000, 2, "2.00 Hz"},
        {4000, 5, "5.0 ms"},
        {5002, -6, "-6.0 dB"},
        {2001, 50, "50 %"},
        {10003, 16, "16"},
        {1009, 24, "24 st"},
        {2130, -12.4, "-12 ct"},
        {5068, 5, "5.0 s"},
        {2000, 2.7, "3"},
        {1013, 1, "On"},
        {2128, 10, "Custom"},
        {2128, 99, "Custom"},
        {1001, std::numeric_limits<double>::quiet_NaN(), "1x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(param(c.id).formatValue(c.value), c.text) << c.id << " " << c.value;
}

TEST(ParameterText, ParsesLabelsNumbersAndKilohertz) {
    struct Case {
        int id;
        const char* text;
        bool parses;
        double value;
    };
    const Case cases[] = {
        {1013, "on", true, 1},      {1013, "ON ", false, 0},     {1013, "1", true, 1},
        {3002, "1.5k", true, 1500}, {3002, "1.5 K", true, 1500}, {3002, "440 Hz", true, 440},
        {3002, "99k", true, 20000}, {4000, "1.5k", true, 1.5},   {3002, "", false, 0},
        {3002, "nan", false, 0},    {3002, "inf", true, 20000},  {2001, "  -7", true, 0},
        {2128, "custom", true, 10},
    };
    for (const Case& c : cases) {
        double result = -1;
        EXPECT_EQ(param(c.id).parseText(c.text, result), c.parses) << c.id << " " << c.text;
        if (c.parses) {
            EXPECT_DOUBLE_EQ(result, c.value) << c.id << " " << c.text;
        }
    }
    double result = 0;
    EXPECT_FALSE(param(1000).parseText(nullptr, result));
}

TEST(HostText, CutsOnCharacterBoundariesAndKeepsTheTerminator) {
    struct Case {
        const char* text;
        size_t capacity;
        const char* expected;
    };
    const Case cases[] = {
        {"Output", 64, "Output"},
        {"Output", 4, "Out"},
        {"Output", 1, ""},
        {"Gr\xC3\xBC\xC3\x9F", 4, "Gr"}, // a two-byte character would not fit whole
        {"Gr\xC3\xBC\xC3\x9F", 5, "Gr\xC3\xBC"},
        {"\xE2\x82\xAC!", 3, ""}, // euro sign needs three bytes
    };
    for (const Case& c : cases) {
        char buffer[64];
        std::fill(std::begin(buffer), std::end(buffer), 'x');
        copyToHostBuffer(buffer, c.capacity, c.text);
        EXPECT_STREQ(buffer, c.expected) << c.text << " into " << c.capacity;
    }
}

} // namespace
