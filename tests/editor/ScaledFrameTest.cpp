// The editor's frame bases: the scale pushed down the tree and the help entries.

#include "controls/ScaledFrame.h"
#include "controls/Panel.h"
#include "editor/SettingsPanel.h"
#include "panels/GeneticsPanel.h"

#include "core/GestureLoop.h"
#include "core/ParameterRig.h"

#include <gtest/gtest.h>

namespace {

using zorvalinth::ScaledFrame;

// Counts its scale hooks.
struct CountingFrame : ScaledFrame {
    CountingFrame() : ScaledFrame("counting") {}
    // Counts calls to the hook, so the test can tell whether a setScale reached this frame and
    // whether it changed anything.
    void scaleChanged() override { ++changes; }
    int changes = 0;
};

// Builds root, child and grandchild of scaled frames, plus a plain frame under root with a scaled
// frame beneath it. A scale passes down only through scaled parents, so underPlain keeps 1.0.
TEST(ScaledFrame, ScaleReachesScaledDescendantsButNotThroughPlainFrames) {
    CountingFrame root;
    CountingFrame child;
    CountingFrame grandchild;
    kit::Frame plain("plain");
    CountingFrame underPlain;
    root.addChild(&child);
    child.addChild(&grandchild);
    root.addChild(&plain);
    plain.addChild(&underPlain);

    root.setScale(2.0f);
    EXPECT_EQ(child.scale(), 2.0f);
    EXPECT_EQ(grandchild.scale(), 2.0f);
    EXPECT_EQ(underPlain.scale(), 1.0f) << "its owner scales it";
    // Each frame the scale reached runs its hook exactly once.
    EXPECT_EQ(root.changes, 1);
    EXPECT_EQ(grandchild.changes, 1);

    // Setting the same 2.0 again must compare equal and return before any hook runs.
    root.setScale(2.0f);
    EXPECT_EQ(root.changes, 1) << "the same scale again runs no hook";
    EXPECT_EQ(grandchild.changes, 1);
}

TEST(ScaledFrame, HelpDefaultsToTheFramesOwnEntryAndPagesHaveNoKnobs) {
    CountingFrame frame;
    // With no help assigned, the entry is empty and its title is null at any point.
    EXPECT_FALSE(frame.helpAt({3, 4}).hasHelp());
    EXPECT_EQ(frame.helpAt({3, 4}).title, nullptr);
    frame.help = {"Title", "Text"};
    // Once help is set, the frame's own entry is returned even at a point away from any child.
    EXPECT_STREQ(frame.helpAt({100, 100}).text, "Text");

    zorvalinth::ParameterRig rig;
    zorvalinth::GestureLoop loop(rig);
    zorvalinth::GeneticsPanel genetics(rig, loop);
    zorvalinth::SettingsPanel settings(rig);
    EXPECT_EQ(genetics.title, "Genetics");
    EXPECT_EQ(genetics.name(), "Genetics");
    // Pages hold no knob at this point, so knobAt returns null.
    EXPECT_EQ(genetics.knobAt({10, 10}), nullptr);
    EXPECT_EQ(settings.knobAt({10, 10}), nullptr);
}

} // namespace
