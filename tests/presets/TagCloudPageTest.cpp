// The tag cloud page: ring geometry, cloud layout, selection, rotation, edge focus, the result
// list and the chips of edit mode. Time comes from a manual kit clock.

#include "presets/TagCloudPage.h"
#include "platform/gui/graphics/clock.h"
#include "platform/gui/ui/frame_renderer.h"

#include <gtest/gtest.h>
#include <numbers>

namespace {

using ovclap::CloudCamera;
using ovclap::CloudEntry;
using ovclap::CloudRing;
using ovclap::PresetEntry;
using ovclap::PresetTree;
using ovclap::TagCloudPage;

constexpr float kPi = std::numbers::pi_v<float>;

// "<prefix><n>", built by appending (one-letter literals + to_string upset GCC 12's -Wrestrict).
std::string numbered(const char* prefix, int n) {
    return std::string(prefix).append(std::to_string(n));
}

struct Group {
    std::string name;
    std::vector<std::string> presets;
};

// A tree whose tag and author lists are filled directly (no disk); counts largest first.
PresetTree makeTree(const std::vector<Group>& tags, const std::vector<Group>& authors = {}) {
    PresetTree tree;
    const auto fill = [](const std::vector<Group>& groups, std::vector<ovclap::TagCount>& counts,
                         std::vector<ovclap::TagGroup>& lists) {
        for (const Group& g : groups) {
            ovclap::TagGroup group;
            group.name = g.name;
            for (const std::string& preset : g.presets)
                group.presets.push_back({preset, "/lib/" + preset + ".ovpreset"});
            lists.push_back(group);
            counts.push_back({g.name, int(g.presets.size())});
        }
        std::stable_sort(counts.begin(), counts.end(),
                         [](const auto& a, const auto& b) { return a.count > b.count; });
    };
    fill(tags, tree.tagCounts, tree.tagGroups);
    fill(authors, tree.authorCounts, tree.authorGroups);
    return tree;
}

// Each case places the point at a ring angle under a camera and checks screen x and y, scale and
// depth. From the values below, the camera's first two fields act as yaw and pitch, the third as
// the perspective distance (400) and the fourth as the depth divisor (200).
TEST(TagCloudGeometry, RingPointsAtGivenAngles) {
    struct Case {
        const char* what;
        CloudRing ring;
        float angle;
        CloudCamera camera;
        float x, y, scale, depth;
    };
    // The rings differ only in their second field. Turning it by a quarter turn sends the
    // angle-π/2 point from the front (scale 400/300) to the bottom (y 100).
    const CloudRing flat{100, 0, 0, 0, false};
    const CloudRing upright{100, kPi / 2, 0, 0, false};
    const CloudCamera still{0, 0, 400, 200, 0};
    // The pitched point lies 100·sin 0.5 ≈ 47.9 further away, so its scale is 400/447.9 ≈ 0.893.
    // Its y is 100·cos 0.5 ≈ 87.8 times that, and its depth is -47.9/200.
    const float k = 400 / (400 + 100 * std::sin(0.5f)); // pitch 0.5 pushes the point back
    const Case cases[] = {
        {"side of a flat ring", flat, 0, still, 100, 0, 1, 0},
        {"front of a flat ring", flat, kPi / 2, still, 0, 0, 400.0f / 300, 0.5f},
        {"other side", flat, kPi, still, -100, 0, 1, 0},
        {"upright ring, bottom", upright, kPi / 2, still, 0, 100, 1, 0},
        {"yawed a quarter turn", flat, 0, {kPi / 2, 0, 400, 200, 0}, 0, 0, 0.8f, -0.5f},
        {"pitched",
         upright,
         kPi / 2,
         {0, 0.5f, 400, 200, 0},
         0,
         100 * std::cos(0.5f) * k,
         k,
         -100 * std::sin(0.5f) / 200},
        {"overflow ring, no focus", {100, 0, 0, 0, true}, 0, still, 118, 0, 1, 0},
        {"overflow ring, focused", {100, 0, 0, 0, true}, 0, {0, 0, 400, 200, 1}, 96, 0, 1, 0},
        {"past the camera: perspective capped", {1000, 0, 0, 0, false}, kPi / 2, still, 0, 0, 5, 1},
    };
    // Each case checks all four outputs, and the case name is attached to any failure.
    for (const Case& c : cases) {
        const ovclap::RingPoint p = ovclap::ringPoint(c.ring, c.angle, c.camera);
        EXPECT_NEAR(p.x, c.x, 1e-3f) << c.what;
        EXPECT_NEAR(p.y, c.y, 1e-3f) << c.what;
        EXPECT_NEAR(p.scale, c.scale, 1e-4f) << c.what;
        EXPECT_NEAR(p.depth, c.depth, 1e-4f) << c.what;
    }
}

// Runs every test on a 900×300 page, driven by the manual clock, with the six-tag tree below.
class CloudFixture : public ::testing::Test {
protected:
    CloudFixture() : scopedClock(clock) { page.setBounds(0, 0, 900, 300); }
    // Lets the rebuild transition finish and draws the frame that drops the leaving entries,
    // then one more (which writes the hit boxes and the drawing order).
    void settle() {
        // 700 ms is past the 600 ms rebuild transition, so the first frame drops the leaving
        // entries and the second draws the final layout.
        clock.advanceMs(700);
        (void)kit::renderFrame(page, 900, 300);
        (void)kit::renderFrame(page, 900, 300);
    }
    // Returns the first entry of that name that is not leaving. The reference points into
    // page.entries(), so any rebuild of the entries makes it stale.
    const CloudEntry& entry(const std::string& name) {
        for (const CloudEntry& e : page.entries())
            if (e.name == name && !e.leaving) return e;
        throw std::runtime_error("no entry " + name);
    }
    // Sets the window position to the same point, since the page sits at the window origin.
    static kit::MouseEvent at(kit::Point p) {
        kit::MouseEvent e;
        e.position = e.windowPosition = p;
        e.button = kit::kMouseButtonLeft;
        return e;
    }
    // Down and up at one point with no drag in between, which stays under the 4-unit drag
    // threshold and counts as a click.
    void click(kit::Point p) {
        page.mouseDown(at(p));
        page.mouseUp(at(p));
    }
    // A point of the entry that no entry in front of it covers.
    kit::Point pointOn(const std::string& name) {
        const CloudEntry& e = entry(name);
        // The index comes from pointer arithmetic, which relies on entries() being contiguous
        // storage.
        const int index = int(&e - page.entries().data());
        const kit::Bounds r = e.hitRect;
        // Scans a 5×10 grid inside the hit box and returns the first point where entryAt, which
        // names the entry in front, reports this one.
        for (float fy = 0.1f; fy < 1; fy += 0.2f)
            for (float fx = 0.05f; fx < 1; fx += 0.1f) {
                const kit::Point p{r.x + fx * r.width, r.y + fy * r.height};
                if (page.entryAt(p) == index) return p;
            }
        throw std::runtime_error(name + " is hidden");
    }
    void clickEntry(const std::string& name) { click(pointOn(name)); }

