// The Effects page of the open editor, end to end: a reordering drag, the power switch and the
// Mix knob reach the host and the sound within the next block, and the saved state keeps the
// order and the open blocks.

#include "core/ParameterIds.h"
#include "core/ParameterRig.h"
#include "editor/PanelId.h"
#include "editor/ZorvalinthEditor.h"
#include "panels/EffectsPanel.h"
#include "panels/FxBlock.h"
#include "panels/FxRack.h"
#include "platform/clap/EventBuilders.h"
#include "platform/gui/ui/event_timer.h"
#include "support/PluginHarness.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace {

using zorvalinth::EffectsPanel;
using zorvalinth::FxRack;
using zorvalinth::ZorvalinthEditor;
namespace param = zorvalinth::param;
using Order = std::array<int, 6>;

constexpr float kPageTop = 56; // the page area's top in the window at scale 1
constexpr float kRackInset = 14;

// A held note through all six effects switched on, for a while.
void playThroughAllEffects(zvtest::PluginHarness& p) {
    zvtest::PluginHarness::Events events;
    for (int slot = 0; slot < 6; ++slot)
        events.add(clap::helpers::paramValueEvent(param::effectParam(slot, 0), 0.0));
    events.add(clap::helpers::noteEvent(CLAP_EVENT_NOTE_ON, 0, -1, 0, 0, 57, 1.0));
    p.run(256, events);
    for (int i = 0; i < 40; ++i)
        p.run(256);
}

// A plug-in with its editor open on the Effects page (headless, at the design size).
struct OpenEditor {
    OpenEditor() {
        unsetenv("DISPLAY");
        offer.gui = offer.timerSupport = offer.posixFdSupport = true;
        p = std::make_unique<zvtest::PluginHarness>(256, 48000.0, offer);
        gui = static_cast<const clap_plugin_gui_t*>(
            p->plugin->get_extension(p->plugin, CLAP_EXT_GUI));
    }
    ~OpenEditor() {
        if (editor()) gui->destroy(p->plugin);
    }
    void open() {
        ASSERT_TRUE(gui->create(p->plugin, CLAP_WINDOW_API_X11, false));
        ASSERT_NE(editor(), nullptr);
        editor()->setPage(zorvalinth::PanelId::Effects);
    }
    ZorvalinthEditor* editor() { return p->object().editor(); }
    EffectsPanel& page() {
        return dynamic_cast<EffectsPanel&>(editor()->page(zorvalinth::PanelId::Effects));
    }
    FxRack& rack() { return page().rack(); }
    // Window point of a block's title, 20 units in from its left edge.
    kit::Point titleOf(int rackIndex) {
        const kit::Bounds b = rack().blocks()[std::size_t(rackIndex)]->boundsInWindow();
        return {b.x + 20, b.y + 10};
    }

    zvtest::ScopedDataHome home;
    zvtest::HostOffer offer;
    std::unique_ptr<zvtest::PluginHarness> p;
    const clap_plugin_gui_t* gui = nullptr;
};

// Drags the block at rack index `from` by its title until its left edge stands where slot `to`
// rests, in 8-unit steps as a hand would.
void dragTitle(OpenEditor& o, int from, int to, float releaseY = -1) {
    FxRack& rack = o.rack();
    float target = 0;
    for (int i = 0, passed = 0; passed < to; ++i) {
        if (i == from) continue;
        target += rack.blocks()[std::size_t(i)]->currentWidth() + FxRack::kGap;
        ++passed;
    }
    const kit::Point press = o.titleOf(from);
    const float travel = target - rack.positions()[std::size_t(from)];
    o.editor()->handleMouseDown(press);
    const int steps = std::max(1, int(std::fabs(travel) / 8));
    kit::Point at = press;
    for (int i = 1; i <= steps; ++i) {
        at = {press.x + travel * float(i) / float(steps), press.y};
        o.editor()->handleMouseMove(at);
    }
    if (releaseY >= 0) {
        at.y = releaseY;
        o.editor()->handleMouseMove(at);
    }
    o.editor()->handleMouseUp(at);
}

