// Walking a host block: events at their sample positions, sub-blocks that end at events and on a
// 16-frame control grid carried from block to block.

#include "plugin/BlockWalker.h"
#include "platform/clap/EventBuffers.h"
#include "platform/clap/EventBuilders.h"

#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {

using zorvalinth::walkBlock;
using Span = std::pair<uint32_t, uint32_t>; // first frame, frame count

clap_event_header_t at(uint32_t time) {
    return clap::helpers::eventHeader(sizeof(clap_event_header_t), CLAP_EVENT_NOTE_ON, time);
}

struct Walk {
    std::vector<Span> subBlocks;
    std::vector<uint32_t> steps; // first frames of the sub-blocks that start a control step
    std::vector<std::pair<uint32_t, uint32_t>> handled; // event time, at position
    zorvalinth::BlockWalkFaults faults;
};

Walk walk(const std::vector<uint32_t>& times, uint32_t frames, uint32_t& gridPhase) {
    clap::helpers::InputEvents in;
    for (uint32_t t : times)
        in.add(at(t));
    Walk w;
    uint32_t position = 0;
    w.faults = walkBlock(
        in.list(), frames, gridPhase,
        [&](const clap_event_header_t& e) {
            w.handled.push_back({e.time, position});
        },
        [&](uint32_t p, uint32_t n, bool controlStep) {
            w.subBlocks.push_back({p, n});
            if (controlStep) w.steps.push_back(p);
            position = p + n;
        });
    return w;
}

Walk walk(const std::vector<uint32_t>& times, uint32_t frames) {
    uint32_t gridPhase = 0;
    return walk(times, frames, gridPhase);
}

TEST(BlockWalker, SplitsAtEventsAndOnTheControlGrid) {
    const Walk w = walk({5, 40}, 64);
    EXPECT_EQ(w.subBlocks,
              (std::vector<Span>{{0, 5}, {5, 11}, {16, 16}, {32, 8}, {40, 8}, {48, 16}}));
    EXPECT_EQ(w.steps, (std::vector<uint32_t>{0, 16, 32, 48})) << "events move no control step";
    EXPECT_EQ(w.handled, (std::vector<std::pair<uint32_t, uint32_t>>{{5, 5}, {40, 40}}));
    EXPECT_FALSE(w.faults.outOfOrder);
    EXPECT_FALSE(w.faults.pastEnd);
}

TEST(BlockWalker, EventsAtTheStartAndTogetherNeedNoExtraSplit) {
    const Walk w = walk({0, 0, 16, 16}, 32);
    EXPECT_EQ(w.subBlocks, (std::vector<Span>{{0, 16}, {16, 16}}));
    EXPECT_EQ(w.handled.size(), 4u);
    EXPECT_EQ(walk({}, 7).subBlocks, (std::vector<Span>{{0, 7}}));
    EXPECT_TRUE(walk({}, 0).subBlocks.empty());
}

// Host blocks of any size put the control steps on the same frames of the stream.
TEST(BlockWalker, TheGridRunsOnAcrossHostBlocks) {
    std::vector<uint32_t> expected;
    for (uint32_t frame = 0; frame < 200; frame += 16)
        expected.push_back(frame);
    for (const uint32_t block : {1u, 7u, 16u, 17u, 100u}) {
        uint32_t gridPhase = 0;
        std::vector<uint32_t> steps;
        for (uint32_t start = 0; start < 200; start += block)
            for (const uint32_t p : walk({}, block, gridPhase).steps)
                steps.push_back(start + p);
        std::erase_if(steps, [](uint32_t frame) { return frame >= 200; });
        EXPECT_EQ(steps, expected) << "blocks of " << block;
    }
}

TEST(BlockWalker, HostMistakesAreHandledSafelyAndReported) {
    const Walk disordered = walk({20, 10, 30}, 64);
    EXPECT_TRUE(disordered.faults.outOfOrder);
    // The late event is handled as soon as the scan reaches it.
    EXPECT_EQ(disordered.handled[1], (std::pair<uint32_t, uint32_t>{10, 20}));

    const Walk beyond = walk({10, 64, 900}, 64);
    EXPECT_TRUE(beyond.faults.pastEnd);
    EXPECT_EQ(beyond.handled.size(), 1u) << "events at or past the end are never handled";
    EXPECT_EQ(beyond.subBlocks.back(), (Span{48, 16}));
}

} // namespace
