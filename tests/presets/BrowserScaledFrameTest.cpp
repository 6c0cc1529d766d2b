// Browser frames: scale handed down the browser tree, fonts from the style.

#include "platform/gui/ui/text_editor.h"
#include "presets/ScaledFrame.h"

#include <gtest/gtest.h>

namespace {

using ovclap::ScaledFrame;

// Counts calls to updateFonts, so the test can tell when a change of scale rebuilds a frame's
// fonts.
class CountingFrame : public ScaledFrame {
public:
    CountingFrame() : ScaledFrame("counting") {}
    void updateFonts() override { ++fontUpdates; }
    int fontUpdates = 0;
};

// The kit::TextEditor sits between root and belowField, so belowField is reached only through a
// frame that is not a ScaledFrame and must keep its default scale of 1.
TEST(BrowserScaledFrame, ScaleReachesBrowserChildrenButNotFramesBelowOtherKinds) {
    CountingFrame root;
    CountingFrame child;
    CountingFrame grandChild;
    kit::TextEditor field;
    CountingFrame belowField;
    root.addChild(&child);
    child.addChild(&grandChild);
    root.addChild(&field);
    field.addChild(&belowField);

    root.setScale(1.5f);
    EXPECT_EQ(root.scale(), 1.5f);
    EXPECT_EQ(child.scale(), 1.5f);
    EXPECT_EQ(grandChild.scale(), 1.5f);
    EXPECT_EQ(belowField.scale(), 1.0f) << "a kit frame cuts the browser tree";
    EXPECT_EQ(grandChild.fontUpdates, 1);

    // A second setScale with the same 1.5 must not call updateFonts again, so root and child stay
    // at the single update from the first call.
    root.setScale(1.5f);
    EXPECT_EQ(root.fontUpdates, 1) << "the same scale again rebuilds nothing";
    EXPECT_EQ(child.fontUpdates, 1);
}

TEST(BrowserScaledFrame, StyleFontsFollowTheFactoryOrTheDefaultFace) {
    ovclap::BrowserStyle style;
    // With no fontFactory set, makeStyleFont still gives a valid font with exactly the asked size
    // and DPI scale.
    const kit::Font plain = ovclap::makeStyleFont(style, ovclap::FontWeight::Semibold, 21, 2);
    EXPECT_FLOAT_EQ(plain.size(), 21);
    EXPECT_FLOAT_EQ(plain.dpiScale(), 2);
    EXPECT_TRUE(plain.isValid());

    ovclap::FontWeight asked = ovclap::FontWeight::Regular;
    // Once a factory is set, makeStyleFont must call it with the asked weight and return its font
    // unchanged: Light at size 9 comes back as 10 because of the factory's +1.
    style.fontFactory = [&](ovclap::FontWeight weight, float size, float dpi) {
        asked = weight;
        return kit::Font(size + 1, dpi);
    };
    const kit::Font made = ovclap::makeStyleFont(style, ovclap::FontWeight::Light, 9, 1);
    EXPECT_EQ(asked, ovclap::FontWeight::Light);
    EXPECT_FLOAT_EQ(made.size(), 10);
}

} // namespace