    // The clock is declared before scopedClock so it exists when scopedClock is built from it; the
    // page comes later and runs on that clock.
    kit::ManualClock clock;
    kit::ScopedClock scopedClock;
    ovclap::BrowserStyle style;
    TagCloudPage page{style};
    // Sorted counts: Bass 5, Pad 3, Dark 2, Lead 1, Pluck 1. Ann 3 is an author, which makes six
    // candidates in all.
    PresetTree tree = makeTree({{"Bass", {"A", "B", "C", "D", "E"}},
                                {"Pad", {"F", "G", "H"}},
                                {"Dark", {"A", "F"}},
                                {"Lead", {"K"}},
                                {"Pluck", {"B"}}},
                               {{"Ann", {"A", "B", "F"}}});
};

TEST_F(CloudFixture, LaysOutRingsInsideTheCloudArea) {
    page.setTree(&tree);
    // The cloud takes two thirds of 900, about 600, and the result list fills the rest on the
    // right.
    EXPECT_NEAR(page.cloudWidth(), 900 - 900 * 0.3333f, 1e-3f);
    // Centre x is (600 - 10) / 2 = 295, and the radius is 0.95 × 295 ≈ 280.
    EXPECT_NEAR(page.centre().x, (page.cloudWidth() - 10) / 2, 1e-3f);
    EXPECT_FLOAT_EQ(page.centre().y, 150);
    EXPECT_NEAR(page.radius(), 0.95f * page.centre().x, 1e-3f);
    ASSERT_FALSE(page.rings().empty());
    EXPECT_EQ(page.overflowCount(), 0);

    const float tilts[] = {0.34f, 0.48f, 0.27f, 0.55f, 0.4f};
    const float c = 24 * 1.25f;
    for (std::size_t g = 0; g < page.rings().size(); ++g) {
        const CloudRing& ring = page.rings()[g];
        // The tilts repeat every five rings.
        EXPECT_FLOAT_EQ(ring.tilt, tilts[g % 5]);
        // Speed magnitude falls with the ring index: 0.09 for ring 0, 0.05625 for ring 1.
        EXPECT_NEAR(std::abs(ring.speed), 0.09f / (1 + 0.6f * float(g)), 1e-6f);
        EXPECT_EQ(ring.speed < 0, g % 2 == 1) << "rings turn in alternating directions";
        // c is 30, so each ring's radius stays at least 9 inside centre x.
        EXPECT_LE(ring.ringRadius, page.centre().x - 0.3f * c);
        if (g > 0) {
            EXPECT_GT(ring.ringRadius, page.rings()[g - 1].ringRadius);
        }
    }
    // Six candidates, largest count first: the largest gets 0.75 of the reference size, a single
    // preset the smallest size the range allows.
    ASSERT_EQ(page.entries().size(), 6u);
    // The largest count gets 0.75 × 24 = 18.
    EXPECT_FLOAT_EQ(entry("Bass").fontSize, 18);
    // Lead has 1 of the largest count's 5, so sqrt(0.2) × 8 + 10 ≈ 13.58.
    EXPECT_NEAR(entry("Lead").fontSize, std::sqrt(1.0f / 5) * 8 + 10, 1e-4f);
    EXPECT_GT(entry("Ann").byWidth, 0) << "authors carry the \"by \" prefix";
    EXPECT_EQ(entry("Bass").byWidth, 0);
    for (const CloudEntry& e : page.entries())
        EXPECT_GE(e.ring, 0) << e.name;
}

TEST_F(CloudFixture, EmptyLibraryShowsNoTags) {
    PresetTree empty;
    page.setTree(&empty);
    settle();
    EXPECT_TRUE(page.entries().empty());
    EXPECT_TRUE(page.rings().empty());
    EXPECT_TRUE(page.results().empty());
    const kit::Bitmap bitmap = kit::renderFrame(page, 900, 300);
    // Counts opaque pixels in a 100×20 box around (300, 150), the middle of the 600-wide cloud
    // area.
    int ink = 0;
    for (int y = 140; y < 160; ++y)
        for (int x = 250; x < 350; ++x)
            ink += bitmap.colorAt(x, y).alpha() > 0.5f;
    EXPECT_GT(ink, 20) << "\"No tags\" at the centre of the cloud area";
}

TEST_F(CloudFixture, SelectingNarrowsTheCloudAndListsTheResults) {
    page.setTree(&tree);
    settle();
    EXPECT_TRUE(page.results().empty()) << "nothing selected";

    clickEntry("Dark");
    ASSERT_EQ(page.selection().size(), 1u);
    EXPECT_EQ(page.selection()[0].name, "Dark");
    // The results are the presets carrying every selected name. Dark holds A and F.
    ASSERT_EQ(page.results().size(), 2u);
    EXPECT_EQ(page.results()[0].name, "A");
    EXPECT_EQ(page.results()[1].name, "F");
    // Shown with Dark: Bass (A), Pad (F), Ann (A and F); not Lead or Pluck.
    std::vector<std::string> shown;
    for (const CloudEntry& e : page.entries())
        if (!e.pinned && !e.leaving) shown.push_back(e.name);
    // The expected names follow the order of entries().
    EXPECT_EQ(shown, (std::vector<std::string>{"Ann", "Bass", "Pad"}));
    EXPECT_TRUE(entry("Dark").pinned);

    settle();
    // Ann holds A, B and F. Its intersection with Dark is still A and F.
    clickEntry("Ann");
    EXPECT_EQ(page.results().size(), 2u) << "A and F both by Ann";
    settle();
    // Clicking a selected, pinned entry removes it from the selection.
    clickEntry("Dark"); // unselect: Ann stays
    ASSERT_EQ(page.selection().size(), 1u);
    EXPECT_EQ(page.selection()[0].name, "Ann");

    std::vector<std::string> clicked;
    page.onPresetClicked = [&](const PresetEntry& p) { clicked.push_back(p.name); };
    settle();
    // Result rows are 22 high, so y 33 is the middle of row 1. Ann alone lists A, B, F, and row 1
    // is B.
    click({page.cloudWidth() + 20, 22 + 11}); // second result row
    EXPECT_EQ(clicked, std::vector<std::string>{"B"});
}

TEST_F(CloudFixture, AnEntrySharedByNoOtherPresetLeavesOnlyThePinnedStack) {
    page.setTree(&tree);
    settle();
    // Lead's only preset, K, carries no other tag, so nothing is left to put on a ring.
    clickEntry("Lead");
    settle();
    ASSERT_EQ(page.entries().size(), 1u) << "the leaving entries are gone after 600 ms";
    EXPECT_TRUE(page.entries()[0].pinned);
    EXPECT_TRUE(page.rings().empty());
    EXPECT_NEAR(page.entries()[0].x, page.centre().x, 1e-3f);
}

TEST_F(CloudFixture, TransitionGlidesOverSixHundredMilliseconds) {
    page.setTree(&tree);
    settle();
    clickEntry("Pluck");
    // Pluck's presets: B, by Ann with Bass; the rest fly outward and fade.
    (void)kit::renderFrame(page, 900, 300);
    // Right after the click, Pad, Dark and Lead share nothing with B. Bass and Ann stay, and Pluck
    // is pinned.
    int leaving = 0;
    for (const CloudEntry& e : page.entries())
        leaving += e.leaving;
    EXPECT_EQ(leaving, 3) << "Pad, Dark and Lead";
    // At 599 ms all six entries remain. The 600th millisecond drops the three leaving entries.
    clock.advanceMs(599);
    (void)kit::renderFrame(page, 900, 300);
    EXPECT_EQ(page.entries().size(), 6u);
    clock.advanceMs(1);
    (void)kit::renderFrame(page, 900, 300);
    EXPECT_EQ(page.entries().size(), 3u);
}

TEST_F(CloudFixture, ManyTagsShrinkToTheSmallestScaleThenOverflow) {
    std::vector<Group> many;
    for (int i = 0; i < 150; ++i)
        many.push_back({numbered("Texture ", i), {numbered("P", i)}});
    // Texture 0 gets four presets, making it the largest count. Every other tag has one.
    many[0].presets = {"P0", "P1", "P2", "P3"};
    PresetTree big = makeTree(many);
    page.setTree(&big);
    ASSERT_FALSE(page.rings().empty());
    EXPECT_TRUE(page.rings().back().overflow);
    // The overflow ring is the last ring, placed exactly at centre x.
    EXPECT_FLOAT_EQ(page.rings().back().ringRadius, page.centre().x);
    // The font scale reached q = 9 / 10: the largest count is 0.75 x 24 x 0.9.
    EXPECT_NEAR(entry("Texture 0").fontSize, 16.2f, 1e-4f);
    int onRings = 0, onOverflow = 0;
    for (const CloudEntry& e : page.entries()) {
        const bool overflow = page.rings()[std::size_t(e.ring)].overflow;
        (overflow ? onOverflow : onRings) += 1;
        if (overflow) {
            // Every entry on the overflow ring is drawn at size 9.
            EXPECT_FLOAT_EQ(e.fontSize, 9);
        }
    }
    EXPECT_GT(onOverflow, 0);
    EXPECT_GT(page.overflowCount(), 0);
    // Each of the 150 tags is on a ring, on the overflow ring, or counted in overflowCount.
    EXPECT_EQ(onRings + onOverflow + page.overflowCount(), 150);

    // Non-leaving entries minus overflowCount must equal 11: Texture 14 and Texture 140 to 149.
    page.setFilter("texture 14"); // case-insensitive: 14 and 140..149
    EXPECT_EQ(page.entries().size() - std::size_t(page.overflowCount()) -
                  std::size_t(std::count_if(page.entries().begin(), page.entries().end(),
                                            [](const CloudEntry& e) { return e.leaving; })),
              11u);
}

TEST_F(CloudFixture, EdgeFocusRisesNearTheEdgeAndFallsAway) {
    page.setTree(&tree);
    settle();
    // x 5 is at the left edge of the cloud. Sixty 16 ms frames, 960 ms in all, bring the focus
    // nearly to 1.
    page.mouseMove(at({5, 150}));
    for (int frame = 0; frame < 60; ++frame) {
        clock.advanceMs(16);
        (void)kit::renderFrame(page, 900, 300);
    }
    EXPECT_GT(page.edgeFocus(), 0.99f);
    // x 300 is the cloud's middle. Sixty more frames bring the focus nearly to 0.
    page.mouseMove(at({300, 150}));
    for (int frame = 0; frame < 60; ++frame) {
        clock.advanceMs(16);
        (void)kit::renderFrame(page, 900, 300);
    }
    EXPECT_LT(page.edgeFocus(), 0.01f);
}

TEST_F(CloudFixture, ShortPressSelectsLongDragRotatesAndPitchStaysClamped) {
    page.setTree(&tree);
    settle();
    const kit::Point p = pointOn("Bass");
    page.mouseDown(at(p));
    // A 3-unit drag stays under the threshold, so the release still selects Bass.
    page.mouseDrag(at(p + kit::Point{3, 0}));
    page.mouseUp(at(p + kit::Point{3, 0}));
    EXPECT_EQ(page.selection().size(), 1u) << "under the 4-unit threshold: a click";

    settle();
    const kit::Point q = pointOn("Bass");
    page.mouseDown(at(q));
    // The clock moves between drags so each move has elapsed time.
    clock.advanceMs(10);
    page.mouseDrag(at(q + kit::Point{0, 500}));
    // A 500-unit downward drag would pitch far past 0.9, so the pitch stops at that bound.
    EXPECT_FLOAT_EQ(page.pitch(), 0.9f);
    clock.advanceMs(10);
    // Moving from +500 to -600 is an 1100-unit upward swing, clamped at -0.6. The 40 units across
    // give a yaw of 40 × 0.005 = 0.2.
    page.mouseDrag(at(q + kit::Point{40, -600}));
    EXPECT_FLOAT_EQ(page.pitch(), -0.6f);
    EXPECT_NEAR(page.yaw(), 40 * 0.005f, 1e-5f);
    page.mouseUp(at(q + kit::Point{40, -600}));
    EXPECT_EQ(page.selection().size(), 1u) << "a rotation selects nothing";

    // Released while moving: the cloud keeps spinning and slows down.
    const float yaw = page.yaw();
    (void)kit::renderFrame(page, 900, 300);
    clock.advanceMs(50);
    (void)kit::renderFrame(page, 900, 300);
    // After a release while moving, frames keep advancing the yaw.
    EXPECT_GT(page.yaw(), yaw);
}

TEST_F(CloudFixture, RestingBeforeTheReleaseStopsTheSpin) {
    page.setTree(&tree);
    settle();
    page.mouseDown(at({100, 40}));
    page.mouseDrag(at({160, 40}));
    // 81 ms pass with the pointer still before the release, and the yaw then stays put across the
    // following frames.
    clock.advanceMs(81);
    page.mouseUp(at({160, 40}));
    const float yaw = page.yaw();
    (void)kit::renderFrame(page, 900, 300);
    clock.advanceMs(50);
    (void)kit::renderFrame(page, 900, 300);
    EXPECT_FLOAT_EQ(page.yaw(), yaw);
}

TEST_F(CloudFixture, ResultRowsThatDoNotFitAreNotDrawn) {
    std::vector<std::string> presets;
    for (int i = 0; i < 20; ++i)
        presets.push_back(numbered("R", i));
    PresetTree listTree = makeTree({{"Wide", presets}});
    page.setTree(&listTree);
    settle();
    clickEntry("Wide");
    ASSERT_EQ(page.results().size(), 20u);
    // x lies 3 units into the result list.
    const float x = page.cloudWidth() + 3;
    // Rows 0..12 fit in 300 (13 x 22 = 286); row 13 would end at 308.
    page.mouseMove(at({x, 12 * 22 + 5}));
    kit::Bitmap bitmap = kit::renderFrame(page, 900, 300);
    // Row 12 spans 264 to 286 and fits, so hovering it paints y 275 in the hover colour.
    EXPECT_EQ(bitmap.colorAt(int(x), 12 * 22 + 11).toArgb(), style.rowHoverColor);
    page.mouseMove(at({x, 13 * 22 + 5}));
    bitmap = kit::renderFrame(page, 900, 300);
    // Row 13 would end at 308, past 300, so nothing is drawn there and the pixel stays fully
    // transparent.
    EXPECT_EQ(bitmap.colorAt(int(x), 13 * 22 + 5).toArgb(), 0u);
}

TEST_F(CloudFixture, EditModeShowsLibraryTagsAndThePresetsOwnSpellings) {
    std::vector<std::string> toggled;
    page.onTagToggled = [&](const std::string& tag) { toggled.push_back(tag); };
    page.setTree(&tree);
    page.setEditMode(true);
    page.setPresetTags({"pad", "Bass", "Glassy"});
    std::vector<std::string> texts;
    for (const ovclap::EditChip& chip : page.editChips())
        texts.push_back(chip.text);
    // The library tags come first in count order. Then come the preset's tags with no exact
    // library match ("pad" differs from "Pad" in case, and "Glassy" is new), then the add chip.
    EXPECT_EQ(texts, (std::vector<std::string>{"Bass", "Pad", "Dark", "Lead", "Pluck", "pad",
                                               "Glassy", "+ new tag"}));
    const kit::Bitmap bitmap = kit::renderFrame(page, 900, 300);
    // Samples each chip 3 units in from its left edge, at half its height.
    const auto chipColour = [&](std::size_t i) {
        const ovclap::EditChip& c = page.editChips()[i];
        return bitmap.colorAt(int(c.x + 3), int(c.y + c.height / 2)).toArgb();
    };
    EXPECT_EQ(chipColour(0), style.chipSelectedColor) << "Bass is assigned";
    EXPECT_EQ(chipColour(1), style.chipColor) << "Pad is not: the preset spells it pad";
    EXPECT_EQ(chipColour(5), style.chipSelectedColor) << "pad";

    const ovclap::EditChip pad = page.editChips()[1];
    // Chip 1 is the library "Pad", unassigned, and clicking it reports its text.
    click({pad.x + 2, pad.y + 2});
    EXPECT_EQ(toggled, std::vector<std::string>{"Pad"});

    const ovclap::EditChip add = page.editChips().back();
    click({add.x + 2, add.y + 2});
    ASSERT_TRUE(page.newTagField().isVisible());
    // The new-tag field opens 8 units to the right of the add chip's x.
    EXPECT_FLOAT_EQ(page.newTagField().x(), add.x + 8) << "the field covers the chip";
    // Committing with no text hides the field and toggles nothing.
    page.commitNewTag();
    EXPECT_FALSE(page.newTagField().isVisible());
    EXPECT_EQ(toggled.size(), 1u) << "an empty tag is not entered";

    click({add.x + 2, add.y + 2});
    page.newTagField().setText("Airy");
    page.commitNewTag();
    EXPECT_EQ(toggled.back(), "Airy");
}

// Four hundred one-preset tags give more chips than the 300-high page holds.
TEST_F(CloudFixture, EditChipsStopWhereThePageEnds) {
    std::vector<Group> many;
    for (int i = 0; i < 400; ++i)
        many.push_back({numbered("T", i), {"P"}});
    PresetTree big = makeTree(many);
    page.setTree(&big);
    page.setEditMode(true);
    ASSERT_FALSE(page.editChips().empty());
    EXPECT_LT(page.editChips().size(), 400u);
    for (const ovclap::EditChip& chip : page.editChips()) {
        // No chip reaches past the bottom edge, and the add chip is left out because there is no
        // room for it.
        EXPECT_LE(chip.y + chip.height, 300);
        EXPECT_FALSE(chip.isNewTag) << "no room left for the new-tag chip";
    }
}

} // namespace
