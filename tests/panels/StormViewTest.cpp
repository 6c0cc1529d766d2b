/*
 * Checks the storm background at three depths: the StormField picture built from a StormInputs
 * snapshot, the StormView rendered through the frame renderer at its levels, and the helpers
 * beneath them (fastSin, slerp). StormFixture declares the manual clock and its ScopedClock before
 * the view, so by C++ member order the clock is installed before StormView is constructed and
 * every fixture test runs on a clock that never moves. The budget test instead builds its own view
 * and swaps a still clock for one that makes each frame look 30 ms long.
 */
#include "panels/StormView.h"
#include "core/MeterSource.h"
#include "core/MidiActivity.h"
#include "panels/StormField.h"
#include "platform/gui/graphics/clock.h"
#include "platform/gui/ui/frame_renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

using zorvalinth::StormView;

namespace {

// The storm's page area at the editor's design size.
constexpr float kWidth = 1080.0f;
constexpr float kHeight = 588.0f;

struct Rgb {
    float r, g, b;
};

// Reads the pixel as packed ARGB and scales each channel to 0..1, dropping alpha: 0xff804000 gives
// r≈0.502, g≈0.251, b=0.
Rgb rgbAt(const kit::Bitmap& shot, float x, float y) {
    const std::uint32_t p = shot.pixel(int(x), int(y));
    return {float((p >> 16) & 0xff) / 255.0f, float((p >> 8) & 0xff) / 255.0f,
            float(p & 0xff) / 255.0f};
}

// Samples every fourth pixel in each direction (270 × 147 points at 1080 × 588) and averages r+g+b
// over three channels, so the result lies in 0..1.
float meanBrightness(const kit::Bitmap& shot) {
    double sum = 0.0;
    for (int y = 0; y < shot.height(); y += 4)
        for (int x = 0; x < shot.width(); x += 4) {
            const Rgb c = rgbAt(shot, float(x), float(y));
            sum += c.r + c.g + c.b;
        }
    return float(sum / ((shot.height() / 4) * (shot.width() / 4) * 3));
}

// Writes the picture only when ZV_SHOT_DIR is set; the save's result is discarded, so a failed
// write never fails a test.
void saveForLooking(const kit::Bitmap& shot, const std::string& name) {
    if (const char* dir = std::getenv("ZV_SHOT_DIR"))
        (void)shot.savePng(std::string(dir) + "/" + name);
}

class StormFixture : public ::testing::Test {
protected:
    kit::ManualClock clock;
    kit::ScopedClock installed{clock};
    zorvalinth::MeterSource meters;
    zorvalinth::MidiActivity activity;
    StormView storm{meters, activity};
};

} // namespace

TEST(StormPicture, WithoutParticlesOnlyTheWarmFogShows) {
    zorvalinth::StormField field;
    zorvalinth::StormInputs in;
    in.time = 3.0f; // intensity 0: no cell holds a particle
    // 540 × 294 cells over 1080 × 588 pixels puts two pixels in each cell.
    field.render(in, int(kWidth), int(kHeight), 540, 294);
    EXPECT_EQ(field.drawnParticles(), 0);
    for (const float x : {-0.9f, 0.0f, 0.7f})
        for (const float y : {-0.8f, 0.1f, 0.9f}) {
            // The field is sampled in normalised coordinates, -1..1 on both axes.
            const kit::Color c = field.pixel(x, y);
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            EXPECT_FLOAT_EQ(c.alpha(), 1.0f);
            EXPECT_FLOAT_EQ(c.red(), c.green());
            // fog 0.46..1.54 times 0.105, tone-mapped and vignetted
            EXPECT_GT(c.red(), 0.02f);
            EXPECT_LT(c.red(), 0.17f);
            // The fog's own blue-to-red ratio, 0.058 / 0.105 ≈ 0.552, must survive tone mapping
            // and the vignette within 0.03.
            EXPECT_NEAR(c.blue() / c.red(), 0.058f / 0.105f, 0.03f) << "warm, not grey";
        }
}

TEST(StormPicture, ParticlesAreSmallPointsOnADarkField) {
    zorvalinth::StormField field;
    zorvalinth::StormInputs in;
    in.intensity = 0.22f; // the full level, no notes yet
    in.phase = 1.0f;
    const int columns = 540, rows = 294; // two pixels per cell
    field.render(in, int(kWidth), int(kHeight), columns, rows);
    EXPECT_GT(field.drawnParticles(), 150);

    // The sharp plane's particles are a pixel and a half across: a lit cell's light ends within
    // a few cells, and most of the picture stays near the fog's darkness.
    int lit = 0, bright = 0;
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
            // Maps a cell's centre to -1..1; column 0 of 540 gives (0.5 / 540) × 2 - 1 ≈ -0.998.
            const float x = (float(column) + 0.5f) / float(columns) * 2.0f - 1.0f;
            const float y = (float(row) + 0.5f) / float(rows) * 2.0f - 1.0f;
            const float r = field.pixel(x, y).red();
            lit += r > 0.25f;
            bright += r > 0.6f;
        }
    const float share = float(lit) / float(columns * rows);
    EXPECT_GT(bright, 20) << "sharp particles shine";
    EXPECT_LT(share, 0.25f) << "a dark field with points of light, not a lit wall";
}

