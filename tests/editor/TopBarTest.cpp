// The top bar headless: the preset display's zones and clicks, its touched-control fade on an
// injected clock, the keyboard toggle, the page icons' lighting and their still and moving
// poses, and what reaches the owner's callbacks.

#include "editor/TopBar.h"
#include "controls/EditorTheme.h"
#include "editor/KeyboardToggle.h"
#include "editor/PanelIcon.h"
#include "editor/PresetDisplay.h"
#include "platform/gui/graphics/clock.h"
#include "platform/gui/ui/application_editor.h"
#include "platform/gui/ui/redraw_region.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace zorvalinth;

// The bar across a 1080-unit headless window at scale 1.
struct TopBarFixture : ::testing::Test {
    kit::ManualClock clock;
    kit::ScopedClock clockGuard{clock};
    kit::ApplicationEditor root;
    TopBar bar;
    std::string calls;

    void SetUp() override {
        root.setBounds(0, 0, 1080, 56);
        bar.setBounds(0, 0, 1080, 56);
        root.addChild(&bar);
        bar.onPanelSelected = [this](PanelId id) { calls += "page" + std::to_string(id) + " "; };
        bar.onPresetClicked = [this] { calls += "browse "; };
        bar.onPresetStep = [this](int d) { calls += "step" + std::to_string(d) + " "; };
        bar.onFavoriteToggle = [this] { calls += "star "; };
        bar.onKeyboardToggle = [this](bool on) { calls += on ? "keys-on " : "keys-off "; };
    }
    void TearDown() override { root.removeChild(&bar); }
    void press(float x, float y) {
        root.handleMouseDown({x, y});
        root.handleMouseUp({x, y});
    }
    // The display spans x 419 .. 679, y 13 .. 43.
    void pressDisplay(float x) { press(419 + x, 28); }
    bool redrawn() {
        kit::Bitmap screen{1080, 56};
        return !root.drawPending(screen).empty();
    }
};

TEST_F(TopBarFixture, DisplayZonesWithAndWithoutTheStar) {
    const PresetDisplay& d = bar.display();
    const struct {
        float x, y;
        bool star;
        int zone;
    } cases[] = {
        {0, 5, false, 1},      {21.9f, 5, false, 1}, {22, 5, false, 2},     {230, 5, false, 2},
        {237.9f, 5, false, 2}, {238, 5, false, 4},   {259.9f, 5, false, 4}, {260, 5, false, 0},
        {214, 5, true, 3},     {213.9f, 5, true, 2}, {237.9f, 5, true, 3},  {100, -1, true, 0},
        {100, 30, true, 0},
    };
    for (const auto& c : cases) {
        bar.setFavoriteState(false, c.star);
        EXPECT_EQ(d.zoneAt({c.x, c.y}), c.zone) << c.x << "," << c.y << " star " << c.star;
    }
}

TEST_F(TopBarFixture, ClicksReachTheCallbacksAndEmptyOnesDoNothing) {
    bar.setKeyboardToggleVisible(true);
    bar.setKeyboardToggleVisible(true);
    int toggles = 0;
    for (kit::Frame* child : bar.children())
        toggles += dynamic_cast<KeyboardToggle*>(child) != nullptr;
    EXPECT_EQ(toggles, 1) << "shown twice, built once";

    press(215 + 38 * 2 + 15, 28);
    pressDisplay(5);
    pressDisplay(255);
    pressDisplay(120);
    pressDisplay(225); // no star zone: the name
    bar.setFavoriteState(false, true);
    pressDisplay(225);
    press(695 + 15, 28);
    press(695 + 15, 28);
    EXPECT_EQ(calls, "page2 step-1 step1 browse browse star keys-on keys-off ");

    bar.onPanelSelected = nullptr;
    bar.onPresetClicked = nullptr;
    bar.onPresetStep = nullptr;
    bar.onFavoriteToggle = nullptr;
    bar.onKeyboardToggle = nullptr;
    calls.clear();
    press(230, 28);
    pressDisplay(5);
    pressDisplay(120);
    pressDisplay(225);
    press(695 + 15, 28);
    EXPECT_EQ(calls, "");
    EXPECT_TRUE(bar.keyboardToggle()->isOn()) << "the toggle still keeps its own state";

    bar.setKeyboardToggleVisible(false);
    EXPECT_EQ(bar.keyboardToggle(), nullptr);
    bar.setKeyboardToggleOn(true); // no toggle: nothing
    bar.setKeyboardToggleVisible(false);
}