// Lets the blocks glide to their places on the kit's timers.
void settle(OpenEditor& o) {
    for (int i = 0; i < 400 && o.rack().isSettling(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
        kit::runDueTimers();
    }
    ASSERT_FALSE(o.rack().isSettling());
}

struct ReorderCase {
    int from;
    int to;
    Order result;
};

TEST(EffectsPage, ATitleDragReordersTheChainWithinOneBlock) {
    const ReorderCase cases[] = {
        {0, 2, {1, 2, 0, 3, 4, 5}}, {5, 0, {5, 0, 1, 2, 3, 4}}, {3, 1, {0, 3, 1, 2, 4, 5}},
        {1, 4, {0, 2, 3, 4, 1, 5}}, {2, 5, {0, 1, 3, 4, 5, 2}},
    };
    for (const ReorderCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.from << " -> " << c.to);
        OpenEditor o;
        playThroughAllEffects(*o.p);
        o.open();
        dragTitle(o, c.from, c.to);
        EXPECT_EQ(o.p->object().rig().effectOrderArray(), c.result);
        o.editor()->tick();
        EXPECT_EQ(o.rack().currentOrder(), c.result) << "the rack stays in the chain's order";
        o.p->run(256);

        // The same block rendered with the order set in the rig directly sounds the same, and
        // unlike the old order.
        for (const bool reordered : {true, false}) {
            zvtest::PluginHarness reference(256, 48000.0);
            playThroughAllEffects(reference);
            if (reordered) reference.object().rig().setEffectOrder(c.result);
            reference.run(256);
            if (reordered)
                EXPECT_EQ(o.p->buffers[0], reference.buffers[0]);
            else
                EXPECT_NE(o.p->buffers[0], reference.buffers[0]);
        }
    }
}

float largestStep(const std::vector<float>& x, float previous) {
    float step = std::fabs(x[0] - previous);
    for (std::size_t i = 1; i < x.size(); ++i)
        step = std::max(step, std::fabs(x[i] - x[i - 1]));
    return step;
}

// The whole chain reversed at once (as a preset or a child brings it): switched in one sample
// the output jumps by more than 1 here; the chain takes the new order behind a 5 ms dip, so no
// sample moves further than the sound does before or after.
TEST(EffectsPage, AnOrderChangeDoesNotClick) {
    zvtest::PluginHarness p(256, 48000.0);
    playThroughAllEffects(p);
    const auto blocks = [&p](int count) {
        float step = 0;
        for (int i = 0; i < count; ++i) {
            const float previous = p.buffers[0].back();
            p.run(256);
            step = std::max(step, largestStep(p.buffers[0], previous));
        }
        return step;
    };
    const float before = blocks(20);
    p.object().rig().setEffectOrder({5, 4, 3, 2, 1, 0});
    const float switching = blocks(2);
    (void)blocks(10);
    const float after = blocks(40);
    EXPECT_LT(switching, 2 * std::max(before, after));
}

TEST(EffectsPage, ADragReleasedOutsideTheRackOrCutShortByClosingKeepsTheOldOrder) {
    {
        OpenEditor o;
        o.open();
        dragTitle(o, 0, 3, kPageTop + 500); // dropped on the strip below the rack
        EXPECT_EQ(o.p->object().rig().effectOrderArray(), (Order{0, 1, 2, 3, 4, 5}));
        o.editor()->tick();
        EXPECT_EQ(o.rack().currentOrder(), (Order{0, 1, 2, 3, 4, 5}));
    }
    {
        OpenEditor o;
        o.open();
        const kit::Point press = o.titleOf(0);
        o.editor()->handleMouseDown(press);
        for (int i = 1; i <= 40; ++i)
            o.editor()->handleMouseMove({press.x + 10 * float(i), press.y});
        ASSERT_NE(o.p->object().rig().effectOrderArray(), (Order{0, 1, 2, 3, 4, 5}))
            << "the order follows the drag live";
        o.gui->destroy(o.p->plugin); // the host closes the editor mid-drag
        EXPECT_EQ(o.p->object().rig().effectOrderArray(), (Order{0, 1, 2, 3, 4, 5}));
    }
}

