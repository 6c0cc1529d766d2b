// The envelope picture's geometry: where the handles sit, which one a press takes, and the
// parameter positions a handle dragged to a point sets.

#include "panels/EnvelopeCurve.h"

#include <gtest/gtest.h>

namespace {

using zorvalinth::EnvelopeCurve;
using zorvalinth::EnvelopePositions;

// The module's curve rectangle at scale 1: x 10.75 .. 211.25, y 42 .. 97.
constexpr kit::Bounds kRect{10.75f, 42, 200.5f, 55};

TEST(EnvelopeCurve, HandlesFollowThePositions) {
    const EnvelopeCurve c(kRect, {0.5, 1.0, 0.4, 0.25, 0.5, 0.5});
    const float w = kRect.width;
    EXPECT_FLOAT_EQ(c.peak().x, kRect.x + w * 0.15f);
    EXPECT_FLOAT_EQ(c.peak().y, kRect.y);
    EXPECT_FLOAT_EQ(c.decayCorner().x, kRect.x + w * 0.45f);
    EXPECT_FLOAT_EQ(c.decayCorner().y, kRect.y + 55 * 0.6f);
    EXPECT_FLOAT_EQ(c.sustainEnd().x, kRect.x + w * 0.55f);
    EXPECT_FLOAT_EQ(c.releaseEnd().x, kRect.x + w * 0.625f);
    EXPECT_FLOAT_EQ(c.releaseEnd().y, kRect.bottom());
}

TEST(EnvelopeCurve, CoincidingHandlesPreferReleaseThenDecayThenAttack) {
    // Attack and decay 0 with full sustain: peak and decay corner are one point.
    const EnvelopeCurve full(kRect, {0, 0, 1, 0.5, 0.5, 0.5});
    EXPECT_EQ(full.peak(), full.decayCorner());
    EXPECT_EQ(full.handleAt(full.peak(), 12), EnvelopeCurve::DecaySustain);
    // Attack, decay, release 0 and no sustain: decay corner... and release end share x only.
    const EnvelopeCurve low(kRect, {0, 0, 0, 0, 0.5, 0.5});
    EXPECT_EQ(low.handleAt(low.releaseEnd(), 12), EnvelopeCurve::Release);
    EXPECT_EQ(low.handleAt(low.peak() + kit::Point{0, 11}, 12), EnvelopeCurve::Attack);
    EXPECT_EQ(low.handleAt(low.peak() + kit::Point{13, 0}, 12), EnvelopeCurve::None);
    EXPECT_EQ(EnvelopeCurve({}, {}).handleAt({0, 0}, 12), EnvelopeCurve::None);
}

TEST(EnvelopeCurve, HandleDragsSetTheirPositions) {
    struct Case {
        const char* what;
        EnvelopeCurve::Handle handle;
        kit::Point to;
        std::vector<std::pair<int, double>> writes; // offset, position
    };
    const float span = kRect.width * 0.3f;
    const EnvelopePositions shown{0.5, 0.5, 0.5, 0.5, 0.5, 0.5}; // xa 0.15, xs 0.4
    const float xa = kRect.x + kRect.width * 0.15f, xs = kRect.x + kRect.width * 0.4f;
    const Case cases[] = {
        {"attack to a third of its span",
         EnvelopeCurve::Attack,
         {kRect.x + span / 3, 0},
         {{0, 1.0 / 3}}},
        {"attack left of the box stops at 0", EnvelopeCurve::Attack, {0, 60}, {{0, 0}}},
        {"attack far right stops at 1", EnvelopeCurve::Attack, {900, 60}, {{0, 1}}},
        {"corner sets decay and sustain",
         EnvelopeCurve::DecaySustain,
         {xa + span / 4, kRect.y + kRect.height / 4},
         {{1, 0.25}, {2, 0.75}}},
        {"corner above the box: full sustain",
         EnvelopeCurve::DecaySustain,
         {xa, 0},
         {{1, 0}, {2, 1}}},
        {"corner below the box: no sustain",
         EnvelopeCurve::DecaySustain,
         {xa + span, 500},
         {{1, 1}, {2, 0}}},
        {"release from the sustain end", EnvelopeCurve::Release, {xs + span * 0.8f, 0}, {{3, 0.8}}},
        {"no handle writes nothing", EnvelopeCurve::None, {50, 50}, {}},
    };
    const EnvelopeCurve curve(kRect, shown);
    for (const Case& c : cases) {
        const auto writes = curve.dragTo(c.handle, c.to);
        ASSERT_EQ(writes.size(), c.writes.size()) << c.what;
        for (size_t i = 0; i < writes.size(); ++i) {
            EXPECT_EQ(writes[i].offset, c.writes[i].first) << c.what;
            EXPECT_NEAR(writes[i].position, c.writes[i].second, 1e-5) << c.what;
        }
    }
}

TEST(EnvelopeCurve, AttackBendMovesTheControlAcrossTheAttackBox) {
    const EnvelopePositions base{1, 0.5, 0.5, 0.5, 0.5, 0.5};
    for (const auto& [bend, fx, fy] :
         {std::tuple{0.0, 0.0f, 0.0f}, std::tuple{0.5, 0.5f, 0.5f}, std::tuple{1.0, 1.0f, 1.0f}}) {
        EnvelopePositions p = base;
        p.attackBend = bend;
        const EnvelopeCurve c(kRect, p);
        EXPECT_FLOAT_EQ(c.attackControl().x, kRect.x + fx * (c.peak().x - kRect.x)) << bend;
        EXPECT_FLOAT_EQ(c.attackControl().y, kRect.y + fy * kRect.height) << bend;
    }
}

} // namespace
