// The demo as ./build.sh demo plays it, layer by layer through the built plug-in: its keys and
// its pad run through the modulation effect's chorus, whose sweep once jumped at every wrap of
// its phases and ticked about once a second. No layer may hold a train of ticks.

#include "support/TempDir.h"
#include "tools/headless/HeadlessHost.h"
#include "tools/headless/MidiFile.h"
#include "tools/headless/Phrase.h"
#include "tools/headless/PluginModule.h"
#include "tools/headless/Renderer.h"
#include "tools/headless/SoundSetup.h"
#include "tools/presetcheck/Ticks.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(Demo, EveryLayerPlaysWithoutATrainOfTicks) {
    zvtest::ScopedDataHome home;
    const fs::path content = ZV_CONTENT_DIR;
    const struct {
        const char* preset;
        const char* part;
    } layers[] = {{"Factory/Keys/Tine Piano", "keys"},
                  {"Factory/Bass/Solid FM Bass", "bass"},
                  {"Factory/Pads/Warm Analog Pad", "pad"}};
    zvhost::PluginModule module;
    std::string error;
    ASSERT_TRUE(module.open(ZV_PLUGIN_PATH, error)) << error;
    for (const auto& layer : layers) {
        std::vector<zvhost::ScoreEvent> score;
        std::vector<std::string> warnings;
        ASSERT_TRUE(
            zvhost::readMidiFile((content / "demo" / (std::string(layer.part) + ".mid")).string(),
                                 score, warnings, error))
            << error;
        zvhost::HeadlessHost host;
        const clap_plugin_factory_t* f = module.factory();
        const clap_plugin_t* plugin = f->create_plugin(f, host.host(), "com.ostrova.zorvalinth");
        ASSERT_TRUE(plugin && plugin->init(plugin));
        const zvhost::PluginExtensions ext(plugin);
        zvhost::RenderSettings settings;
        settings.seconds = zvhost::scoreLength(score) + 1.5;
        zvhost::RenderResult result;
        const bool rendered =
            zvhost::loadPresetFile(
                plugin, ext, host,
                (content / "presets" / (std::string(layer.preset) + ".ovpreset")).string(),
                error) &&
            zvhost::renderScore(plugin, host, settings, score, result, error);
        plugin->destroy(plugin);
        ASSERT_TRUE(rendered) << layer.preset << ": " << error;

        // Notes start and end with transients of their own.
        std::vector<zvcheck::TimeSpan> notes;
        for (const zvhost::ScoreEvent& e : score)
            notes.push_back({e.seconds - 0.002, e.seconds + 0.06});
        const zvcheck::TickTrain train = zvcheck::periodicTrain(
            zvcheck::broadbandTicks(result.interleaved, settings.sampleRate, notes));
        EXPECT_EQ(train.count, 0) << layer.preset << ": ticks every " << train.period << " s from "
                                  << train.first << " s";
    }
}

} // namespace
