// A quiet instance of a shipped preset goes to sleep once its tail has passed, even where a
// free-running modulator keeps moving one of its effects' settings.

#include "platform/clap/EventBuffers.h"
#include "platform/clap/EventBuilders.h"
#include "plugin/ZorvalinthPlugin.h"
#include "presets/PresetFile.h"
#include "support/PluginHarness.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Events = clap::helpers::InputEvents;

constexpr uint32_t kQuietBlock = 256;
constexpr int kQuietBlocksPerSecond = 48000 / kQuietBlock;

// Glassy Drone: LFO 1 sweeps the delay's width all the time, no note playing or not. A C4 held
// for a second, then up to 20 s: the first block the plug-in sleeps in, and how many of the
// blocks after it it sleeps in.
TEST(QuietPreset, AnLfoOnTheDelayWidthLetsThePluginSleepAfterTheTail) {
    zvtest::PluginHarness h(kQuietBlock);
    const std::string preset = std::string(ZV_FACTORY_PRESETS) + "/Ambient/Glassy Drone.ovpreset";
    ASSERT_FALSE(zorvalinth::applyPresetFile(h.object().rig(), preset, nullptr));
    const auto note = [&h](uint16_t type) {
        Events in;
        in.add(clap::helpers::noteEvent(type, 0, -1, 0, 0, 60, 0.8));
        h.run(kQuietBlock, in);
    };
    note(CLAP_EVENT_NOTE_ON);
    for (int i = 0; i < kQuietBlocksPerSecond; ++i)
        EXPECT_EQ(h.run(kQuietBlock), CLAP_PROCESS_CONTINUE) << "held, block " << i;
    note(CLAP_EVENT_NOTE_OFF);
    int firstAsleep = -1, asleep = 0, after = 0;
    for (int i = 0; i < 20 * kQuietBlocksPerSecond; ++i) {
        const bool sleeps = h.run(kQuietBlock) == CLAP_PROCESS_SLEEP;
        if (sleeps && firstAsleep < 0) firstAsleep = i;
        if (firstAsleep >= 0) {
            ++after;
            asleep += sleeps ? 1 : 0;
        }
    }
    ASSERT_GE(firstAsleep, 0) << "never slept";
    // Its tail may take 8 s; then the delay and the reverb need a few more to ring out.
    EXPECT_LT(firstAsleep, 12 * kQuietBlocksPerSecond);
    EXPECT_EQ(asleep, after) << "woken while no note played";
}

} // namespace
