// The plug-in's changes of the settings that wait for another program's lock once its editor is
// closed, as in a DAW: the plug-in's own host timer puts them in when the lock comes free; an
// instance that goes hands them on to another; the last one to go says in the host's log what
// was not saved, once.

#include "controls/SegmentSwitch.h"
#include "editor/SettingsPanel.h"
#include "editor/ZorvalinthEditor.h"
#include "plugin/ZorvalinthPlugin.h"
#include "presets/Globals.h"
#include "support/FakeHost.h"
#include "support/HeldLock.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

namespace fs = std::filesystem;
using zorvalinth::ZorvalinthPlugin;

// An instance of the plug-in, made as a host makes it, whose host drives an editor (headless).
struct HostedInstance {
    HostedInstance() : host(offer()) {
        unsetenv("DISPLAY");
        auto* object = new ZorvalinthPlugin(host.host());
        plugin = object->clapPlugin();
        plugin->init(plugin);
        gui = static_cast<const clap_plugin_gui_t*>(plugin->get_extension(plugin, CLAP_EXT_GUI));
        EXPECT_TRUE(gui->create(plugin, CLAP_WINDOW_API_X11, false));
        editor = object->editor();
        editor->setPage(zorvalinth::PanelId::Settings);
    }
    ~HostedInstance() { destroy(); }
    static zvtest::FakeHost::Offer offer() {
        zvtest::FakeHost::Offer offer;
        offer.gui = offer.timerSupport = offer.posixFdSupport = true;
        return offer;
    }
    void closeEditor() {
        gui->destroy(plugin);
        editor = nullptr;
    }
    void destroy() {
        if (plugin) plugin->destroy(plugin);
        plugin = nullptr;
    }
    // The host's answer to request_callback.
    void mainThread() { plugin->on_main_thread(plugin); }

    zvtest::FakeHost host;
    const clap_plugin_t* plugin = nullptr;
    const clap_plugin_gui_t* gui = nullptr;
    zorvalinth::ZorvalinthEditor* editor = nullptr;
};

class PluginWaitingChanges : public ::testing::Test {
protected:
    PluginWaitingChanges() {
        ovclap::Globals first;
        EXPECT_FALSE(first.load(zorvalinth::kPresetProduct));
        EXPECT_FALSE(first.setString("tooltips", "1"));
        before = zvtest::readFile(file());
    }
    ~PluginWaitingChanges() override { ovos::dropWaitingChanges(); }
    fs::path file() const { return home.productFolder() / "Zorvalinth_globals.txt"; }
    std::string stored(const std::string& key) const {
        ovclap::Globals settings;
        EXPECT_FALSE(settings.load(zorvalinth::kPresetProduct));
        return settings.getString(key, "none");
    }

    zvtest::ScopedDataHome home;
    std::string before;
};

// Tooltips Off chosen while another program holds the settings file, and the editor closed: the
// plug-in asks for the main thread, starts its timer there, and the timer puts the change in
// once the lock goes; the timer then goes, the host's tables never changed inside its callbacks.
TEST_F(PluginWaitingChanges, AChangeLeftWaitingByAClosedEditorGoesInThroughThePluginsTimer) {
    HostedInstance p;
    zvtest::HeldLock other(file());
    p.editor->settings().tooltipsSwitch().onSelect(0);
    p.closeEditor();
    EXPECT_TRUE(p.host.timers.empty());
    ASSERT_GT(p.host.count("request_callback"), 0);
    p.mainThread();
    ASSERT_EQ(p.host.timers.size(), 1u);
    EXPECT_EQ(p.host.count("timer.register 100"), 1);
    for (int i = 0; i < 3; ++i)
        p.host.fireTimers(p.plugin);
    EXPECT_EQ(zvtest::readFile(file()), before) << "nothing written while the lock is held";

    other.release();
    p.host.clear();
    p.host.fireTimers(p.plugin);
    EXPECT_EQ(stored("tooltips"), "0");
    EXPECT_EQ(p.host.count("request_callback"), 1) << "for the timer to go";
    p.mainThread();
    EXPECT_TRUE(p.host.timers.empty());
    EXPECT_EQ(p.host.tableChangesInCallbacks, 0);
    p.destroy();
    EXPECT_TRUE(p.host.errors.empty());
}

// Two instances choose while the lock is held (A Tooltips Off, B Long Press) and close their
// editors. A goes first: it says nothing and hands the timer on to B, which takes it at its
// main-thread callback. B goes while the lock is still held: its host's log says once, as an
// error, what was not saved and whose lock held it; the file stays as it was.
TEST_F(PluginWaitingChanges, ChangesStillWaitingWhenTheLastInstanceGoesAreLoggedAsNotSavedOnce) {
    auto a = std::make_unique<HostedInstance>();
    HostedInstance b;
    zvtest::HeldLock other(file());
    a->editor->settings().tooltipsSwitch().onSelect(0);
    b.editor->settings().modOpenSwitch().onSelect(1);
    a->closeEditor();
    b.closeEditor();
    a->mainThread();
    b.mainThread();
    ASSERT_EQ(a->host.timers.size() + b.host.timers.size(), 1u) << "one timer for the module";

    b.host.clear();
    a->destroy();
    EXPECT_TRUE(a->host.errors.empty()) << "another instance lives to put them in";
    EXPECT_GT(b.host.count("request_callback"), 0) << "B is told to take the timer";
    b.mainThread();
    EXPECT_EQ(b.host.timers.size(), 1u);

    b.destroy();
    EXPECT_EQ(b.host.errors, std::vector<std::string>{"not saved: " + file().string() +
                                                      ": tooltips, modOpen (held by " +
                                                      zvtest::thisProcessHolding() + ")"});
    EXPECT_TRUE(b.host.timers.empty());
    EXPECT_EQ(zvtest::readFile(file()), before);
    EXPECT_FALSE(ovos::changesWait()) << "said once, then forgotten";
}

} // namespace
