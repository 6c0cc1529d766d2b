// The installer's widgets and install page drawn headless on a hand-stepped clock.
#include "installer/ui/Widgets.h"
#include "installer/ui/InstallPage.h"
#include "platform/gui/graphics/bitmap.h"
#include "platform/gui/graphics/clock.h"
#include "platform/gui/ui/application_editor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

namespace ovinstaller {
namespace {

class WidgetsTest : public ::testing::Test {
protected:
    kit::ManualClock clock;
    kit::ScopedClock useClock{clock};
    kit::ApplicationEditor root;

    void SetUp() override { root.setBounds(0, 0, 300, 200); }
    void click(kit::Point p) {
        root.handleMouseDown(p);
        root.handleMouseUp(p);
    }
};

TEST_F(WidgetsTest, SurfaceClicksOnlyWhenPressedAndReleasedInsideWhileEnabled) {
    IconButton button(1, "Install");
    root.addChild(&button);
    button.setSurfaceBounds(20, 20, 100, 30, 3);
    EXPECT_EQ(button.bounds(), (kit::Bounds{17, 17, 106, 36}));
    int clicks = 0;
    button.onClick = [&] { ++clicks; };
    click({60, 35});
    EXPECT_EQ(clicks, 1);
    // Pressed inside, released outside: no click, and the pressed look lasts until the release.
    root.handleMouseDown({60, 35});
    root.handleMouseMove({200, 150});
    EXPECT_TRUE(button.isPressed());
    root.handleMouseUp({200, 150});
    EXPECT_EQ(clicks, 1);
    button.setEnabled(false);
    click({60, 35});
    EXPECT_EQ(clicks, 1);
    const kit::Bitmap shot = root.renderToBitmap();
    EXPECT_EQ(shot.colorAt(25, 25).toArgb(), 0xff18181au) << "disabled body";
    button.setEnabled(true);
    EXPECT_FALSE(button.isPressed());
    click({60, 35});
    EXPECT_EQ(clicks, 2);
}

// Hover eases as sin(pi/2 x progress) over 150 ms both ways, reversing from where it is.
TEST_F(WidgetsTest, HoverAnimationReversesMidWay) {
    FormatRow row;
    root.addChild(&row);
    row.setSurfaceBounds(10, 10, 200, 40, 2);
    root.handleMouseMove({50, 30});
    (void)root.renderToBitmap();
    clock.advanceMs(75);
    (void)root.renderToBitmap();
    EXPECT_NEAR(row.hoverAmount(), std::sin(std::numbers::pi / 4), 1e-3);
    root.handleMouseMove({250, 150}); // leaves
    clock.advanceMs(30);
    (void)root.renderToBitmap();
    EXPECT_NEAR(row.hoverAmount(), std::sin(std::numbers::pi / 2 * 0.3), 1e-3);
    clock.advanceMs(500);
    (void)root.renderToBitmap();
    EXPECT_EQ(row.hoverAmount(), 0);
}

TEST_F(WidgetsTest, FormatRowColoursItsIndicatorAndStatus) {
    FormatRow row;
    root.addChild(&row);
    row.setSurfaceBounds(0, 0, 300, 40, 0);
    row.setFontSize(28);
    row.setStatus("update");
    row.setNeedsUpdate(true);
    row.setSelected(true);
    const kit::Bitmap shot = root.renderToBitmap();
    EXPECT_EQ(shot.colorAt(20, 20).toArgb(), 0xff86cf7au) << "indicator centre";
    bool amber = false;
    for (int x = 150; x < 290; ++x)
        for (int y = 5; y < 35; ++y) {
            const kit::Color c = shot.colorAt(x, y);
            amber = amber || (c.red() > 0.75f && c.green() > 0.68f && c.blue() < 0.45f);
        }
    EXPECT_TRUE(amber) << "status in the needs-update colour";
}

// Hovered, the icon turns teal; a button too narrow for icon, gap and label shows the label
// alone.
TEST_F(WidgetsTest, NarrowIconButtonShowsOnlyItsLabel) {
    IconButton button(0, "Select All");
    root.addChild(&button);
    auto hoveredShot = [&](float width) {
        button.setSurfaceBounds(0, 0, width, 30, 0);
        root.handleMouseMove({5, 15});
        (void)root.renderToBitmap();
        clock.advanceMs(200);
        return root.renderToBitmap();
    };
    auto teal = [](const kit::Bitmap& b, int width) { // inside the glowing border
        for (int x = 3; x < width - 3; ++x)
            for (int y = 5; y < 25; ++y)
                if (b.colorAt(x, y).green() > b.colorAt(x, y).red() + 0.2f) return true;
        return false;
    };
    EXPECT_TRUE(teal(hoveredShot(200), 200));
    EXPECT_FALSE(teal(hoveredShot(40), 40));
}

TEST_F(WidgetsTest, TextBlockMeasuresItsWrappedHeight) {
    TextBlock block;
    EXPECT_EQ(block.heightForWidth(100, 1), 0);
    block.setText("one two three four five six seven eight nine ten");
    const float oneLine = block.heightForWidth(10000, 1);
    EXPECT_GT(oneLine, 0);
    EXPECT_NEAR(block.heightForWidth(60, 1) / oneLine,
                std::round(block.heightForWidth(60, 1) / oneLine), 1e-4);
    EXPECT_GT(block.heightForWidth(60, 1), 2 * oneLine);
    EXPECT_EQ(block.heightForWidth(0, 1), 0);
}

TEST_F(WidgetsTest, InstallPageParticlesAndTimeline) {
    InstallPage page;
    const auto& dots = page.particles();
    ASSERT_EQ(dots.size(), 1160u);
    EXPECT_FLOAT_EQ(dots[0].position[1], 1 - 1.0f / 900);
    EXPECT_FLOAT_EQ(dots[0].position[2], 0);
    for (size_t i = 900; i < dots.size(); ++i)
        ASSERT_EQ(dots[i].wobble, 0);
    InstallPage again;
    EXPECT_EQ(std::memcmp(dots.data(), again.particles().data(), dots.size() * sizeof(Particle)),
              0);

    root.setBounds(0, 0, 600, 600);
    root.addChild(&page, false);
    page.setBounds(0, 0, 600, 600);
    page.showInstalling();
    EXPECT_TRUE(page.isVisible());
    clock.advanceMs(100); // inside the 0.25 s fade-in: the ground is partly transparent
    const kit::Color fading = root.renderToBitmap().colorAt(5, 595);
    EXPECT_LT(fading.alpha(), 0.6f);
    clock.advanceMs(900);
    const kit::Bitmap installing = root.renderToBitmap();
    ASSERT_TRUE(installing.savePng("installer_page_installing.png"));
    auto litPixels = [](const kit::Bitmap& b) {
        int count = 0;
        for (int y = 156; y < 210; ++y) // the upper part of the sphere, above any text
            for (int x = 192; x < 408; ++x)
                count += b.colorAt(x, y).red() > 0.5f ? 1 : 0;
        return count;
    };
    EXPECT_GT(litPixels(installing), 200) << "dots of the sphere";
    EXPECT_NEAR(page.secondsShown(), 1.0, 1e-9);

    page.showSuccess("Zorvalinth is now installed and ready to use.");
    clock.advanceMs(1200); // collapsed and faded: "Success!" in full
    const kit::Bitmap success = root.renderToBitmap();
    ASSERT_TRUE(success.savePng("installer_page_success.png"));
    EXPECT_EQ(litPixels(success), 0);

    page.showFailure("Could not install.");
    clock.advanceMs(300);
    const kit::Bitmap flash = root.renderToBitmap();
    ASSERT_TRUE(flash.savePng("installer_page_flash.png"));
    EXPECT_EQ(page.statusText(), "Could not install.");

    // A long path breaks after its separators, never inside a folder name (seen in the shot).
    const std::string linked = "/home/someone-with-a-long-name/.local/share/Ostrova/Zorvalinth/"
                               "Presets/Factory is a symbolic link, which the installer never "
                               "writes through: remove it, or put a real folder in its place, "
                               "and install again";
    page.showFailure(linked);
    clock.advanceMs(1600);
    ASSERT_TRUE(root.renderToBitmap().savePng("installer_page_failure_path.png"));
    EXPECT_EQ(page.statusText(), linked);
}

// A failure naming a file whose name is far too long for the message's box shows the start of
// the message and its reason, at 1x and 2x: no line is cut at the box's top or bottom (the kit
// cuts the name in its middle instead).
TEST_F(WidgetsTest, InstallPageFailureWithAnOverlongNameKeepsItsReason) {
    InstallPage page;
    root.setBounds(0, 0, 600, 600);
    root.addChild(&page, false);
    page.setBounds(0, 0, 600, 600);
    page.showInstalling();
    const std::string message = "Could not unpack Factory/" + std::string(300, 'x') +
                                ".ovpreset from presets.zip: File name too long";
    for (const float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        root.setDpiScale(scale);
        page.showFailure(message);
        clock.advanceMs(1600); // the dots are gone, the message fully shown
        const kit::Bitmap shot = root.renderToBitmap();
        ASSERT_TRUE(shot.savePng("installer_page_failure_long_name_" + std::to_string(int(scale)) +
                                 "x.png"));
        // The message's box: (8u, 44u - 15u, 84u, 30u) with u = 6, in device pixels.
        const int top = int(174 * scale), bottom = int(354 * scale);
        int firstInk = -1, lastInk = -1;
        for (int y = top; y < bottom; ++y)
            for (int x = int(48 * scale); x < int(552 * scale); ++x)
                if (shot.colorAt(x, y).red() > 0.5f) {
                    if (firstInk < 0) firstInk = y;
                    lastInk = y;
                    break;
                }
        EXPECT_GT(firstInk, top + 1);
        EXPECT_LT(lastInk, bottom - 2);
        EXPECT_GT(lastInk - firstInk, int(4 * 25 * scale)) << "five lines of the message";
    }
    EXPECT_EQ(page.statusText(), message) << "the page keeps the whole message";
}

} // namespace
} // namespace ovinstaller
