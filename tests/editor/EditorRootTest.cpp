// The editor root, headless: the frames it owns, the layout on the design grid at two scales,
// pages, the grip's size rules and the window identity.

#include "EditorFixture.h"
#include "controls/EditorFlags.h"
#include "controls/EditorTheme.h"
#include "controls/Panel.h"
#include "controls/ResizeGrip.h"
#include "editor/TopBar.h"
#include "panels/KeyboardModule.h"
#include "panels/MacroPanel.h"
#include "panels/ModStrip.h"
#include "panels/StormView.h"
#include "panels/ZorvWeb.h"
#include "platform/gui/ui/frame_renderer.h"
#include "presets/PresetFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>

namespace {

using zorvalinth::PanelId;
using zorvalinth::ZorvalinthEditor;

// Depth-first search in pre-order: the root itself is checked before its children, so with
// duplicate names the first match found that way wins. It returns nullptr when no frame in the
// subtree has the name.
const kit::Frame* findFrame(const kit::Frame& root, const std::string& name) {
    if (root.name() == name) return &root;
    for (const kit::Frame* child : root.children()) {
        if (const kit::Frame* found = findFrame(*child, name)) return found;
    }
    return nullptr;
}

// All four fields are compared within 1e-3 rather than exactly, because bounds come from float
// products with the scale. Each message carries the frame's name, so a failure inside a loop still
// says which frame it was.
void expectBounds(const kit::Frame& frame, kit::Bounds expected) {
    const kit::Bounds b = frame.bounds();
    EXPECT_NEAR(b.x, expected.x, 1e-3) << frame.name();
    EXPECT_NEAR(b.y, expected.y, 1e-3) << frame.name();
    EXPECT_NEAR(b.width, expected.width, 1e-3) << frame.name();
    EXPECT_NEAR(b.height, expected.height, 1e-3) << frame.name();
}

// findFrame only checks that each name exists somewhere in the tree, not how deep it sits.
// Parentage is checked separately below for the top bar, the grip and the browser.
TEST(EditorRoot, BuildsEveryFrameItOwnsWithItsName) {
    zvtest::EditorObjects o;
    const auto editor = o.makeEditor();
    for (const char* name :
         {"zorv_web", "storm_view", "Genetics", "Synthesizer", "Effects", "Settings", "About",
          "mod_strip", "top_bar", "macro_panel", "macro_drag_line", "macro_dot", "resize_grip",
          "mod_popup_scrim", "mod_popup", "choice_menu", "algorithm_popup", "preset_browser",
          "tooltip"})
        EXPECT_NE(findFrame(*editor, name), nullptr) << name;
    // The page names in the list above are also the titles: each page's title must equal its frame
    // name.
    for (int page = 0; page < zorvalinth::kPanelCount; ++page)
        EXPECT_EQ(editor->page(page).title, editor->page(page).name());
    // Backdrops, pages, strip and bars sit in the content frame; the overlays on the editor.
    EXPECT_EQ(editor->topBar().parent(), &editor->content());
    EXPECT_EQ(editor->grip().parent(), editor.get());
    EXPECT_EQ(editor->browser().parent(), editor.get());
    EXPECT_TRUE(editor->grip().isVisible());
    EXPECT_FALSE(editor->browser().isVisible());
    EXPECT_EQ(editor->grip().help.title, std::string("Resize"));
}

// The window class ends in the editor's address as an integer. The second editor is made while the
// first is still alive, so the two addresses differ, and so do the two classes.
TEST(EditorRoot, WindowIdentityNamesTheProductAndTheWindowObject) {
    zvtest::EditorObjects o;
    const auto editor = o.makeEditor();
    EXPECT_EQ(editor->title(), "Zorvalinth");
    EXPECT_EQ(editor->windowClass(),
              "Zorvalinth_" + std::to_string(reinterpret_cast<std::uintptr_t>(editor.get())));
    const auto second = o.makeEditor();
    EXPECT_NE(second->windowClass(), editor->windowClass()) << "a class per window";
}

// One layout row: the editor size in logical units and the uiScale the editor must derive from
// that size.
struct LayoutCase {
    float width, height, scale;
};

class EditorLayout : public ::testing::TestWithParam<LayoutCase> {};

// At scale 1 and 1080x750, the top bar is 56 tall and the macro row is 106. The pages, web and
// storm fill the rest: y 56, height 750 - 162 = 588. The strip's y of 440*s is fixed, not taken
// from h. It ends at 644 = 750 - 106, so it covers the lower part of the page area. This only
// works because both cases have h = 750*s.
TEST_P(EditorLayout, BandsSitOnTheDesignGridTimesTheScale) {
    const auto [w, h, s] = GetParam();
    zvtest::EditorObjects o;
    const auto editor = o.makeEditor();
    editor->setBounds(0, 0, w, h);
    EXPECT_FLOAT_EQ(editor->uiScale(), s);
    expectBounds(editor->content(), {0, 0, w, h});
    expectBounds(editor->topBar(), {0, 0, w, 56 * s});
    for (int page = 0; page < zorvalinth::kPanelCount; ++page)
        expectBounds(editor->page(page), {0, 56 * s, w, h - 162 * s});
    expectBounds(editor->web(), {0, 56 * s, w, h - 162 * s});
    expectBounds(editor->storm(), {0, 56 * s, w, h - 162 * s});
    expectBounds(editor->strip(), {0, 440 * s, w, 204 * s});
    expectBounds(editor->macroPanel(), {0, h - 106 * s, w, 106 * s});
    expectBounds(editor->grip(), {w - 28 * s, h - 28 * s, 28 * s, 28 * s});
    expectBounds(editor->browser(), {0, 0, w, h});
    EXPECT_FLOAT_EQ(editor->topBar().scale(), s);
    EXPECT_FLOAT_EQ(editor->page(PanelId::Effects).scale(), s);
    EXPECT_FLOAT_EQ(editor->browser().scale(), s);

    // What it draws: the background everywhere, the top bar's lower edge, the grip's dots.
    const kit::Bitmap shot = editor->renderToBitmap();
    // No DPI scale is set, so the bitmap is w pixels wide and logical coordinates map straight to
    // pixels. rgb keeps the low 24 bits and drops the top byte, so only colour channels are
    // compared.
    ASSERT_EQ(shot.width(), int(w));
    const auto rgb = [&](float x, float y) { return shot.pixel(int(x), int(y)) & 0xffffffu; };
    const std::uint32_t background = zorvalinth::theme::kBackground & 0xffffffu;
    EXPECT_EQ(rgb(800 * s, 20 * s), background) << "top bar band, between display and logo";
    // This samples half a scaled unit above the top bar's lower edge: y 55.5 at scale 1, which
    // truncates to row 55, and row 111 at scale 2.
    EXPECT_EQ(rgb(w / 2, 56 * s - 0.5f * s), zorvalinth::theme::kTopBarLine & 0xffffffu);
    EXPECT_EQ(rgb(w / 2, 56 * s + 2), background) << "page area";
    EXPECT_EQ(rgb(7 * s, 540 * s), background) << "strip band, left of the modules";
    EXPECT_EQ(rgb(w / 2, h - 50 * s), background) << "macro row";
    // At scale 1, (1070,740) must land on a grip dot and (1065,735) on background between dots.
    // Both points scale with s, so the dot pattern scales too.
    EXPECT_NE(rgb(w - 10 * s, h - 10 * s), background) << "grip dot";
    EXPECT_EQ(rgb(w - 15 * s, h - 15 * s), background) << "between the grip's dots";
}

// The second case is exactly twice the first, so every expected band doubles along with the scale.
INSTANTIATE_TEST_SUITE_P(OneAndTwoTimes, EditorLayout,
                         ::testing::Values(LayoutCase{1080, 750, 1}, LayoutCase{2160, 1500, 2}));

// Stored values -1 and 5 lie outside the page range and fall back to the Synthesizer. Valid values
// are kept. In every case the page actually shown is written back to rig.viewPanel.
TEST(EditorRoot, OpensOnTheStoredPageOrTheSynthesizer) {
    const struct {
        int stored, shown;
    } cases[] = {{-1, PanelId::Synthesizer},
                 {PanelId::Genetics, PanelId::Genetics},
                 {PanelId::About, PanelId::About},
                 {5, PanelId::Synthesizer}};
    for (const auto& c : cases) {
        zvtest::EditorObjects o;
        o.rig.viewPanel = c.stored;
        const auto editor = o.makeEditor();
        EXPECT_EQ(editor->currentPage(), c.shown) << c.stored;
        EXPECT_EQ(o.rig.viewPanel, c.shown) << "written back";
    }
}

// For each page: only that page is visible, and viewPanel and the top bar's active panel both
// follow it. The strip and the macro modulation show only on Synthesizer and Effects, the storm
// only on Genetics and About.
TEST(EditorRoot, SetPageShowsOnePageAndTheStripOnlyOnSynthesizerAndEffects) {
    zvtest::EditorObjects o;
    const auto editor = o.makeEditor();
    for (int page = 0; page < zorvalinth::kPanelCount; ++page) {
        editor->setPage(page);
        EXPECT_EQ(editor->currentPage(), page);
        EXPECT_EQ(o.rig.viewPanel, page);
        EXPECT_EQ(editor->topBar().activePanel(), page);
        for (int other = 0; other < zorvalinth::kPanelCount; ++other)
            EXPECT_EQ(editor->page(other).isVisible(), other == page) << page << " " << other;
        const bool modulation = page == PanelId::Synthesizer || page == PanelId::Effects;
        EXPECT_EQ(editor->strip().isVisible(), modulation) << page;
        EXPECT_EQ(editor->macroPanel().isModulationVisible(), modulation) << page;
        EXPECT_FALSE(editor->web().isVisible()) << "the web is never shown";
        EXPECT_EQ(editor->storm().isVisible(), page == PanelId::Genetics || page == PanelId::About)
            << page;
    }
    // The loop leaves the last index, About, as the current page. Both 5 and -1 are rejected, so
    // About stays.
    editor->setPage(5);
    editor->setPage(-1);
    EXPECT_EQ(editor->currentPage(), PanelId::About) << "out of range is ignored";
}

// Level 0 reaches both the web and the storm. The storm then stays hidden even on the two pages
// that would otherwise show it.
TEST(EditorRoot, VisualLevelZeroNeverShowsTheStorm) {
    zvtest::EditorObjects o;
    o.rig.visualLevel = 0;
    const auto editor = o.makeEditor();
    EXPECT_EQ(editor->web().level(), 0);
    EXPECT_EQ(editor->storm().level(), 0);
    for (int page : {PanelId::Genetics, PanelId::About}) {
        editor->setPage(page);
        EXPECT_FALSE(editor->storm().isVisible());
    }
}

// ScopedDataHome starts from an empty data location, so load fails and the settings are only set
// in memory. tooltipsEnabled is reset to -1 before the first editor so it reads the setting. The
// test expects the value read then (0) to persist even after the setting is changed to 1. The
// final reset to -1 keeps this state from leaking into later tests.
TEST(EditorRoot, SettingsGiveTheEyeCandyLevelAndTheProcessWideFlags) {
    zvtest::ScopedDataHome home;
    zvtest::EditorObjects o;
    ASSERT_FALSE(o.globals.load(zorvalinth::kPresetProduct));
    (void)o.globals.setInt("eyeCandy", 1);
    (void)o.globals.setInt("modOpen", 1);
    zorvalinth::tooltipsEnabled = -1;
    (void)o.globals.setInt("tooltips", 0);
    {
        // The scope destroys this editor before the next one is made, yet the process-wide flags
        // it set remain.
        const auto editor = o.makeEditor();
        EXPECT_EQ(editor->web().level(), 1);
        EXPECT_EQ(zorvalinth::modOpenMode.load(), 1);
        EXPECT_EQ(zorvalinth::tooltipsEnabled.load(), 0);
    }
    (void)o.globals.setInt("tooltips", 1);
    const auto second = o.makeEditor();
    EXPECT_EQ(zorvalinth::tooltipsEnabled.load(), 0) << "loaded once per process";
    // Without settings the web falls back to level 2 and modOpenMode to 0.
    const auto withoutSettings = o.makeEditor(false);
    EXPECT_EQ(withoutSettings->web().level(), 2);
    EXPECT_EQ(zorvalinth::modOpenMode.load(), 0);
    zorvalinth::tooltipsEnabled = -1;
}

// The size keeps the 1080:750 shape and the width is clamped to 500..2000. 3000 becomes 2000, and
// 2000*750/1080 = 1388.9 truncates to 1388. 100 becomes 500, giving 347.2, so 347. 1092 gives
// 758.3, so 758.
TEST(EditorRoot, GripResizeKeepsTheShapeWithinItsLimits) {
    zvtest::EditorObjects o;
    const auto editor = o.makeEditor();
    const struct {
        int asked, width, height;
    } cases[] = {{3000, 2000, 1388}, // 1388.9: the integer part, not rounded
                 {100, 500, 347},
                 {1092, 1092, 758},
                 {1440, 1440, 1000}};
    for (const auto& c : cases) {
        editor->resizeFromGrip(c.asked);
        EXPECT_EQ(editor->width(), float(c.width)) << c.asked;
        EXPECT_EQ(editor->height(), float(c.height)) << c.asked;
    }
}

// A grip drag of many steps follows each step and ends once, as its release comes or, where it
// will not come, as the editor loses the focus or is hidden; a press without a move ends none.
TEST(EditorRoot, AGripDragEndsOnceAtItsReleaseOrWhenTheEditorLetsGo) {
    // Each case ends the drag a different way. The handleMouseUp after c.end checks that a late
    // release does not count a second end.
    const struct {
        const char* how;
        std::function<void(ZorvalinthEditor&, kit::Point)> end;
    } cases[] = {
        {"released", [](ZorvalinthEditor& e, kit::Point p) { e.handleMouseUp(p); }},
        {"the focus lost", [](ZorvalinthEditor& e, kit::Point) { e.focusChanged(false, false); }},
        {"hidden", [](ZorvalinthEditor& e, kit::Point) { e.setVisible(false); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        zvtest::EditorObjects o;
        const auto editor = o.makeEditor();
        int ends = 0;
        editor->onResizeEnd = [&ends] { ++ends; };
        const kit::Bounds grip = editor->grip().boundsInWindow();
        // Pressing at the grip's centre, in window coordinates, starts a drag. Ten moves of 8 px
        // add 80 to the width: 1080 + 80 = 1160.
        kit::Point p{grip.x + grip.width / 2, grip.y + grip.height / 2};
        editor->handleMouseDown(p);
        editor->handleMouseUp(p);
        EXPECT_EQ(ends, 0) << "a press without a move";
        editor->handleMouseDown(p);
        for (int step = 0; step < 10; ++step) {
            p.x += 8;
            editor->handleMouseMove(p);
        }
        EXPECT_EQ(editor->width(), 1160.0f) << "the editor followed the drag";
        EXPECT_EQ(ends, 0);
        c.end(*editor, p);
        editor->handleMouseUp(p);
        EXPECT_EQ(ends, 1);
    }
}

// Sizes change the scale, and the keyboard's scroll is in scaled units: it must keep its first
// key, or a smaller editor shows the far end of the keys and an empty strip.
TEST(EditorRoot, TheKeyboardKeepsItsFirstKeyAcrossSizes) {
    zvtest::EditorObjects o;
    const auto editor = o.makeEditor();
    // Sizing first to 1296 gives the reference state. The first render then sets the scroll so
    // that key 48 sits at the left edge.
    editor->resizeFromGrip(1296);
    (void)editor->renderToBitmap(); // the first draw shows key 48 at the left edge
    const zorvalinth::KeyboardModule& keys = *editor->keyboardModule();
    // The scroll offset is in scaled units, so dividing by the scaled pitch gives a key index that
    // should not change with the size.
    const auto firstKey = [&] { return keys.scrollOffset() / keys.keyPitch(); };
    ASSERT_FLOAT_EQ(firstKey(), 48);
    for (const int width : {2000, 500, 1296}) {
        editor->resizeFromGrip(width);
        const kit::Bitmap shot = editor->renderToBitmap();
        EXPECT_NEAR(firstKey(), 48, 1e-3) << width;
        EXPECT_LT(keys.scrollOffset(), keys.maxScroll()) << width;
        // The last whole key in view is drawn: a white or a black key's body.
        const kit::Bounds k = keys.keyArea();
        const float P = keys.keyPitch();
        // floor(visible width / pitch) keys fit, so the last whole key is 48 plus that count,
        // minus one.
        const int last = 48 + int(k.width / P) - 1;
        // The probe sits a quarter pitch into that key, at the key area's vertical middle. It goes
        // through the scroll offset and then into window coordinates.
        const kit::Point probe =
            keys.positionInWindow() +
            kit::Point{k.x + (float(last) + 0.25f) * P - keys.scrollOffset(), k.y + k.height / 2};
        const std::uint32_t body = shot.pixel(int(probe.x), int(probe.y)) & 0xffffffu;
        EXPECT_TRUE(body == 0x7a7b7du || body == 0x2c2d31u) << width << " key " << last;
    }
}

TEST(EditorRoot, GripDragAsksForTheWidthOfTheDrag) {
    zvtest::EditorObjects o;
    const auto editor = o.makeEditor();
    // A point 8 px in from the bottom-right corner falls inside the 28-unit grip at scale 1.
    const kit::Point corner{1080 - 8, 750 - 8};
    editor->handleMouseDown(corner);
    editor->handleMouseMove({corner.x + 10, corner.y + 10});
    EXPECT_EQ(editor->width(), 1092.0f) << "1080 + trunc(14.4), down to a multiple of 4";
    editor->handleMouseUp({corner.x + 10, corner.y + 10});
}

// A host resizing step by step, a display scale that changes and pages that animate, in any
// order between two paints: sizes come and go, and some return to the size the picture already
// has. Whatever was asked for at one size must never be drawn at another.
TEST(EditorRoot, AnySequenceOfSizesAndScalesDrawsOnlyInsideThePicture) {
    // The fixed seed makes the random sequence repeat on every run, so a failing paint index can
    // be reproduced.
    zvtest::EditorObjects o;
    const auto editor = o.makeEditor();
    std::mt19937 random(64);
    const auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    constexpr float kScales[] = {1.0f, 1.25f, 1.5f, 2.0f};
    kit::Bitmap picture;
    (void)editor->drawPending(picture);
    for (int paint = 0; paint < 60; ++paint) {
        for (int change = pick(1, 4); change > 0; --change) {
            switch (pick(0, 4)) {
            case 0: // a step of a drag, either way
                editor->resizeFromGrip(pick(500, 1400));
                break;
            case 1: { // back to the size the picture has
                // The picture is in device pixels, so dividing by the DPI scale gives the logical
                // bounds that draw back to that same size.
                const float dpi = editor->dpiScale();
                editor->setBounds(0, 0, float(picture.width()) / dpi,
                                  float(picture.height()) / dpi);
                break;
            }
            case 2:
                editor->setDpiScale(kScales[pick(0, 3)]);
                break;
            case 3:
                editor->setPage(pick(0, zorvalinth::kPanelCount - 1));
                break;
            default:
                editor->timerCallback();
                break;
            }
        }
        // Every rectangle drawPending returns must fit inside the picture as it is after this
        // paint. The picture must also match the editor's current device size.
        for (const kit::PixelRect& r : editor->drawPending(picture)) {
            ASSERT_TRUE(r.x >= 0 && r.y >= 0 && r.right() <= picture.width() &&
                        r.bottom() <= picture.height())
                << "paint " << paint << ": " << r.x << "," << r.y << " " << r.width << "x"
                << r.height << " in " << picture.width() << "x" << picture.height();
        }
        ASSERT_EQ(picture.width(), editor->deviceWidth()) << paint;
        ASSERT_EQ(picture.height(), editor->deviceHeight()) << paint;
    }
}

TEST(EditorRoot, DestructionTurnsTheAliveTokenOff) {
    zvtest::EditorObjects o;
    auto editor = o.makeEditor();
    // The token is a shared pointer, so it outlives the editor. Whoever holds it can check whether
    // the editor has been destroyed: destruction sets the bool to false.
    const std::shared_ptr<const bool> token = editor->aliveToken();
    EXPECT_TRUE(*token);
    editor.reset();
    EXPECT_FALSE(*token);
}

} // namespace
