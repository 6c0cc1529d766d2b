// The plug-in object's construction: stored settings applied to the instance parameters, and
// the rig's hooks wired to the host.

#include "plugin/ZorvalinthPlugin.h"
#include "support/FakeHost.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using zorvalinth::ZorvalinthPlugin;

// A plug-in object made the way the factory makes it, destroyed through its record.
struct SettingsInstance {
    // The constructor returns only after init has run through the plug-in's own record, so every
    // check on an instance sees it after the stored settings were read at start-up.
    explicit SettingsInstance(zvtest::FakeHost::Offer offer = {}) : host(offer) {
        object = new ZorvalinthPlugin(host.host());
        object->clapPlugin()->init(object->clapPlugin());
    }
    // The object is released only through the record's destroy, never deleted here, and the
    // pointer is not touched again afterwards.
    ~SettingsInstance() { object->clapPlugin()->destroy(object->clapPlugin()); }
    // find's result is used without a null check, so every id passed in must name a parameter that
    // exists in the rig.
    double value(uint32_t id) { return object->rig().find(id)->plain(); }
    zvtest::FakeHost host;
    ZorvalinthPlugin* object;
};

// The file holds bad values on purpose: a channel of 17, an oversampling of 9, a negative limiter,
// and the texts "20abc" and "x". The checks expect a bad channel to become 0 (omni), a value too
// large to be clamped, a negative one to get the default, "20abc" to read as 20, and "x" to get
// the default 18.
TEST(PluginSettings, StoredInstanceSettingsBecomeParameterValues) {
    zvtest::ScopedDataHome home;
    zvtest::writeFile(
        home.productFolder() / "Zorvalinth_globals.txt",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<ZorvalinthGlobals"
        " midiChannel=\"17\" oversampling=\"9\" outputLimiter=\"-1\" mpe=\"1\""
        " atAttack=\"250\" cc3=\"20abc\" cc4=\"x\" pitchbendOverrideAmount=\"12\"/>\n");
    SettingsInstance p;
    EXPECT_EQ(p.object->midiFilter().channel.load(), 0) << "17 is no channel: omni";
    EXPECT_EQ(p.value(1001), 3.0) << "clamped to the largest choice";
    EXPECT_EQ(p.value(1013), 1.0) << "negative counts as missing";
    EXPECT_EQ(p.value(1005), 1.0);
    EXPECT_EQ(p.value(1011), 250.0);
    EXPECT_EQ(p.value(8002), 20.0);
    EXPECT_EQ(p.value(8003), 18.0) << "not a number: default";
    EXPECT_EQ(p.value(1009), 12.0);
    // Each parameter's changeCount must stay at 0, and the host must see no "params" call, so
    // start-up settings are written without raising any change notice.
    for (size_t i = 0; i < p.object->rig().size(); ++i)
        EXPECT_EQ(p.object->rig().at(i)->changeCount.load(), 0) << "written straight, silently";
    EXPECT_EQ(p.host.count("params"), 0);
}

// 16 is the largest channel that is kept; 17 in the test above falls back to 0.
TEST(PluginSettings, MidiChannelWithinRangeIsKept) {
    zvtest::ScopedDataHome home;
    zvtest::writeFile(home.productFolder() / "Zorvalinth_globals.txt",
                      "<ZorvalinthGlobals midiChannel=\"16\"/>");
    SettingsInstance p;
    EXPECT_EQ(p.object->midiFilter().channel.load(), 16);
}

// With no file, every parameter keeps its default, and reading does not create the product folder.
TEST(PluginSettings, NoSettingsFileKeepsTheDefaults) {
    zvtest::ScopedDataHome home;
    SettingsInstance p;
    EXPECT_EQ(p.value(1001), 0.0);
    EXPECT_EQ(p.value(1013), 1.0);
    EXPECT_EQ(p.value(8000), 74.0);
    EXPECT_FALSE(std::filesystem::exists(home.productFolder())) << "reading creates nothing";
}

