/*
 * Checks the canvas by painting into bitmaps and reading back alpha and colour channels through
 * the probe helpers. The fixture gives each test a 100 x 100 transparent target whose region and
 * clip cover it all, so canvas coordinates equal pixel coordinates. Geometry is judged by sorting
 * alpha into none, partial and full, which tolerates antialiasing. Soft shapes and gradients are
 * judged by thresholds. Clipping, region origin, DPI scaling and blending are judged by exact
 * pixel values.
 */
#include "platform/gui/graphics/canvas.h"
#include "platform/gui/graphics/path.h"
#include "tests/platform/gui/pixel_probes.h"

#include <gtest/gtest.h>

#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace kit {
namespace {

using test::alphaAt;
using test::channelAt;

// Float pi so arc angles such as kPi / 2 need no conversion.
constexpr float kPi = std::numbers::pi_v<float>;

// A 100 x 100 transparent target with the whole of it as region, painting opaque white.
class CanvasTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The arguments are origin, width, height and clip rectangle; all of them span the bitmap
        // here.
        canvas.setRegion({0, 0}, 100, 100, {0, 0, 100, 100});
        // ARGB with alpha in the top byte, as ColorTest shows, so full ink reads back as alpha
        // 255.
        canvas.setColor(0xffffffffu);
    }
    // The bitmap is declared before the canvas, so it is already constructed when the canvas is
    // built on it.
    Bitmap bitmap{100, 100};
    Canvas canvas{bitmap};
};

// Three bins keep probes independent of the exact antialiased alpha an edge pixel gets.
enum class Coverage { None, Partial, Full };

struct Probe {
    int x, y;
    Coverage expected;
};

// The name feeds SCOPED_TRACE so a failing probe reports which shape it came from.
struct ShapeCase {
    std::string name;
    std::function<void(Canvas&)> draw;
    std::vector<Probe> probes;
};

// Alpha 0 maps to None, 255 to Full, and anything between, such as 128, to Partial.
Coverage coverageOf(int alpha) {
    return alpha == 0 ? Coverage::None : alpha == 255 ? Coverage::Full : Coverage::Partial;
}