TEST_F(TopBarFixture, OnlyTheActivePageIsLit) {
    bar.setActivePanel(2);
    for (int i = 0; i < kPanelCount; ++i)
        EXPECT_EQ(bar.icon(i).isActive(), i == 2) << i;
    bar.setActivePanel(7);
    for (int i = 0; i < kPanelCount; ++i)
        EXPECT_FALSE(bar.icon(i).isActive()) << i;
    (void)redrawn();
    bar.icon(1).setActive(false);
    EXPECT_FALSE(redrawn()) << "an unchanged flag draws nothing";
    // The current page's glyph moves on at the editor's tick, not on its own.
    bar.setActivePanel(1);
    (void)redrawn();
    EXPECT_FALSE(redrawn());
    bar.animate();
    EXPECT_TRUE(redrawn());
}

TEST_F(TopBarFixture, TheTouchedViewFadesBothWaysFromWhereItIs) {
    bar.showTouched("Master", "80 %");
    EXPECT_TRUE(bar.isShowingTouched());
    clock.advanceMs(80); // half way in
    (void)redrawn();
    EXPECT_TRUE(redrawn()) << "the fade keeps drawing";
    bar.clearTouched();
    clock.advanceMs(80); // back out from the same weight
    (void)redrawn();
    clock.advanceMs(1);
    (void)redrawn();
    EXPECT_FALSE(redrawn()) << "faded out: at rest";
    bar.clearTouched();
    EXPECT_FALSE(redrawn()) << "nothing shown: no redraw";
    bar.showTouched("Master", "80 %");
    EXPECT_TRUE(redrawn()) << "the same texts show again";
    EXPECT_EQ(bar.touchedValue(), "80 %");
}

// Touched texts of any length stay between the dividers (x 22 and w - 22 of the display): the
// arrow zones look the same as with nothing touched.
TEST_F(TopBarFixture, TouchedTextsStayBetweenTheDividers) {
    const auto shoot = [&](const std::string& name, const std::string& value) {
        bar.showTouched(name, value);
        clock.advanceMs(200); // fully faded in
        return root.renderToBitmap();
    };
    const kit::Bitmap plain = shoot("", "");
    const struct {
        std::string name, value;
    } cases[] = {{"Aftertouch Attack", "10 ms"},
                 {"Master", "a value far too long for its half of the display"},
                 {"A name far too long for the display to hold", "a long value as well"}};
    for (const auto& c : cases) {
        const kit::Bitmap shot = shoot(c.name, c.value);
        int differing = 0;
        for (int y = 13; y < 43; ++y)
            for (int dx = 0; dx <= 23; ++dx)
                for (const int x : {419 + dx, 679 - 1 - dx})
                    differing += shot.pixel(x, y) != plain.pixel(x, y);
        EXPECT_EQ(differing, 0) << c.name << " : " << c.value;
        if (const char* dir = std::getenv("ZV_SHOT_DIR")) {
            EXPECT_TRUE(
                shot.savePng(std::string(dir) + "/touched-" + std::to_string(&c - cases) + ".png"));
        }
        // The name shows inside, in amber.
        int amber = 0;
        for (int y = 13; y < 43; ++y)
            for (int x = 443; x < 655; ++x) {
                const kit::Color p = shot.colorAt(x, y);
                amber += p.red() > 0.8f && p.green() > 0.6f && p.blue() < 0.5f;
            }
        EXPECT_GT(amber, 20) << c.name;
    }
}

TEST_F(TopBarFixture, AnUnchangedFavouriteStateDrawsNothing) {
    bar.setFavoriteState(true, false);
    EXPECT_TRUE(redrawn());
    bar.setFavoriteState(true, false);
    EXPECT_FALSE(redrawn());
    EXPECT_EQ(bar.display().zoneAt({225, 5}), 2) << "no star: the name keeps its box";
}