// A FIFO in the file's place must be found by checking the file type, not by opening it. It leaves
// the defaults and writes one log line containing "is not a regular file".
TEST(PluginSettings, ASettingsFileInAFifosPlaceGivesTheDefaultsAndOneLogLine) {
    zvtest::ScopedDataHome home;
    std::filesystem::create_directories(home.productFolder());
    ASSERT_EQ(mkfifo((home.productFolder() / "Zorvalinth_globals.txt").c_str(), 0600), 0);
    SettingsInstance p; // would wait forever for a writer when the FIFO were opened
    EXPECT_EQ(p.value(1001), 0.0);
    ASSERT_EQ(p.host.logs().size(), 1u);
    EXPECT_NE(p.host.logs()[0].find("is not a regular file"), std::string::npos);
}

// The tuning's name is the file name without ".tun", its path is kept as given, and the entry for
// note 69 must show up as 0.1 in the semitone map.
TEST(PluginSettings, TheStoredTuningFileBecomesTheExternalTuning) {
    zvtest::ScopedDataHome home;
    const auto tun = home.path() / "Stretched Octave.tun";
    zvtest::writeFile(tun, "[Tuning]\nnote 69 = 6910\n");
    const auto settings = home.productFolder() / "Zorvalinth_globals.txt";
    zvtest::writeFile(settings, "<ZorvalinthGlobals tunFile=\"" + tun.string() + "\"/>");
    {
        SettingsInstance p;
        ASSERT_TRUE(p.object->rig().tuningActive());
        EXPECT_EQ(p.object->rig().externalTuning().name, "Stretched Octave");
        EXPECT_EQ(p.object->rig().externalTuning().path, tun.string());
        EXPECT_NEAR(p.object->rig().externalTuning().map.semitones[69], 0.1, 1e-9);
    }
    // Once the .tun file is gone, a new instance keeps equal temperament, logs nothing, and leaves
    // the tunFile key in the settings file.
    std::filesystem::remove(tun);
    SettingsInstance gone;
    EXPECT_FALSE(gone.object->rig().tuningActive()) << "a missing file leaves equal temperament";
    EXPECT_TRUE(gone.host.logs().empty()) << "and says nothing";
    EXPECT_NE(zvtest::readFile(settings).find("tunFile"), std::string::npos) << "key kept";
}

// The rescan numbers are CLAP rescan flags: 4 is info only, and 5 is info together with values
// (1). A state edit gives one mark_dirty call.
TEST(PluginHooks, RigChangesReachTheHost) {
    SettingsInstance p;
    p.object->rig().setDisplayName(6000, "Bright");
    EXPECT_EQ(p.host.count("params.rescan 4"), 1) << "info";
    p.object->rig().finishLoad();
    EXPECT_EQ(p.host.count("params.rescan 5"), 1) << "values and info";
    p.object->rig().onStateEdited();
    EXPECT_EQ(p.host.count("state.mark_dirty"), 1);
}

// When the host offers the state extension but leaves mark_dirty out, the edit writes exactly this
// one log line instead of calling it.
TEST(PluginHooks, MissingMarkDirtyEntryIsReported) {
    zvtest::FakeHost::Offer offer;
    offer.stateMarkDirtyEntry = false;
    SettingsInstance p(offer);
    p.object->rig().onStateEdited();
    ASSERT_EQ(p.host.logs().size(), 1u);
    EXPECT_EQ(p.host.logs()[0], "clap_host_state is partially implemented");
}

// Without the params extension there is nothing to rescan, so the host sees no calls of any kind.
TEST(PluginHooks, HostsWithoutParamsAreNotAskedToRescan) {
    zvtest::FakeHost::Offer offer;
    offer.params = false;
    SettingsInstance p(offer);
    p.object->rig().setDisplayName(6000, "Bright");
    p.object->rig().finishLoad();
    EXPECT_TRUE(p.host.calls.empty());
}

} // namespace
