#include "core/Wavefolder.h"

#include <gtest/gtest.h>

namespace zorvalinth::dsp {
namespace {

TEST(Wavefolder, FoldsTrianglesAndSoftClips) {
    EXPECT_FLOAT_EQ(foldTriangle(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(foldTriangle(1.5f), 0.5f);
    EXPECT_FLOAT_EQ(foldTriangle(3.0f), -1.0f);
    EXPECT_FLOAT_EQ(foldTriangle(-1.5f), -0.5f);
    EXPECT_EQ(foldCarrier(0.7f, 0.0f, kFoldSymmetric), 0.7f);
    // Soft clip at full fold: drive 4, (u - u^3/3) x 1.5 clipped at +-1.
    EXPECT_FLOAT_EQ(foldCarrier(1.0f, 1.0f, kFoldSoftClip), 1.0f);
    const float u = 4.0f * 0.2f;
    EXPECT_NEAR(foldCarrier(0.2f, 1.0f, kFoldSoftClip), (u - u * u * u / 3.0f) * 1.5f, 1e-6);
    // Asymmetric folds the negative half at twice the drive and half the size.
    EXPECT_NEAR(foldCarrier(-0.2f, 1.0f, kFoldAsymmetric), foldTriangle(-1.6f) * 0.5f, 1e-6);
    EXPECT_NEAR(foldCarrier(0.4f, 1.0f, kFoldAsymmetric), foldTriangle(1.6f), 1e-6);
}

// The level model reads the curve on doubles: the voice's, to a float's precision, in every
// mode, past the folds' corners and at the floor's whole numbers.
TEST(Wavefolder, DoublesFollowTheVoicesFloats) {
    for (const int mode : {kFoldSymmetric, kFoldAsymmetric, kFoldSoftClip})
        for (const float amount : {0.0f, 0.3f, 0.75f, 1.0f})
            for (int i = -64; i <= 64; ++i) {
                const float s = static_cast<float>(i) / 64.0f;
                const float voice = foldCarrier(s, amount, mode);
                const double model =
                    foldCarrier(static_cast<double>(s), static_cast<double>(amount), mode);
                EXPECT_NEAR(model, voice, 1e-6)
                    << "mode " << mode << " amount " << amount << " sample " << s;
            }
}

} // namespace
} // namespace zorvalinth::dsp
