// Presets picked in the open editor, heard: a preview in the browser sounds as the same preset
// loaded by the host, and cancelling the browser after previews gives back the sound it had,
// to the sample.

#include "core/ParameterIds.h"
#include "core/ParameterRig.h"
#include "editor/ZorvalinthEditor.h"
#include "platform/clap/EventBuilders.h"
#include "presets/PresetFile.h"
#include "support/PluginHarness.h"
#include "support/PresetFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace param = zorvalinth::param;

// A preset one octave and a bright algorithm away from the defaults.
ovclap::PresetEntry writePreset(const fs::path& folder, const std::string& name, double ratio) {
    // create_directories also makes missing parents, so a nested folder such as library / "Keys"
    // can be given; a folder that already exists is left as it is.
    fs::create_directories(folder);
    // A fresh rig holds every default, so the written preset differs from the defaults only in the
    // three values set below.
    zorvalinth::ParameterRig rig;
    rig.setValue(param::kFreqRatio1, ratio);
    rig.setValue(param::kAlgorithm, 3);
    rig.setValue(param::kXmod, 40);
    ovclap::PresetMeta meta;
    meta.name = name;
    // The file is the preset's name plus the plug-in's preset extension, inside the given folder.
    const fs::path path = folder / (name + zorvalinth::kPresetExtension);
    EXPECT_TRUE(zvtest::writePreset(path, meta, rig, nullptr));
    return {name, path};
}

// A note played for a while after the load's fade has settled.
std::vector<float> playAfterLoad(zvtest::PluginHarness& p) {
    // Eight blocks of 256 frames, about 43 ms at 48 kHz, pass before the note so that every
    // harness starts it from the same settled point.
    for (int i = 0; i < 8; ++i)
        p.run(256);
    zvtest::PluginHarness::Events on;
    on.add(clap::helpers::noteEvent(CLAP_EVENT_NOTE_ON, 0, -1, 0, 0, 57, 0.8));
    // Left channel only: the note-on block and 16 more, 17 × 256 = 4352 samples.
    std::vector<float> out;
    p.run(256, on);
    out.insert(out.end(), p.buffers[0].begin(), p.buffers[0].end());
    for (int i = 0; i < 16; ++i) {
        p.run(256);
        out.insert(out.end(), p.buffers[0].begin(), p.buffers[0].end());
    }
    return out;
}

struct EditorPresetSound : ::testing::Test {
    zvtest::ScopedDataHome home;
    // The library lies inside the scoped data home, so presets written here go with it.
    fs::path library = home.productFolder() / "Presets";
    const clap_plugin_gui_t* gui = nullptr;

    zorvalinth::ZorvalinthEditor& openEditor(zvtest::PluginHarness& p) {
        unsetenv("DISPLAY");
        // Kept in the fixture so that each test can destroy the GUI that this call created.
        gui =
            static_cast<const clap_plugin_gui_t*>(p.plugin->get_extension(p.plugin, CLAP_EXT_GUI));
        // EXPECT rather than ASSERT, since gtest's ASSERT macros need a function that returns
        // void.
        EXPECT_TRUE(gui->create(p.plugin, CLAP_WINDOW_API_X11, false));
        return *p.object().editor();
    }
    static zvtest::HostOffer withGui() {
        zvtest::HostOffer offer;
        offer.gui = offer.timerSupport = offer.posixFdSupport = true;
        return offer;
    }
};

TEST_F(EditorPresetSound, APreviewInTheBrowserSoundsAsTheHostsLoadOfTheSamePreset) {
    const auto bell = writePreset(library / "Keys", "Bell", 2.0);
    zvtest::PluginHarness p(256, 48000.0, withGui());
    zorvalinth::ZorvalinthEditor& editor = openEditor(p);
    // One block before the browser opens, matching the one block each other harness runs before
    // its load.
    p.run(256);
    editor.openPresetBrowser();
    // Selecting an entry previews it: the preset is loaded at once, with no confirming step.
    editor.browser().onPresetSelected(bell);
    const std::vector<float> picked = playAfterLoad(p);

    zvtest::PluginHarness host(256, 48000.0);
    host.run(256);
    ASSERT_TRUE(host.loadPreset(CLAP_PRESET_DISCOVERY_LOCATION_FILE, bell.path.c_str()));
    EXPECT_EQ(picked, playAfterLoad(host));

    zvtest::PluginHarness untouched(256, 48000.0);
    untouched.run(256);
    // The untouched harness also goes through a state load, so that only the preset tells it
    // apart.
    ASSERT_TRUE(untouched.loadState(untouched.saveState()));
    EXPECT_NE(picked, playAfterLoad(untouched)) << "the preset is heard";
    gui->destroy(p.plugin);
}

TEST_F(EditorPresetSound, CancellingAfterPreviewsGivesBackTheSoundExactly) {
    const auto a = writePreset(library, "A", 2.0);
    const auto b = writePreset(library, "B", 3.0);
    zvtest::PluginHarness p(256, 48000.0, withGui());
    zorvalinth::ZorvalinthEditor& editor = openEditor(p);
    zorvalinth::ParameterRig& rig = p.object().rig();
    // The state before browsing is not the default one, so a cancel that merely reset to defaults
    // would fail below.
    rig.setValue(param::kFreqRatio2, 5);
    rig.setValue(param::kLevel2, 70);
    rig.addRouting(3, param::kLevel1);
    p.run(256);
    const std::vector<uint8_t> before = p.saveState();

    editor.openPresetBrowser();
    editor.browser().onPresetSelected(a);
    editor.browser().onPresetSelected(b);
    // The later preview wins: B's ratio of 3 replaces A's 2.
    EXPECT_EQ(rig.find(param::kFreqRatio1)->plain(), 3.0);
    editor.browser().onCancel();
    // Cancel must give back state whose saved bytes equal the earlier ones, routing included.
    EXPECT_EQ(p.saveState(), before);
    const std::vector<float> restored = playAfterLoad(p);

    // The same sound set up by the host in the same blocks, through one state load.
    zvtest::PluginHarness reference(256, 48000.0);
    reference.run(256);
    ASSERT_TRUE(reference.loadState(before));
    // Equal to the sample: none of the previews is left in what renders after the cancel.
    EXPECT_EQ(restored, playAfterLoad(reference));
    gui->destroy(p.plugin);
}

} // namespace
