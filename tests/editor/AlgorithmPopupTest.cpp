// The algorithm popup at scale 1 in its 306 x 251 frame: its switches write the custom graph
// bytes the engine reads and move the "Algorithm" parameter in one gesture.

#include "editor/AlgorithmPopup.h"
#include "core/AlgorithmTable.h"
#include "core/ParameterIds.h"
#include "core/ParameterRig.h"

#include <gtest/gtest.h>

namespace {

namespace param = zorvalinth::param;
using zorvalinth::AlgorithmPopup;
using Hit = AlgorithmPopup::Hit;

struct AlgorithmPopupFixture : ::testing::Test {
    zorvalinth::ParameterRig rig;
    AlgorithmPopup popup{rig};
    zorvalinth::ParameterState& algorithm = *rig.find(param::kAlgorithm);

    void SetUp() override { popup.setBounds(0, 0, 306, 251); }
    // Centres of the elements, from the layout: the matrix block at ox = 93, the row of
    // algorithms at px = 35.
    static kit::Point cell(int row, int column) {
        return {93 + 20 + 22 * float(column - 1) + 2 + 9, 44 + 22 * float(row) + 9};
    }
    static kit::Point audible(int row) { return {93 + 100 + 9, 44 + 22 * float(row) + 9}; }
    static kit::Point factory(int i) { return {35 + 24 * float(i) + 10, 170}; }
    void press(kit::Point p) {
        kit::MouseEvent e;
        e.position = p;
        popup.mouseDown(e);
    }
    // The gestures queued for the host since the last call.
    int gestures() {
        int begins = 0;
        const clap_output_events_t out{
            &begins, [](const clap_output_events_t* list, const clap_event_header_t* e) {
                if (e->type == CLAP_EVENT_PARAM_GESTURE_BEGIN) ++*static_cast<int*>(list->ctx);
                return true;
            }};
        rig.drainHostEvents(&out);
        return begins;
    }
};

TEST_F(AlgorithmPopupFixture, HitsFollowTheDrawnSquaresOnly) {
    const struct {
        kit::Point point;
        Hit hit;
    } cases[] = {
        {cell(0, 1), {1, 0}},
        {cell(0, 3), {1, 2}},
        {cell(1, 2), {1, 3}},
        {cell(2, 3), {1, 5}},
        {cell(1, 1), {0, -1}}, // below the diagonal
        {cell(3, 3), {0, -1}}, // row 4 has no switch
        {audible(2), {2, 2}},
        {factory(0), {3, 0}},
        {factory(9), {3, 9}},
        {{93 + 20 + 2 + 18 + 2, 53}, {0, -1}}, // the gap between two cells
        {{306 - 33, 33}, {4, 0}},              // close
    };
    for (const auto& c : cases)
        EXPECT_EQ(popup.hitTest(c.point), c.hit) << c.point.x << "," << c.point.y;
    EXPECT_FALSE(popup.helpAt({5, 5}).hasHelp()) << "the margin has no help";
    EXPECT_TRUE(popup.helpAt({150, 100}).hasHelp());
}

TEST_F(AlgorithmPopupFixture, AnEdgeOnAFactoryAlgorithmStartsTheCustomGraphFromIt) {
    rig.setValue(param::kAlgorithm, 2);
    (void)gestures();
    const std::uint16_t factory = zorvalinth::dsp::algorithmRouting(2);
    press(cell(0, 1)); // pair (1,2)
    EXPECT_EQ(algorithm.plain(), 10);
    EXPECT_EQ(gestures(), 1);
    const auto graph = rig.algorithmGraph();
    EXPECT_EQ(graph[0], (factory & 0xFF) ^ 1);
    EXPECT_EQ(graph[1], factory >> 8);

    // Already custom: the bit toggles, no gesture, but the counter still moves.
    const std::int32_t count = algorithm.changeCount.load();
    press(cell(2, 3)); // pair (3,4)
    EXPECT_EQ(rig.customEdges.load(), ((factory & 0xFF) ^ 1) ^ 0x20);
    EXPECT_EQ(gestures(), 0);
    EXPECT_EQ(algorithm.changeCount.load(), count + 1);

    press(audible(0));
    EXPECT_EQ(rig.customAudible.load(), (factory >> 8) ^ 1);

    press(cell(1, 1)); // inert
    press(cell(3, 2));
    EXPECT_EQ(rig.customEdges.load(), ((factory & 0xFF) ^ 1) ^ 0x20) << "inert cells never react";
}

TEST_F(AlgorithmPopupFixture, AFactoryPickCopiesItsGraphForLaterEdits) {
    press(factory(4));
    EXPECT_EQ(algorithm.plain(), 4);
    const std::uint16_t routing = zorvalinth::dsp::algorithmRouting(4);
    EXPECT_EQ(rig.customEdges.load(), routing & 0xFF);
    EXPECT_EQ(rig.customAudible.load(), routing >> 8);
    // Switching to custom elsewhere (the slot) keeps the same sound.
    rig.setValue(param::kAlgorithm, 10);
    EXPECT_EQ(rig.algorithmGraph()[0], routing & 0xFF);
    EXPECT_EQ(rig.algorithmGraph()[1], routing >> 8);
}

TEST_F(AlgorithmPopupFixture, TheCloseButtonOnlyAsks) {
    int closes = 0;
    press({306 - 33, 33});
    popup.onClose = [&] { ++closes; };
    press({306 - 33, 33});
    EXPECT_EQ(closes, 1);
}

} // namespace