TEST_F(CanvasTest, ShapesCoverTheirGeometry) {
    // Worked example for the first case: a rect at x 10.5 with width 20 spans 10.5 to 30.5, so
    // pixels 10 and 30 are half covered and 9 and 31 are untouched. The circle at (20, 20) with
    // size 40 has its centre at (40, 40) and radius 20, so the square's corner (20, 20) stays
    // empty.
    const std::vector<ShapeCase> cases = {
        {"rect on half pixels has soft sides",
         [](Canvas& c) { c.fillRect(10.5f, 10, 20, 20); },
         {{15, 15, Coverage::Full},
          {10, 15, Coverage::Partial},
          {30, 15, Coverage::Partial},
          {9, 15, Coverage::None},
          {31, 15, Coverage::None}}},
        {"rounded rect leaves its corners",
         [](Canvas& c) { c.fillRoundedRect(10, 10, 40, 40, 10); },
         {{30, 30, Coverage::Full},
          {10, 30, Coverage::Full},
          {10, 10, Coverage::None},
          {49, 49, Coverage::None}}},
        {"rounded border lies inside the box",
         [](Canvas& c) { c.roundedRectBorder(10, 10, 40, 40, 4, 3); },
         {{11, 30, Coverage::Full},
          {12, 30, Coverage::Full},
          {13, 30, Coverage::None},
          {9, 30, Coverage::None},
          {30, 30, Coverage::None}}},
        {"circle fills its square's disc",
         [](Canvas& c) { c.circle(20, 20, 40); },
         {{40, 40, Coverage::Full},
          {21, 40, Coverage::Full},
          {20, 20, Coverage::None},
          {60, 40, Coverage::None}}},
        {"ring is hollow and strokes inside",
         [](Canvas& c) { c.ring(20, 20, 40, 4); },
         {{21, 40, Coverage::Full},
          {40, 40, Coverage::None},
          {26, 40, Coverage::None},
          {19, 40, Coverage::None}}},
        {"arc at a quarter turn points down",
         [](Canvas& c) { c.arc(20, 20, 40, 4, kPi / 2, 0.3f); },
         {{40, 58, Coverage::Full}, {40, 21, Coverage::None}, {58, 40, Coverage::None}}},
        {"arc at zero points along +x",
         [](Canvas& c) { c.arc(20, 20, 40, 4, 0, 0.3f); },
         {{58, 40, Coverage::Full}, {21, 40, Coverage::None}, {40, 58, Coverage::None}}},
        {"flat caps end at the ends",
         [](Canvas& c) {
             // Flat caps end at x 20, so pixel 18 stays empty even with width 10.
             c.line({20, 50}, {80, 50}, 10, LineCap::Flat);
         },
         {{50, 50, Coverage::Full}, {21, 50, Coverage::Full}, {18, 50, Coverage::None}}},
        {"round caps reach past the ends",
         [](Canvas& c) {
             // Round caps reach half the width, 5, past each end, which covers x 18 and x 81.
             c.line({20, 50}, {80, 50}, 10, LineCap::Round);
         },
         {{18, 50, Coverage::Full}, {81, 50, Coverage::Full}}},
        {"triangle keeps its sharp tip",
         [](Canvas& c) {
             c.triangle({10, 10}, {90, 10}, {50, 90});
         },
         {{50, 30, Coverage::Full}, {50, 85, Coverage::Full}, {12, 80, Coverage::None}}},
        {"rounded triangle cuts its tip",
         [](Canvas& c) {
             // The tip at (50, 90) is rounded away, so (50, 85), which is full for the sharp
             // triangle, stays empty.
             c.roundedTriangle({10, 10}, {90, 10}, {50, 90}, 10);
         },
         {{50, 30, Coverage::Full}, {50, 85, Coverage::None}, {12, 11, Coverage::None}}},
        {"quadratic outline bulges to its control point",
         [](Canvas& c) {
             Path path;
             path.moveTo({10, 10});
             path.lineTo({50, 10});
             // At t = 0.5 the curve's x is 0.25 * 50 + 0.5 * 90 + 0.25 * 50 = 70 at y 50, so x 60
             // is inside and x 75 is outside.
             path.quadraticTo({90, 50}, {50, 90});
             path.lineTo({10, 90});
             path.close();
             c.fill(path);
         },
         {{60, 50, Coverage::Full}, {75, 50, Coverage::None}, {80, 20, Coverage::None}}},
        {"polyline follows its corners",
         [](Canvas& c) {
             const Point points[] = {{10, 10}, {90, 10}, {90, 90}};
             // (50, 50) lies on the diagonal back to the start, so keeping it empty shows the
             // polyline is neither filled nor closed.
             c.polyline(points, 4, LineCap::Flat);
         },
         {{50, 10, Coverage::Full}, {90, 50, Coverage::Full}, {50, 50, Coverage::None}}},
    };
    for (const ShapeCase& shape : cases) {
        SCOPED_TRACE(shape.name);
        // Clearing and resetting the colour for each case keeps one shape's ink from reaching the
        // next shape's probes.
        bitmap.fill(Color());
        canvas.setColor(0xffffffffu);
        shape.draw(canvas);
        for (const Probe& probe : shape.probes) {
            // The raw alpha goes into the message because the bin alone hides how close a failing
            // pixel was.
            EXPECT_EQ(coverageOf(alphaAt(bitmap, probe.x, probe.y)), probe.expected)
                << "at (" << probe.x << ", " << probe.y << ") alpha "
                << alphaAt(bitmap, probe.x, probe.y);
        }
    }
}

TEST_F(CanvasTest, CurvedEdgesAreAntialiased) {
    // A disc of diameter 80 has about 250 edge pixels; more than 40 partial ones means its edge is
    // not hard.
    canvas.circle(10, 10, 80);
    EXPECT_GT(test::countPartialPixels(bitmap), 40);
}

TEST_F(CanvasTest, SoftShapesFadeOverTheirWidth) {
    // The disc is centred at (50, 50) with radius 50, and alpha falls across the fade width of 50,
    // so x 75 is about halfway.
    canvas.fadeCircle(0, 0, 100, 50);
    EXPECT_GT(alphaAt(bitmap, 50, 50), 245); // gradients interpolate in 8 bits
    EXPECT_NEAR(alphaAt(bitmap, 75, 50), 128, 20);
    EXPECT_LT(alphaAt(bitmap, 98, 50), 20);

    // Cleared so the fade circle's ink does not add to the shadow probes.
    bitmap.fill(Color());
    // The box spans 30 to 70 with a blur of 10. Probes 19 and 41 lie 11 pixels outside and inside
    // the left edge.
    canvas.dropShadow(30, 30, 40, 40, 0, 10);
    EXPECT_GT(alphaAt(bitmap, 50, 50), 250);
    EXPECT_NEAR(alphaAt(bitmap, 30, 50), 128, 30); // half way at the edge
    EXPECT_LT(alphaAt(bitmap, 19, 50), 10);        // gone a blur width outside
    EXPECT_GT(alphaAt(bitmap, 41, 50), 240);       // full a blur width inside
}

TEST_F(CanvasTest, NothingIsDrawnOutsideTheClip) {
    // The region and clip both sit at (10, 10) with size 20, so a circle far larger than the clip
    // must stop exactly at its edges.
    canvas.setRegion({10, 10}, 20, 20, {10, 10, 20, 20});
    canvas.setColor(0xffffffffu);
    canvas.circle(-50, -50, 200);
    EXPECT_EQ(alphaAt(bitmap, 10, 10), 255);
    EXPECT_EQ(alphaAt(bitmap, 29, 29), 255);
    const auto box = test::inkBox(bitmap);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->left, 10);
    EXPECT_EQ(box->top, 10);
    // The ink box is inclusive, so a 20 pixel clip from 10 ends at 29.
    EXPECT_EQ(box->right, 29);
    EXPECT_EQ(box->bottom, 29);
}