// The frame budget may coarsen the quad's grid; the sharp plane's particles stay the same small
// points at full resolution instead of growing into blocks of cells.
TEST(StormPicture, SharpParticlesStayPointsOnACoarseGrid) {
    zorvalinth::StormInputs in;
    in.intensity = 0.22f;
    in.phase = 1.0f;
    // Renders a fresh field with cells of cellPixels pixels (2 gives 540 × 294, 8 gives 135 × 73)
    // and keeps the integer positions of points under radius 3, the sharp plane.
    const auto sharp = [&](int cellPixels) {
        zorvalinth::StormField field;
        field.render(in, int(kWidth), int(kHeight), int(kWidth) / cellPixels,
                     int(kHeight) / cellPixels);
        std::vector<std::pair<int, int>> at;
        for (const auto& p : field.points())
            if (p.radius < 3.0f) at.emplace_back(int(p.x), int(p.y));
        return at;
    };
    const auto fine = sharp(2), coarse = sharp(8);
    EXPECT_GT(fine.size(), 20u);
    // Equal vectors mean the same sharp points in the same order at both grid sizes.
    EXPECT_EQ(fine, coarse);
}

TEST(StormPicture, FastSineStaysCloseToTheSine) {
    // About 4,600 samples across ±400 radians; ASSERT stops at the first one off by more than
    // 0.002.
    for (float x = -400.0f; x < 400.0f; x += 0.173f)
        ASSERT_NEAR(zorvalinth::fastSin(x), std::sin(x), 2e-3f) << x;
}

TEST_F(StormFixture, RendersParticlesOverFogBrighterAtTheFullLevel) {
    storm.setLevel(2);
    const kit::Bitmap full = kit::renderFrame(storm, kWidth, kHeight);
    saveForLooking(full, "storm-level2.png");
    storm.setLevel(1);
    const kit::Bitmap reduced = kit::renderFrame(storm, kWidth, kHeight);
    saveForLooking(reduced, "storm-level1.png");

    ASSERT_EQ(full.width(), int(kWidth));
    // Opaque and warm everywhere, lit particles in the middle band.
    for (const auto& [x, y] :
         {std::pair{2.0f, 2.0f}, {kWidth - 3, kHeight - 3}, {540.0f, 100.0f}}) {
        // The top byte is alpha; 0xff means fully opaque.
        EXPECT_EQ(full.pixel(int(x), int(y)) >> 24, 0xffu);
        const Rgb c = rgbAt(full, x, y);
        EXPECT_LE(c.b, c.r) << "warm";
    }
    float brightest = 0.0f;
    // Scans only the central 40% of each axis, where the sharp particles are expected.
    for (float y = kHeight * 0.3f; y < kHeight * 0.7f; y += 1.0f)
        for (float x = kWidth * 0.3f; x < kWidth * 0.7f; x += 1.0f)
            brightest = std::max(brightest, rgbAt(full, x, y).r);
    EXPECT_GT(brightest, 0.4f) << "sharp particles shine in the middle";
    EXPECT_GT(meanBrightness(full), meanBrightness(reduced) * 1.05f)
        << "the reduced level holds fewer particles";

    // The brightest sharp particle is a round dot a few pixels across: lit at its centre, back
    // to the fog four pixels to each side.
    storm.setLevel(2);
    const kit::Bitmap again = kit::renderFrame(storm, kWidth, kHeight);
    const zorvalinth::StormField::Point* sharpest = nullptr;
    for (const auto& p : storm.field().points())
        if (p.radius < 2.0f && p.x > 10 && p.y > 10 && p.x < kWidth - 10 && p.y < kHeight - 10 &&
            (!sharpest || p.r > sharpest->r))
            sharpest = &p;
    ASSERT_NE(sharpest, nullptr);
    const float cx = sharpest->x, cy = sharpest->y;
    const float centre = rgbAt(again, cx, cy).r;
    EXPECT_GT(centre, 0.5f);
    for (const auto& [dx, dy] : {std::pair{4.0f, 0.0f}, {-4.0f, 0.0f}, {0.0f, 4.0f}, {0.0f, -4.0f}})
        EXPECT_LT(rgbAt(again, cx + dx, cy + dy).r, centre - 0.3f) << dx << "," << dy;
}

TEST_F(StormFixture, LevelZeroNeverDrawsNorAnimates) {
    storm.setLevel(0);
    storm.setVisible(true);
    // At level 0 the view stays still even while visible.
    EXPECT_FALSE(storm.isAnimating());
    const kit::Bitmap shot = kit::renderFrame(storm, kWidth, kHeight);
    for (const auto& [x, y] : {std::pair{2, 2}, {540, 294}, {1000, 500}})
        EXPECT_EQ(shot.pixel(x, y), 0u) << "transparent: nothing drawn";
    EXPECT_EQ(storm.shader().skippedFrames(), 0);
}

