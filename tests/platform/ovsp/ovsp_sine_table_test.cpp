#include "platform/ovsp/ovsp_sine_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

TEST(SineTable, InterpolatesOneCycle) {
    const auto& table = ovsp_sine_table();
    for (float position : {0.0f, 100.25f, 255.5f, 511.75f}) {
        const double expected = std::sin(2.0 * std::numbers::pi * position / kOvspSineSize);
        EXPECT_NEAR(ovsp_sine_at(table, position), expected, 1e-4) << position;
    }
}

// A phase wrap that rounds up to 512, a negative phase or a non-finite one still reads inside
// the table (the sanitizer build reports any read beside it).
TEST(SineTable, PositionsOutsideTheCycleReadInsideTheTable) {
    const auto& table = ovsp_sine_table();
    EXPECT_FLOAT_EQ(ovsp_sine_at(table, 512.0f), table[0]);
    EXPECT_NEAR(ovsp_sine_at(table, -0.5f), std::sin(-std::numbers::pi / kOvspSineSize), 1e-6);
    EXPECT_TRUE(std::isnan(ovsp_sine_at(table, std::nanf(""))));
    (void)ovsp_sine_at(table, INFINITY);
    (void)ovsp_sine_at(table, -1e30f);
}

} // namespace
