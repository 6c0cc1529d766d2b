#include "panels/AlgorithmSlot.h"
#include "core/AlgorithmTable.h"
#include "platform/gui/graphics/bitmap.h"
#include "platform/gui/ui/application_editor.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

using zorvalinth::AlgorithmSlot;

constexpr int kPairs[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};

// The slot alone in a headless window at the synthesizer page's diagram scale 0.8, on a page
// at 1x and at 2x.
class AlgorithmSlotTest : public ::testing::TestWithParam<float> {
protected:
    static constexpr float kDiagram = 0.8f;
    AlgorithmSlotTest() {
        root.setBounds(0, 0, 200, 200);
        root.addChild(&slot);
        slot.diagramScale = kDiagram;
        slot.setScale(scale);
        slot.setBounds(0, 0, AlgorithmSlot::naturalWidth(kDiagram) * scale,
                       AlgorithmSlot::naturalHeight(kDiagram) * scale);
    }
    void show(std::uint8_t edges, std::uint8_t audible) {
        slot.setGraph({edges, audible});
        picture = root.renderToBitmap();
    }
    kit::Color at(kit::Point p) const { return picture.colorAt(int(p.x), int(p.y)); }
    // Anything brighter than the diagram box's fill, within a pixel to either side (thin lines
    // at 1x cover no pixel whole).
    bool inked(kit::Point p) const {
        for (const float dx : {-1.0f, 0.0f, 1.0f}) {
            const kit::Color c = at({p.x + dx, p.y});
            if (c.red() > 0.25f || c.green() > 0.25f) return true;
        }
        return false;
    }

    const float scale = GetParam();
    const float k = kDiagram * scale;
    kit::ApplicationEditor root;
    AlgorithmSlot slot;
    kit::Bitmap picture;
};

TEST(AlgorithmSlotLevels, RowsFollowTheLongestChainBelow) {
    using Levels = std::array<int, 4>;
    EXPECT_EQ(AlgorithmSlot::operatorLevels(0x00), (Levels{0, 0, 0, 0}));
    EXPECT_EQ(AlgorithmSlot::operatorLevels(0x29), (Levels{3, 2, 1, 0})); // 0 -> 1 -> 2 -> 3
    EXPECT_EQ(AlgorithmSlot::operatorLevels(0x03), (Levels{1, 0, 0, 0}));
    EXPECT_EQ(AlgorithmSlot::operatorLevels(0x24), (Levels{1, 0, 1, 0})); // 0 -> 3, 2 -> 3
}

TEST_P(AlgorithmSlotTest, OperatorsArePlacedByRowAndOrder) {
    struct Case {
        std::uint8_t edges;
        std::array<kit::Point, 4> centres; // in units of k
    };
    const float spacing3 = 34.2f / 3;
    const Case cases[] = {
        {0x00, {{{26, 48.6f}, {38, 48.6f}, {50, 48.6f}, {62, 48.6f}}}},
        {0x29,
         {{{44, 48.6f - 3 * spacing3},
           {44, 48.6f - 2 * spacing3},
           {44, 48.6f - spacing3},
           {44, 48.6f}}}},
        {0x03, {{{44, 14.4f}, {28, 48.6f}, {44, 48.6f}, {60, 48.6f}}}},
    };
    for (const Case& c : cases) {
        slot.setGraph({c.edges, 0});
        const auto centres = slot.operatorCentres(k);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(centres[i].x, c.centres[i].x * k, 1e-3) << int(c.edges) << " op " << i;
            EXPECT_NEAR(centres[i].y, c.centres[i].y * k, 1e-3) << int(c.edges) << " op " << i;
        }
    }
}