TEST_F(StormFixture, AnimatesOnlyWhileShownAtItsLevelsPace) {
    storm.setVisible(false);
    EXPECT_FALSE(storm.isAnimating());
    storm.setVisible(true);
    EXPECT_TRUE(storm.isAnimating());
    storm.setLevel(1);
    EXPECT_TRUE(storm.isAnimating());
    storm.setVisible(false);
    EXPECT_FALSE(storm.isAnimating());
}

namespace {
// Every reading of the time is 30 ms later: each storm frame seems to take 30 ms.
class SlowClock final : public kit::Clock {
public:
    // Each reading advances 30 ms before returning, so the two readings around a frame differ by
    // 30 ms; mutable lets the const override move the time.
    [[nodiscard]] std::int64_t nowNs() const override { return now_ += 30'000'000; }

private:
    mutable std::int64_t now_ = 1'000'000'000;
};
} // namespace

TEST(StormBudget, FramesOverBudgetAreSkippedAndTheGridCoarsens) {
    zorvalinth::MeterSource meters;
    zorvalinth::MidiActivity activity;
    StormView storm{meters, activity};
    {
        kit::ManualClock still;
        kit::ScopedClock installed{still};
        for (int i = 0; i < 4; ++i)
            (void)kit::renderFrame(storm, kWidth, kHeight);
        EXPECT_EQ(storm.shader().skippedFrames(), 0) << "within budget every frame is computed";
        // With every frame in budget the grid keeps the divisor held in kCellSize[2].
        EXPECT_EQ(storm.shader().currentDivisor(), StormView::kCellSize[2]);
    }
    SlowClock slow;
    kit::ScopedClock installed{slow};
    for (int i = 0; i < 16; ++i)
        (void)kit::renderFrame(storm, kWidth, kHeight);
    // Sixteen frames that each look 30 ms long must leave at least eight of them skipped.
    EXPECT_GE(storm.shader().skippedFrames(), 8) << "an overrun is paid back in skipped frames";
    EXPECT_GT(storm.shader().currentDivisor(), StormView::kCellSize[2]);
}

TEST_F(StormFixture, NotesAndControllersDriveTheMotion) {
    // Notes counted before the first update are taken as the baseline, not as new activity.
    activity.noteOnCount = 5; // played before the editor opened
    storm.update(0.0f);
    EXPECT_EQ(storm.energy(), 0.0f) << "the first look only records the counters";
    EXPECT_EQ(storm.flash(), 0.0f);

    activity.noteOnCount += 10;
    storm.update(0.0f);
    // Ten new notes give 0.88 = 4 × 0.22 of energy and 0.36 = 6 × 0.06 of liveliness, as the
    // messages count them.
    EXPECT_NEAR(storm.energy(), 0.88f, 1e-5f) << "four notes counted";
    EXPECT_NEAR(storm.liveliness(), 0.36f, 1e-5f) << "six notes counted";
    EXPECT_EQ(storm.flash(), 1.0f);

    // A 1.6 s step decays energy by e^-1, so the decay time constant is 1.6 s.
    storm.update(1.6f);
    EXPECT_NEAR(storm.energy(), 0.88f * std::exp(-1.0f), 1e-5f);
    for (int i = 0; i < 20; ++i)
        activity.ccCounts[74] += 1;
    // The expected value decays the current energy over 0.1 s and then adds 0.24 = 8 × 0.03 for
    // the twenty events on controller 74.
    const float before = storm.energy() * std::exp(-0.1f / 1.6f);
    storm.update(0.1f);
    EXPECT_NEAR(storm.energy(), before + 0.24f, 1e-5f) << "eight controller events counted";
}

TEST(StormTurn, SlerpFollowsTheShorterArcAndStaysUnit) {
    const zorvalinth::Quaternion rest;
    const float h = std::sqrt(0.5f);
    const zorvalinth::Quaternion quarter{0, h, 0, h}; // 90 degrees about the vertical
    const zorvalinth::Quaternion halfway = zorvalinth::slerp(rest, quarter, 0.5f);
    // Halfway to a 90° turn is 45°, whose quaternion uses half that angle: 22.5° = π/8 ≈ 0.3927
    // rad.
    EXPECT_NEAR(halfway.y, std::sin(0.3926991f), 1e-5f);
    EXPECT_NEAR(halfway.w, std::cos(0.3926991f), 1e-5f);
    // q and -q describe the same rotation; slerp must still take the 45° path rather than the long
    // way round.
    const zorvalinth::Quaternion flipped{0, -h, 0, -h}; // the same attitude
    const zorvalinth::Quaternion viaFlip = zorvalinth::slerp(rest, flipped, 0.5f);
    EXPECT_NEAR(viaFlip.y, halfway.y, 1e-5f);
    EXPECT_NEAR(viaFlip.w, halfway.w, 1e-5f);
    // A target a hair from the rest quaternion, and not quite unit length, checks that the result
    // still comes back normalised.
    const zorvalinth::Quaternion near = zorvalinth::slerp(rest, {0, 1e-4f, 0, 1}, 0.5f);
    EXPECT_NEAR(near.x * near.x + near.y * near.y + near.z * near.z + near.w * near.w, 1.0f, 1e-6f);
}
