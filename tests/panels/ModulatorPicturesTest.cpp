// The LFO and function-generator pictures against the shape functions the engine plays.

#include "panels/ModulatorPictures.h"

#include <gtest/gtest.h>

namespace {

using zorvalinth::functionPicture;
using zorvalinth::lfoPicture;
using zorvalinth::dsp::LfoShape;

TEST(LfoPicture, CornerShapesAtTheirSettings) {
    const auto sine = lfoPicture(LfoShape::fromSettings(0.25f, 0.5f, 0.5f), 0);
    EXPECT_NEAR(sine[0], 0, 1e-5);
    EXPECT_NEAR(sine[48], 1, 1e-5);
    const auto doubleSine = lfoPicture(LfoShape::fromSettings(0, 0.5f, 0.5f), 0);
    EXPECT_NEAR(doubleSine[24], 1, 1e-5); // two humps per cycle
    EXPECT_NEAR(doubleSine[48], 0, 1e-5);
    const auto square = lfoPicture(LfoShape::fromSettings(1, 0.25f, 0.5f), 0);
    EXPECT_EQ(square[23], 1); // duty follows skew
    EXPECT_EQ(square[25], 0);
}

TEST(LfoPicture, TheLastSampleIsWhatTheFormulaGivesAtItsPosition) {
    const LfoShape tri = LfoShape::fromSettings(0.75f, 0.3f, 0.5f);
    const auto phase0 = lfoPicture(tri, 0);
    const auto phase1 = lfoPicture(tri, 1);
    for (int k = 0; k < 96; ++k)
        EXPECT_NEAR(phase1[size_t(k)], phase0[size_t(k)], 1e-5f) << k;
    // Phase 0 ends at position 0 (0 + 1 wraps), phase 1 at position 1 (1 + 1 wraps to 1).
    EXPECT_FLOAT_EQ(phase0[96], tri.valueAt(0));
    EXPECT_FLOAT_EQ(phase1[96], tri.valueAt(1));
}

TEST(FunctionPicture, RiseShareAndResponse) {
    const auto even = functionPicture(1, 1, 0);
    EXPECT_FLOAT_EQ(even[63].x, 0.5f); // the peak
    EXPECT_FLOAT_EQ(even[63].y, 0.0f);
    EXPECT_FLOAT_EQ(even[126].x, 1.0f);
    EXPECT_FLOAT_EQ(even[126].y, 1.0f);
    EXPECT_NEAR(even[30].y, 1 - 30 / 63.0f, 1e-6); // straight at response 0
    EXPECT_FLOAT_EQ(functionPicture(0, 0, 0)[63].x, 0.5f);
    EXPECT_FLOAT_EQ(functionPicture(3, 1, 0)[63].x, 0.75f);
    // +100 starts slow, -100 fast; the fall mirrors the rise.
    EXPECT_GT(functionPicture(1, 1, 100)[20].y, 0.9f);
    EXPECT_LT(functionPicture(1, 1, -100)[20].y, 0.5f);
    const auto bent = functionPicture(1, 1, 60);
    EXPECT_FLOAT_EQ(bent[20].y, bent[106].y);
}

} // namespace
