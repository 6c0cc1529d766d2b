#include "panels/StrokeLettering.h"
#include "platform/gui/graphics/bitmap.h"
#include "platform/gui/graphics/canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace {

using zorvalinth::drawStrokeText;

constexpr int kLetteringW = 240, kLetteringH = 110;
constexpr float kCentreX = 120, kTopY = 40, kUnit = 2;

struct Ink {
    float left, right, top, bottom; // glyph units relative to (centreX, topY)
};

kit::Bitmap render(const std::string& text) {
    kit::Bitmap target(kLetteringW, kLetteringH);
    kit::Canvas canvas(target);
    canvas.setColor(0xffffffff);
    drawStrokeText(canvas, text.c_str(), kCentreX, kTopY, kUnit);
    return target;
}

bool lit(const kit::Bitmap& b, float unitX, float unitY) {
    const int x = int(std::floor(kCentreX + unitX * kUnit));
    const int y = int(std::floor(kTopY + unitY * kUnit));
    return b.colorAt(x, y).alpha() > 0.5f;
}

// The box of pixels more than half covered, in glyph units; none for an empty picture.
std::optional<Ink> inkOf(const kit::Bitmap& b) {
    int x0 = kLetteringW, x1 = -1, y0 = kLetteringH, y1 = -1;
    for (int y = 0; y < kLetteringH; ++y)
        for (int x = 0; x < kLetteringW; ++x)
            if (b.colorAt(x, y).alpha() > 0.5f) {
                x0 = std::min(x0, x), x1 = std::max(x1, x + 1);
                y0 = std::min(y0, y), y1 = std::max(y1, y + 1);
            }
    if (x1 < 0) return std::nullopt;
    auto ux = [](int px) { return (float(px) - kCentreX) / kUnit; };
    auto uy = [](int px) { return (float(px) - kTopY) / kUnit; };
    return Ink{ux(x0), ux(x1), uy(y0), uy(y1)};
}

TEST(StrokeLettering, AdvancesFollowTheLetterWidths) {
    const std::string letters = " ftilkmrvwaeo?";
    const float advances[] = {6, 9, 9, 1.5f, 1.5f, 10, 26, 11, 11, 22, 13, 13, 13, 13};
    for (size_t i = 0; i < letters.size(); ++i)
        EXPECT_EQ(zorvalinth::strokeAdvance(letters[i]), advances[i]) << "'" << letters[i] << "'";
}

// Ink extents include half the 1.5-unit stroke beyond each stroke's centre line.
TEST(StrokeLettering, TextIsCentredWithItsLetterGaps) {
    struct Case {
        const char* text;
        Ink ink;
    };
    const Case cases[] = {
        {"l", {-1.5f, 0, -13.75f, 13.75f}},     // one letter, centred on its own advance
        {"o", {-7.25f, 7.25f, -0.75f, 13.75f}}, // a ring
        {"il", {-5.5f, 4, -13.75f, 13.75f}},    // 6.5 units between two narrow letters
        {"it", {-8, 8, -6.5f - 0.75f, 13.75f}}, // the ordinary 4 units
        {"p", {-7.25f, 7.25f, -0.75f, 26.75f}}, // a descender
        {"g", {-7.25f, 7.25f, -0.75f, 26.75f}}, // a descender turned into a hook
        {"oco", {-24.25f, 24.25f, -0.75f, 13.75f}},
    };
    for (const Case& c : cases) {
        const auto ink = inkOf(render(c.text));
        ASSERT_TRUE(ink) << c.text;
        constexpr float kTol = 0.6f; // a device pixel at unit 2, plus rounding
        EXPECT_NEAR(ink->left, c.ink.left, kTol) << c.text;
        EXPECT_NEAR(ink->right, c.ink.right, kTol) << c.text;
        EXPECT_NEAR(ink->bottom, c.ink.bottom, kTol) << c.text;
        EXPECT_NEAR(ink->top, c.ink.top, kTol) << c.text;
    }
}

TEST(StrokeLettering, EmptyTextAndLettersWithoutStrokesDrawNothing) {
    EXPECT_FALSE(inkOf(render("")));
    EXPECT_FALSE(inkOf(render("cjxyz ?")));
    // The unstroked 'c' still takes its advance: the middle of "oco" stays clear.
    const kit::Bitmap oco = render("oco");
    EXPECT_FALSE(lit(oco, 0, 6.5f));
    EXPECT_FALSE(lit(oco, -5, 0));
    EXPECT_TRUE(lit(oco, -17, 0)); // the first ring's top
}

// Arcs are placed by angles from +x towards +y: the 'e' opens at its lower right, the 'r' and
// the shoulder of 'n' keep only their top halves, the 'u' only its bottom half.
TEST(StrokeLettering, ArcsOpenWhereTheLetterOpens) {
    // A point on a letter's ring (box at x0, size 13) at `angle`.
    auto onRing = [](float x0, float angle) {
        return std::pair{x0 + 6.5f + 6.5f * std::cos(angle), 6.5f + 6.5f * std::sin(angle)};
    };
    const float x0 = -6.5f; // a single 13-unit letter starts here
    struct Probe {
        const char* text;
        float angle;
        bool expectLit;
    };
    const Probe probes[] = {
        {"e", 0.45f, false}, {"e", 1.9f, true},  {"e", -1.57f, true},  {"n", -1.57f, true},
        {"n", 1.57f, false}, {"u", 1.57f, true}, {"u", -1.57f, false},
    };
    for (const Probe& p : probes) {
        const auto [x, y] = onRing(x0, p.angle);
        EXPECT_EQ(lit(render(p.text), x, y), p.expectLit) << p.text << " at " << p.angle;
    }
    // The 'i' dot sits 4 units above the band, apart from its stem.
    const kit::Bitmap i = render("i");
    EXPECT_TRUE(lit(i, -0.5f, -4));
    EXPECT_FALSE(lit(i, -0.5f, -2));
}

} // namespace
