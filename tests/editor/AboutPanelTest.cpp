// The about page's link rows: where they are, what a press opens, how hovering shows.
#include "editor/AboutPanel.h"
#include "editor/SupportMail.h"
#include "platform/gui/ui/frame_renderer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace zorvalinth {
namespace {

kit::MouseEvent at(float x, float y) {
    kit::MouseEvent e;
    e.position = {x, y};
    e.button = kit::kMouseButtonLeft;
    return e;
}

class AboutPage : public ::testing::Test {
protected:
    AboutPanel page{"CLAP-Wrapper-As-Standalone"};
    std::vector<std::string> opened;
    void SetUp() override {
        page.setBounds(0, 0, 1080, 750); // content top 207, link block 410..670
        page.openLink = [this](const std::string& url) { opened.push_back(url); };
    }
};

TEST_F(AboutPage, RowsOpenTheirLinks) {
    EXPECT_EQ(page.links()[0].url, "https://ostrova.audio/products/zorvalinth");
    EXPECT_EQ(page.links()[2].url, supportMailUrl("CLAP-Wrapper-As-Standalone"));
    EXPECT_NE(page.links()[2].url.find("Host%20Name%3A%20Standalone%0A"), std::string::npos);
    struct Case {
        float x, y;
        int row;
    };
    const Case cases[] = {{540, 399, 0},  {410, 432.9f, 0}, {669, 433, 1},  {540, 500, 2},
                          {540, 398, -1}, {540, 501, -1},   {409, 420, -1}, {670, 420, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(page.linkAt({c.x, c.y}), c.row) << c.x << "," << c.y;
        page.mouseDown(at(c.x, c.y));
    }
    EXPECT_EQ(opened, (std::vector<std::string>{page.links()[0].url, page.links()[0].url,
                                                page.links()[1].url, page.links()[2].url}));
}

TEST_F(AboutPage, HoverFollowsThePointerAndScale) {
    page.mouseMove(at(540, 420));
    EXPECT_EQ(page.hoverLink(), 0);
    page.mouseMove(at(540, 440));
    EXPECT_EQ(page.hoverLink(), 1);
    page.mouseMove(at(100, 100));
    EXPECT_EQ(page.hoverLink(), -1);
    page.mouseMove(at(540, 470));
    page.mouseExit(at(0, 0));
    EXPECT_EQ(page.hoverLink(), -1);

    page.setScale(2.0f);
    page.setBounds(0, 0, 2160, 1500);
    EXPECT_EQ(page.linkAt({1080, 2 * 399.0f}), 0);
    EXPECT_EQ(page.linkAt({1080, 2 * 398.0f}), -1);
}

// The card behind the text, the version line and the hovered label's brighter colour.
TEST_F(AboutPage, DrawsTheCardAndTheHoveredLabel) {
    page.mouseMove(at(540, 420));
    const kit::Bitmap shot = kit::renderFrame(page, 1080, 750);
    if (const char* dir = std::getenv("ZV_SHOT_DIR")) {
        EXPECT_TRUE(shot.savePng(std::string(dir) + "/about.png"));
    }
    const auto alpha = [&](int x, int y) { return shot.pixel(x, y) >> 24; };
    EXPECT_EQ(alpha(540, 190), 0xb4u) << "card (top 207 - 28 = 179)";
    EXPECT_EQ(alpha(540, 170), 0u) << "above the card";
    int bright = 0;
    for (int x = 410; x < 670; ++x)
        for (int y = 399; y < 433; ++y)
            bright += (shot.pixel(x, y) & 0xffu) > 0xb0u;
    EXPECT_GT(bright, 20) << "the hovered label is drawn light";
}

} // namespace
} // namespace zorvalinth
