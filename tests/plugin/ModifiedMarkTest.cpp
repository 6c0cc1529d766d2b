// The preset display's modified mark in the plug-in: a sound loaded and left alone shows its
// bare name, whatever road it came by (the host's preset load, the browser, the default preset
// at start-up, a fresh instance), over every preset the library ships.

#include "core/ParameterIds.h"
#include "core/ParameterRig.h"
#include "editor/TopBar.h"
#include "editor/ZorvalinthEditor.h"
#include "platform/clap/preset_discovery.h"
#include "platform/gui/graphics/clock.h"
#include "platform/gui/ui/event_timer.h"
#include "presets/PresetMeta.h"
#include "support/PluginHarness.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

zvtest::HostOffer withGui() {
    zvtest::HostOffer offer;
    offer.gui = offer.timerSupport = offer.posixFdSupport = true;
    return offer;
}

std::vector<fs::path> shippedPresets() {
    std::vector<fs::path> found;
    for (const auto& entry : fs::recursive_directory_iterator(ZV_PRESET_LIBRARY))
        if (entry.path().extension() == ".ovpreset") found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    return found;
}

struct ModifiedMark : ::testing::Test {
    zvtest::ScopedDataHome home;
    kit::ManualClock clock;
    kit::ScopedClock clockGuard{clock};

    const clap_plugin_gui_t* gui = nullptr;
    bool wide = false;

    zorvalinth::ZorvalinthEditor& openEditor(zvtest::PluginHarness& p) {
        p.plugin->stop_processing(p.plugin);
        unsetenv("DISPLAY");
        gui =
            static_cast<const clap_plugin_gui_t*>(p.plugin->get_extension(p.plugin, CLAP_EXT_GUI));
        EXPECT_TRUE(gui->create(p.plugin, CLAP_WINDOW_API_X11, false));
        return *p.object().editor();
    }
    // The window resized (which lays the modulation strip out again), then audio blocks, the
    // editor's ticks and its animations running for a while, as in a host. Processing stops
    // afterwards: a load then need not wait for an audio thread that this test runs only
    // between loads.
    void settle(zvtest::PluginHarness& p, zorvalinth::ZorvalinthEditor& editor) {
        wide = !wide;
        EXPECT_TRUE(gui->set_size(p.plugin, wide ? 1296 : 1080, wide ? 900 : 750));
        p.plugin->start_processing(p.plugin);
        for (int i = 0; i < 12; ++i) {
            p.run(256);
            clock.advanceMs(33);
            kit::runDueTimers();
            editor.tick();
        }
        p.plugin->stop_processing(p.plugin);
    }
};

TEST_F(ModifiedMark, EveryShippedPresetShowsItsBareNameAfterLoading) {
    const std::vector<fs::path> presets = shippedPresets();
    ASSERT_GT(presets.size(), 100u);
    zvtest::PluginHarness p(256, 48000.0, withGui());
    zorvalinth::ZorvalinthEditor& editor = openEditor(p);
    settle(p, editor);
    for (const fs::path& path : presets) {
        ASSERT_TRUE(p.loadPreset(CLAP_PRESET_DISCOVERY_LOCATION_FILE, path.c_str())) << path;
        settle(p, editor);
        std::string name = ovclap::getPresetMeta(path).name;
        if (name.empty()) name = path.stem().string();
        EXPECT_EQ(editor.topBar().presetName(), name) << "loaded by the host: " << path;

        ASSERT_FALSE(editor.loadPreset({path.stem().string(), path})) << path;
        settle(p, editor);
        EXPECT_EQ(editor.topBar().presetName(), path.stem().string())
            << "picked in the browser: " << path;
    }
}

TEST_F(ModifiedMark, AFreshInstanceShowsInitAndTheUsersDefaultShowsDefault) {
    {
        zvtest::PluginHarness p(256, 48000.0, withGui());
        zorvalinth::ZorvalinthEditor& editor = openEditor(p);
        settle(p, editor);
        EXPECT_EQ(editor.topBar().presetName(), "Init");
        p.object().rig().setValue(zorvalinth::param::kMaster, 12);
        settle(p, editor);
        EXPECT_EQ(editor.topBar().presetName(), "Init*");
    }
    const fs::path userDefault = home.productFolder() / "Presets" / "User" / "Default.ovpreset";
    fs::create_directories(userDefault.parent_path());
    fs::copy_file(fs::path(ZV_PRESET_LIBRARY) / "User" / "Default.ovpreset", userDefault);
    zvtest::PluginHarness p(256, 48000.0, withGui());
    zorvalinth::ZorvalinthEditor& editor = openEditor(p);
    settle(p, editor);
    EXPECT_EQ(editor.topBar().presetName(), "Default");
}

} // namespace
