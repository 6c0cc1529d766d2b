#include "engine/CarrierMix.h"

#include "core/Wavefolder.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

namespace zorvalinth::dsp {
namespace {

// The carriers folded one sample at a time and summed in operator order from +0: the mix must
// give these bits with either vector width, for every fold mode (none too), every number of
// carriers and block lengths with and without a vector remainder.
TEST(CarrierMix, MatchesTheSampleLoopAtBothWidths) {
    constexpr int kLength = 128;
    std::vector<float> rows[4];
    std::uint32_t seed = 12345u;
    for (std::vector<float>& row : rows) {
        for (int s = 0; s < kLength; ++s) {
            seed = seed * 1664525u + 1013904223u;
            row.push_back((static_cast<float>(seed >> 8) * 0x1p-24f - 0.5f) * 3.0f);
        }
        row[3] = -0.0f; // a zero product must not leave a negative zero
        // Steps of 1/8: at full drive the folds' floors land on whole numbers.
        for (int s = 0; s < 32; ++s)
            row[40 + s] = -2.0f + 0.125f * static_cast<float>(s);
    }
    const float gains[4][2] = {{0.5f, -0.25f}, {-0.7f, 0.3f}, {0.0f, 1.0f}, {0.9f, 0.9f}};
    struct FoldCase {
        float amount;
        int mode;
    };
    for (const FoldCase fold : {FoldCase{0.0f, 0}, FoldCase{0.8f, 0}, FoldCase{1.0f, 0},
                                FoldCase{0.6f, 1}, FoldCase{1.0f, 1}, FoldCase{1.0f, 2}})
        for (int count = 0; count <= 4; ++count)
            for (const int n : {1, 7, 16, 33, kLength})
                for (const VectorWidth width : {VectorWidth::Narrow, VectorWidth::Wide}) {
                    SCOPED_TRACE(::testing::Message()
                                 << "fold " << fold.amount << " mode " << fold.mode << " carriers "
                                 << count << " length " << n << " wide "
                                 << (width == VectorWidth::Wide));
                    CarrierMix mix;
                    for (int i = 0; i < count; ++i) {
                        mix.x[i] = rows[i].data();
                        mix.gainLeft[i] = gains[i][0];
                        mix.gainRight[i] = gains[i][1];
                    }
                    mix.count = count;
                    std::vector<float> left(n, 9.0f);
                    std::vector<float> right(n, 9.0f);
                    mixCarriers(mix, fold.amount, fold.mode, left.data(), right.data(), n, width);
                    for (int s = 0; s < n; ++s) {
                        float l = 0.0f;
                        float r = 0.0f;
                        for (int i = 0; i < count; ++i) {
                            const float y = fold.amount > 0.0f
                                                ? foldCarrier(rows[i][s], fold.amount, fold.mode)
                                                : rows[i][s];
                            l += y * gains[i][0];
                            r += y * gains[i][1];
                        }
                        ASSERT_EQ(std::bit_cast<std::uint32_t>(left[s]),
                                  std::bit_cast<std::uint32_t>(l))
                            << "sample " << s;
                        ASSERT_EQ(std::bit_cast<std::uint32_t>(right[s]),
                                  std::bit_cast<std::uint32_t>(r))
                            << "sample " << s;
                    }
                }
}

} // namespace
} // namespace zorvalinth::dsp