// Every built-in algorithm and one custom graph: a line wherever the graph has an edge, an
// output line under every carrier, blocks coloured by role.
TEST_P(AlgorithmSlotTest, DiagramDrawsTheGraphsEdgesOutputsAndRoles) {
    std::array<std::array<std::uint8_t, 2>, 11> graphs{};
    for (int a = 0; a < 10; ++a) {
        const std::uint16_t word = zorvalinth::dsp::algorithmRouting(a);
        graphs[a] = {std::uint8_t(word & 0xff), std::uint8_t(word >> 8)};
    }
    graphs[10] = {0x12, 0x0e}; // custom: 0 -> 2, 1 -> 3, with operator 1 also heard
    for (const auto& [edges, audible] : graphs) {
        show(edges, audible);
        const auto c = slot.operatorCentres(k);
        for (int j = 0; j < 6; ++j) {
            if (!(edges >> j & 1)) continue;
            const kit::Point from = c[kPairs[j][0]], to = c[kPairs[j][1]];
            const kit::Point mid{(from.x + to.x) / 2, (from.y + to.y) / 2};
            EXPECT_TRUE(inked(mid)) << "edges " << int(edges) << " pair " << j;
        }
        for (int op = 0; op < 4; ++op) {
            const kit::Color block = at(c[op]);
            const bool carrier = audible >> op & 1;
            EXPECT_EQ(block.toArgb(), carrier ? 0xff3fadaeu : 0xffff8a2au)
                << "edges " << int(edges) << " op " << op;
            // A carrier above the lowest row drops its output line to the bus.
            if (carrier && c[op].y < 48 * k) {
                EXPECT_TRUE(inked({c[op].x, c[op].y + 4.4f * k + 2}))
                    << "edges " << int(edges) << " op " << op;
            }
        }
        // Carriers on the lowest row stand on the output bus; two or more are joined by it.
        int first = -1, last = -1;
        for (int op = 0; op < 4; ++op)
            if (audible >> op & 1) {
                if (first < 0) first = op;
                last = op;
            }
        // At 1x the bus runs along the blocks' feet; it stands apart from them at 2x.
        if (first != last && scale >= 2) {
            const kit::Point bus{(c[first].x + c[last].x) / 2, 53.25f * k};
            EXPECT_TRUE(inked(bus)) << "edges " << int(edges);
        }
    }
    // A chain has a single carrier and no bus.
    show(0x29, 0x08);
    EXPECT_FALSE(inked({30 * k, 53.25f * k}));
}

TEST(AlgorithmSlotInput, ZonesArrowsAndDiagram) {
    AlgorithmSlot slot;
    slot.diagramScale = 0.8f;
    slot.setBounds(0, 0, AlgorithmSlot::naturalWidth(0.8f), AlgorithmSlot::naturalHeight(0.8f));
    EXPECT_FLOAT_EQ(slot.width(), 70.4f);
    EXPECT_FLOAT_EQ(slot.height(), 66.2f);
    using Z = AlgorithmSlot::Zone;
    const std::pair<kit::Point, Z> zones[] = {
        {{5, 30}, Z::LeftArrow},   {{11.1f, 30}, Z::LeftArrow},  {{11.2f, 30}, Z::Diagram},
        {{59.1f, 30}, Z::Diagram}, {{59.2f, 30}, Z::RightArrow}, {{70.3f, 30}, Z::RightArrow},
        {{70.4f, 30}, Z::None},    {{30, 3.1f}, Z::None},        {{30, 51.2f}, Z::None},
    };
    for (const auto& [point, zone] : zones)
        EXPECT_EQ(slot.zoneAt(point), zone) << point.x << ", " << point.y;

    int steps = 0, opens = 0;
    slot.onStep = [&](int delta) { steps += delta; };
    slot.onOpen = [&] { ++opens; };
    kit::MouseEvent e;
    for (const kit::Point p : {kit::Point{5, 30}, kit::Point{5, 30}, kit::Point{65, 30},
                               kit::Point{30, 30}, kit::Point{30, 60}, kit::Point{30, 2}}) {
        e.position = p;
        slot.mouseDown(e);
    }
    EXPECT_EQ(steps, -1);
    EXPECT_EQ(opens, 1) << "presses above and below the box do nothing";
}

TEST_P(AlgorithmSlotTest, HoverRedrawsOnlyWhenTheZoneChanges) {
    show(0, 0x0f);
    const kit::Point outline{14 * k + 0.5f * scale, 30 * k};
    root.handleMouseMove({40 * k, 30 * k});
    root.drawPending(picture);
    const float outlineOverDiagram = at(outline).red();
    root.handleMouseMove({42 * k, 31 * k});
    EXPECT_FALSE(root.needsRedraw());
    EXPECT_EQ(slot.hoverZone(), AlgorithmSlot::Diagram);
    EXPECT_EQ(root.cursor(), kit::MouseCursor::Pointing);

    root.handleMouseMove({82 * k, 34 * k});
    EXPECT_TRUE(root.needsRedraw());
    root.drawPending(picture);
    EXPECT_GT(at({80 * k, 34 * k}).red(), 0.85f) << "the right arrow lights";
    EXPECT_LT(at(outline).red(), outlineOverDiagram) << "the box outline dims";
    root.handleMouseMove({82 * k, 190});
    EXPECT_EQ(root.cursor(), kit::MouseCursor::Arrow);
}

INSTANTIATE_TEST_SUITE_P(PageScales, AlgorithmSlotTest, ::testing::Values(1.0f, 2.0f));

} // namespace
