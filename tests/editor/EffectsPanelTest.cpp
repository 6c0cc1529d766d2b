// The Effects page as the editor shows it: pixels probed at the layout's numbers and the
// picture saved for a person to look at.

#include "panels/EffectsPanel.h"
#include "EditorFixture.h"
#include "core/ParameterIds.h"
#include "editor/PanelId.h"
#include "panels/FxBlock.h"
#include "panels/FxRack.h"
#include "platform/gui/graphics/bitmap.h"
#include "platform/gui/graphics/clock.h"
#include "platform/gui/ui/event_timer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

namespace {

using namespace zorvalinth;

TEST(EffectsPanel, PageDrawsSixBlocksAtOneAndTwoTimes) {
    for (const float s : {1.0f, 2.0f}) {
        SCOPED_TRACE(s);
        zvtest::EditorObjects o;
        o.rig.viewPanel = PanelId::Effects;
        o.rig.setValue(param::kEvilPressaBypass, 0);
        o.rig.setValue(param::kHalvaneBypass, 0);
        o.rig.setEffectOrder({0, 2, 1, 3, 4, 5});
        o.meters.compressorBands[0].store(-12);
        o.meters.compressorBands[2].store(9);
        o.meters.phaserPositions[0].store(0.8f);
        o.rig.effectsOpen = 0x2f; // the distortion block closed
        kit::ManualClock clock;
        const kit::ScopedClock use(clock);
        const auto editor = o.makeEditor();
        for (int i = 0; i < 20; ++i) { // the closing animation runs out
            clock.advanceMs(16);
            kit::runDueTimers();
        }
        editor->setBounds(0, 0, 1080 * s, 750 * s);
        auto& page = dynamic_cast<EffectsPanel&>(editor->page(PanelId::Effects));
        ASSERT_TRUE(page.isShowing());
        for (int i = 0; i < 12; ++i) // the meters settle over a few ticks
            editor->tick();

        FxBlock& distortion = *page.rack().blocks()[4];
        ASSERT_TRUE(distortion.isFullyCollapsed());
        EXPECT_EQ(distortion.bounds().width, 26 * s);
        EXPECT_EQ(o.rig.effectsOpen, 0x2f);

        const kit::Bitmap shot = editor->renderToBitmap();
        if (const char* dir = std::getenv("ZV_SHOT_DIR")) {
            EXPECT_TRUE(shot.savePng(std::string(dir) + "/effects-page-" + std::to_string(int(s)) +
                                     "x.png"));
        }
        const auto rgb = [&](float x, float y) {
            return shot.pixel(int(x * s), int(y * s)) & 0xffffffu;
        };
        FxRack& rack = page.rack();
        EXPECT_EQ(rack.currentOrder(), (std::array<int, 6>{0, 2, 1, 3, 4, 5}));
        const float top = 56 + FxRack::kInset; // the blocks' top in the window
        // Block bodies at their resting places, the gap between the first two.
        EXPECT_EQ(rgb(14 + 84, top + 30), 0x141411u) << "compressor body";
        EXPECT_EQ(rgb(14 + 168 + 5, top + 30), 0x0d0d07u) << "gap";
        EXPECT_EQ(rgb(14 + 178 + 84, top + 30), 0x141411u) << "reverb body, second";
        // The compressor's power glyph is lit, the delay's (third now) is not: the stem's
        // brightest pixel near its middle.
        const auto stem = [&](float blockLeft) {
            uint32_t best = 0;
            const float x = 14 + blockLeft + 168 - 8 - 5.25f;
            for (float dx = -1; dx <= 1; dx += 0.5f)
                best = std::max(best, rgb(x + dx, top + 12));
            return best;
        };
        EXPECT_EQ(stem(0), 0xffc44du);
        EXPECT_NE(stem(356), 0xffc44du);
    }
}

} // namespace
