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

// The logo across the card's top in amber, and one icon per row in the label's colour: grey,
// light while its row is hovered.
TEST_F(AboutPage, DrawsTheLogoAndTheLinkIconsInTheirColours) {
    const auto count = [](const kit::Bitmap& shot, kit::Bounds box, std::uint32_t rgb) {
        int n = 0;
        for (int y = int(box.y); y < int(box.bottom()); ++y)
            for (int x = int(box.x); x < int(box.right()); ++x)
                n += (shot.pixel(x, y) & 0xffffffu) == rgb;
        return n;
    };
    for (const float s : {1.0f, 2.0f}) {
        page.setScale(s);
        page.setBounds(0, 0, 1080 * s, 750 * s);
        const kit::Bounds logo = page.logo().bounds();
        EXPECT_FLOAT_EQ(logo.x, 396.8f * s);
        EXPECT_FLOAT_EQ(logo.y, 207 * s);
        EXPECT_FLOAT_EQ(logo.width, 286.4f * s);
        EXPECT_FLOAT_EQ(logo.height, 60 * s);
        for (int row = 0; row < 3; ++row) {
            const kit::Bounds icon = page.linkIcon(row).bounds();
            EXPECT_FLOAT_EQ(icon.y, (404 + 34 * float(row)) * s) << row;
            EXPECT_FLOAT_EQ(icon.width, 24 * s);
            EXPECT_FLOAT_EQ(icon.height, 24 * s);
            EXPECT_GT(icon.x, 410 * s) << "inside the link block, left of its label";
            EXPECT_LT(icon.right(), 540 * s);
        }

        page.mouseMove(at(540 * s, 440 * s)); // row 1
        const kit::Bitmap shot = kit::renderFrame(page, 1080 * s, 750 * s);
        if (const char* dir = std::getenv("ZV_SHOT_DIR")) {
            EXPECT_TRUE(
                shot.savePng(std::string(dir) + "/about-" + std::to_string(int(s)) + "x.png"));
        }
        const int pixels = int(24 * s * 24 * s);
        EXPECT_GT(count(shot, logo, 0xffc44du), int(60 * s * 60 * s) / 10) << "amber letters";
        for (int row = 0; row < 3; ++row) {
            const kit::Bounds icon = page.linkIcon(row).bounds();
            const int grey = count(shot, icon, 0x8c8c8cu), light = count(shot, icon, 0xe8e8e8u);
            EXPECT_GT(row == 1 ? light : grey, pixels / 20) << row << " at " << s;
            EXPECT_LT(row == 1 ? grey : light, pixels / 200) << row << " at " << s; // edges only
        }
        page.mouseExit(at(0, 0));
        const kit::Bitmap idle = kit::renderFrame(page, 1080 * s, 750 * s);
        EXPECT_LT(count(idle, page.linkIcon(1).bounds(), 0xe8e8e8u), pixels / 200) << "grey again";
    }
}

} // namespace
} // namespace zorvalinth