TEST_F(CanvasTest, RegionOriginMovesDrawing) {
    // The clip covers the whole bitmap, so only the region's size stops fill() at pixels 40 to 59.
    canvas.setRegion({40, 40}, 20, 20, {0, 0, 100, 100});
    canvas.setColor(0xffffffffu);
    canvas.fill();
    EXPECT_EQ(alphaAt(bitmap, 39, 50), 0);
    EXPECT_EQ(alphaAt(bitmap, 40, 50), 255);
    EXPECT_EQ(alphaAt(bitmap, 59, 50), 255);
    EXPECT_EQ(alphaAt(bitmap, 60, 50), 0);
}

TEST(CanvasScale, LogicalUnitsTimesDpiAreDevicePixels) {
    Bitmap bitmap(200, 200);
    // With scale 2, fillRect(10, 10, 10, 10) lands on device pixels 20 to 39.
    Canvas canvas(bitmap, 2.0f);
    canvas.setRegion({0, 0}, 100, 100, {0, 0, 100, 100});
    canvas.setColor(0xffffffffu);
    canvas.fillRect(10, 10, 10, 10);
    EXPECT_EQ(alphaAt(bitmap, 19, 30), 0);
    EXPECT_EQ(alphaAt(bitmap, 20, 30), 255);
    EXPECT_EQ(alphaAt(bitmap, 39, 30), 255);
    EXPECT_EQ(alphaAt(bitmap, 40, 30), 0);
}

TEST_F(CanvasTest, ColoursBlendAsAsked) {
    canvas.setColor(0x80ff0000u);
    canvas.fillRect(0, 0, 10, 10);
    // channelAt takes the bit shift: 24 for alpha, 16 for red, 0 for blue. Half alpha full red
    // stores red as 255 * 128 / 255 = 128.
    EXPECT_NEAR(channelAt(bitmap, 5, 5, 24), 128, 1);
    EXPECT_NEAR(channelAt(bitmap, 5, 5, 16), 128, 1); // premultiplied red

    canvas.setColor(0xff400000u);
    canvas.fillRect(20, 0, 10, 10);
    canvas.setBlendMode(BlendMode::Add);
    canvas.setColor(0xff300000u);
    canvas.fillRect(20, 0, 10, 10);
    // In Add mode the red channels sum: 0x40 + 0x30 = 0x70.
    EXPECT_EQ(channelAt(bitmap, 25, 5, 16), 0x70);

    canvas.setBlendMode(BlendMode::Alpha);
    // The fifth argument scales the colour, so red 0.5 times 2.0 reaches 1.0, which stores as 255.
    canvas.setColor(Color(0.5f, 0, 0, 1, 2.0f)); // brightened to full red
    canvas.fillRect(40, 0, 10, 10);
    EXPECT_EQ(channelAt(bitmap, 45, 5, 16), 255);
}

TEST_F(CanvasTest, VerticalGradientRunsBetweenItsStops) {
    // Red at y 0 runs to blue at y 100, so row 50 is about halfway and both channels are near 128.
    canvas.setGradient(Gradient::vertical(0, 100, 0xffff0000u, 0xff0000ffu));
    canvas.fill();
    EXPECT_GT(channelAt(bitmap, 50, 0, 16), 250);
    EXPECT_LT(channelAt(bitmap, 50, 0, 0), 5);
    EXPECT_GT(channelAt(bitmap, 50, 99, 0), 250);
    EXPECT_NEAR(channelAt(bitmap, 50, 50, 16), 128, 4);
    EXPECT_NEAR(channelAt(bitmap, 50, 50, 0), 128, 4);
}

TEST(ColorTest, ConvertsAndInterpolates) {
    // In 0x80402010, alpha is 0x80 = 128 and red is 0x40 = 64. Halving alpha gives 0x40 and leaves
    // the colour bytes as they were.
    const Color c(0x80402010u);
    EXPECT_FLOAT_EQ(c.alpha(), 128.0f / 255);
    EXPECT_FLOAT_EQ(c.red(), 64.0f / 255);
    EXPECT_EQ(c.toArgb(), 0x80402010u);
    EXPECT_EQ(c.withAlphaFactor(0.5f).toArgb(), 0x40402010u);
    // Black to white at 0.45 gives red 0.45. Both ends are opaque, so alpha stays 1.
    const Color mid = Color(0xff000000u).interpolate(Color(0xffffffffu), 0.45f);
    EXPECT_NEAR(mid.red(), 0.45f, 1e-6f);
    EXPECT_FLOAT_EQ(mid.alpha(), 1.0f);
}

} // namespace
} // namespace kit