TEST_F(TopBarFixture, IconsStandStillUntilTheirPageIsShown) {
    // The inactive pose is the same at any time; the active Effects rings move.
    kit::Bitmap first = root.renderToBitmap();
    clock.advanceMs(700);
    kit::Bitmap later = root.renderToBitmap();
    const auto iconPixels = [](const kit::Bitmap& b, int icon) {
        std::string pixels;
        for (int y = 13; y < 43; ++y)
            for (int x = 215 + 38 * icon; x < 245 + 38 * icon; ++x)
                pixels += std::to_string(b.pixel(x, y)) + ",";
        return pixels;
    };
    for (int i = 0; i < kPanelCount; ++i)
        EXPECT_EQ(iconPixels(first, i), iconPixels(later, i)) << i;

    bar.setActivePanel(PanelId::Effects);
    bar.setPresetName("Glass Bell*");
    bar.setFavoriteState(true, true);
    first = root.renderToBitmap();
    clock.advanceMs(700);
    later = root.renderToBitmap();
    EXPECT_NE(iconPixels(first, 2), iconPixels(later, 2));
    // Lit in amber somewhere in its box.
    EXPECT_NE(iconPixels(later, 2).find(std::to_string(0xffffc44du)), std::string::npos);
    if (const char* dir = std::getenv("ZV_SHOT_DIR"))
        (void)later.savePng(std::string(dir) + "/top_bar.png");
}

// The moving glyph's kept poses belong to one size: after a scale change it spans the new box.
TEST_F(TopBarFixture, TheMovingGlyphFollowsAScaleChange) {
    bar.setActivePanel(PanelId::Synthesizer);
    (void)root.renderToBitmap(); // poses at scale 1
    root.setBounds(0, 0, 2160, 112);
    bar.setScale(2);
    bar.setBounds(0, 0, 2160, 112);
    clock.advanceMs(33);
    const kit::Bitmap shot = root.renderToBitmap();
    // The wave runs from 0.16 to 0.84 of the 60-pixel box at x 506.
    const auto amberIn = [&](int from, int to) {
        int amber = 0;
        for (int y = 26; y < 86; ++y)
            for (int x = from; x < to; ++x)
                amber += shot.pixel(x, y) == 0xffffc44du;
        return amber;
    };
    EXPECT_GT(amberIn(506 + 42, 506 + 50), 0) << "the wave's right end at the new size";
    EXPECT_EQ(amberIn(506 + 56, 506 + 60), 0);
}

// Once a full cycle's poses are kept, a tick redraws only the box the glyph sweeps, inside the
// icon, and only when the glyph steps on (every other tick); the window still shows what drawing
// everything at that moment shows, at both scales.
TEST_F(TopBarFixture, TicksAfterAFullCycleRedrawTheSweptBoxAndShowTheSameAsAFullDrawing) {
    for (const int scale : {1, 2}) {
        root.setBounds(0, 0, 1080, 56);
        root.setDpiScale(float(scale));
        for (int page = 0; page < kPanelCount; ++page) {
            bar.setActivePanel(page);
            kit::Bitmap screen = root.renderToBitmap();
            (void)root.drawPending(screen);
            const int iconLeft = (215 + 38 * page) * scale, iconTop = 13 * scale;
            int frames = 0;
            for (int tick = 0; tick < 200; ++tick) { // 6.6 s: longer than any cycle
                clock.advanceMs(33);
                bar.animate();
                const std::vector<kit::PixelRect> sent = root.drawPending(screen);
                if (tick < 180) continue;
                frames += !sent.empty();
                for (const kit::PixelRect& r : sent) {
                    EXPECT_GE(r.x, iconLeft) << "page " << page << " scale " << scale;
                    EXPECT_GE(r.y, iconTop);
                    EXPECT_LE(r.x + r.width, iconLeft + 30 * scale);
                    EXPECT_LE(r.y + r.height, iconTop + 30 * scale);
                    EXPECT_LT(r.width * r.height, 30 * 30 * scale * scale);
                }
            }
            EXPECT_GE(frames, 9) << "page " << page << ": a step is two ticks";
            EXPECT_LE(frames, 11) << "page " << page;
            const kit::Bitmap full = root.renderToBitmap();
            int differing = 0;
            for (int y = 0; y < full.height(); ++y)
                for (int x = 0; x < full.width(); ++x)
                    differing += full.pixel(x, y) != screen.pixel(x, y);
            EXPECT_EQ(differing, 0) << "page " << page << " scale " << scale;
        }
    }
}

} // namespace