std::string gestureTrace(const zvtest::PluginHarness& p, unsigned id) {
    std::string trace;
    for (size_t i = 0; i < p.out.size(); ++i) {
        const auto* e = p.out.at(i);
        if (e->type == CLAP_EVENT_PARAM_GESTURE_BEGIN) trace += 'B';
        if (e->type == CLAP_EVENT_PARAM_GESTURE_END) trace += 'E';
        if (e->type == CLAP_EVENT_PARAM_VALUE &&
            reinterpret_cast<const clap_event_param_value_t*>(e)->param_id == id)
            trace += 'V';
    }
    return trace;
}

// The power switch and the Mix knob of the reverb block: the host sees one gesture and the
// sound equals that of the same change arriving as a host event.
TEST(EffectsPage, PowerSwitchAndMixReachTheHostAndTheSound) {
    OpenEditor o;
    zvtest::PluginHarness::Events notes;
    notes.add(clap::helpers::noteEvent(CLAP_EVENT_NOTE_ON, 0, -1, 0, 0, 60, 1.0));
    o.p->run(256, notes);
    o.open();
    zorvalinth::FxBlock& reverb = *o.rack().blocks()[2];
    ASSERT_EQ(reverb.effectIndex(), 2);

    // The power glyph sits 8 units from the right edge, centred 15.5 units down.
    const kit::Bounds b = reverb.boundsInWindow();
    o.editor()->handleMouseDown({b.right() - 8 - 5.25f, b.y + 15.5f});
    o.editor()->handleMouseUp({b.right() - 8 - 5.25f, b.y + 15.5f});
    EXPECT_EQ(o.p->object().rig().find(param::kHalvaneBypass)->plain(), 0.0);
    o.p->run(256);
    EXPECT_EQ(gestureTrace(*o.p, param::kHalvaneBypass), "BVE");

    // Mix from 100 % to 0: a long drag down.
    const kit::Bounds mix = reverb.mixKnob()->boundsInWindow();
    const kit::Point centre{mix.x + 22, mix.y + 22};
    o.editor()->handleMouseDown(centre);
    for (int i = 0; i < 30; ++i)
        o.editor()->handleMouseMove({centre.x, centre.y + 20});
    o.editor()->handleMouseUp(centre);
    EXPECT_EQ(o.p->object().rig().find(param::kHalvaneMix)->plain(), 0.0);
    o.p->run(256);
    EXPECT_EQ(gestureTrace(*o.p, param::kHalvaneMix), "B" + std::string(30, 'V') + "E");

    zvtest::PluginHarness reference(256, 48000.0);
    reference.run(256, notes);
    zvtest::PluginHarness::Events power;
    power.add(clap::helpers::paramValueEvent(param::kHalvaneBypass, 0.0));
    reference.run(256, power);
    zvtest::PluginHarness::Events dry;
    dry.add(clap::helpers::paramValueEvent(param::kHalvaneMix, 0.0));
    reference.run(256, dry);
    EXPECT_EQ(o.p->buffers[0], reference.buffers[0]);
}

TEST(EffectsPage, SavedStateKeepsTheOrderAndTheOpenBlocks) {
    std::vector<uint8_t> state;
    {
        OpenEditor o;
        o.open();
        dragTitle(o, 5, 1);
        settle(o);
        // The delay block, now third, collapsed by a double click on its title.
        const kit::Point title = o.titleOf(2);
        ASSERT_EQ(o.rack().blocks()[2]->effectIndex(), 1);
        for (int i = 0; i < 2; ++i) {
            o.editor()->handleMouseDown(title);
            o.editor()->handleMouseUp(title);
        }
        EXPECT_TRUE(o.rack().blocks()[2]->isCollapsed());
        EXPECT_EQ(o.p->object().rig().effectsOpen, 0x3d) << "bit 1, the delay's, cleared";
        state = o.p->saveState();
    }
    OpenEditor reopened;
    ASSERT_TRUE(reopened.p->loadState(state));
    reopened.open();
    EXPECT_EQ(reopened.rack().currentOrder(), (Order{0, 5, 1, 2, 3, 4}));
    EXPECT_EQ(reopened.rack().openMask(), 0x3du);
    EXPECT_TRUE(reopened.rack().blocks()[2]->isCollapsed());
}

} // namespace
