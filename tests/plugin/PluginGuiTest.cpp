// The editor hosting of the plug-in through the CLAP GUI extension, headless: sizes on the
// 1080:750 shape, scale limits, the stored size, and the host hooks an editor holds.

#include "editor/SettingsPanel.h"
#include "editor/ZorvalinthEditor.h"
#include "platform/gui/ui/event_timer.h"
#include "platform/gui/window/application_window.h"
#include "plugin/ZorvalinthPlugin.h"
#include "presets/PresetFile.h"
#include "support/FakeHost.h"
#include "support/PresetFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/stat.h>
#include <sys/timerfd.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <vector>

namespace {

using zorvalinth::ZorvalinthPlugin;

zvtest::FakeHost::Offer editorHost() {
    zvtest::FakeHost::Offer offer;
    offer.gui = offer.timerSupport = offer.posixFdSupport = true;
    return offer;
}

// A plug-in instance with a host that can drive an editor; no display, so editors are headless
// at density 1 and open at the design size.
struct Instance {
    explicit Instance(zvtest::FakeHost::Offer offer = editorHost()) : host(offer) {
        unsetenv("DISPLAY");
        object = new ZorvalinthPlugin(host.host());
        plugin()->init(plugin());
        gui =
            static_cast<const clap_plugin_gui_t*>(plugin()->get_extension(plugin(), CLAP_EXT_GUI));
    }
    ~Instance() { plugin()->destroy(plugin()); }
    [[nodiscard]] const clap_plugin_t* plugin() const { return object->clapPlugin(); }
    bool create() { return gui->create(plugin(), CLAP_WINDOW_API_X11, false); }
    [[nodiscard]] std::pair<uint32_t, uint32_t> size() const {
        uint32_t w = 0;
        uint32_t h = 0;
        EXPECT_TRUE(gui->get_size(plugin(), &w, &h));
        return {w, h};
    }
    [[nodiscard]] std::pair<uint32_t, uint32_t> adjusted(uint32_t w, uint32_t h) const {
        EXPECT_TRUE(gui->adjust_size(plugin(), &w, &h));
        return {w, h};
    }

    zvtest::FakeHost host;
    ZorvalinthPlugin* object;
    const clap_plugin_gui_t* gui;
};

using Size = std::pair<uint32_t, uint32_t>;

TEST(PluginGui, OffersTheEditorExtensionsForEmbeddedX11Windows) {
    zvtest::ScopedDataHome home;
    Instance p;
    ASSERT_NE(p.gui, nullptr);
    EXPECT_NE(p.plugin()->get_extension(p.plugin(), CLAP_EXT_TIMER_SUPPORT), nullptr);
    EXPECT_NE(p.plugin()->get_extension(p.plugin(), CLAP_EXT_POSIX_FD_SUPPORT), nullptr);
    EXPECT_TRUE(p.gui->is_api_supported(p.plugin(), CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE(p.gui->is_api_supported(p.plugin(), CLAP_WINDOW_API_X11, true));
    EXPECT_FALSE(p.gui->is_api_supported(p.plugin(), "win32", false));
    EXPECT_FALSE(p.gui->create(p.plugin(), CLAP_WINDOW_API_X11, true)) << "floating refused";
    EXPECT_TRUE(p.host.timers.empty());
}

TEST(PluginGui, AdjustSizeKeepsTheShapeWithinTheScaleLimits) {
    zvtest::ScopedDataHome home;
    Instance p;
    ASSERT_TRUE(p.create());
    EXPECT_EQ(p.size(), Size(1080, 750));
    const struct {
        Size asked, given;
    } cases[] = {
        {{400, 300}, {500, 347}},     // below the smallest width
        {{3000, 1000}, {2000, 1389}}, // above the largest
        {{1080, 900}, {1296, 900}},   // the height asks for more width
        {{1080, 750}, {1080, 750}},   // already on the shape
        {{0, 0}, {500, 347}},         {{UINT32_MAX, UINT32_MAX}, {2000, 1389}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(p.adjusted(c.asked.first, c.asked.second), c.given)
            << c.asked.first << " x " << c.asked.second;

    clap_gui_resize_hints_t hints{};
    ASSERT_TRUE(p.gui->get_resize_hints(p.plugin(), &hints));
    EXPECT_TRUE(hints.can_resize_horizontally && hints.can_resize_vertically);
    EXPECT_TRUE(hints.preserve_aspect_ratio);
    EXPECT_EQ(hints.aspect_ratio_width, 1080u);
    EXPECT_EQ(hints.aspect_ratio_height, 750u);
    EXPECT_TRUE(p.gui->can_resize(p.plugin()));
}

TEST(PluginGui, HostScaleMovesTheLimitsAndZeroIsRefused) {
    zvtest::ScopedDataHome home;
    Instance p;
    ASSERT_TRUE(p.create());
    EXPECT_FALSE(p.gui->set_scale(p.plugin(), 0.0));
    EXPECT_FALSE(p.gui->set_scale(p.plugin(), -2.0));
    EXPECT_EQ(p.size(), Size(1080, 750)) << "a refused scale changes nothing";

    ASSERT_TRUE(p.gui->set_scale(p.plugin(), 1.5));
    EXPECT_EQ(p.size(), Size(1620, 1125)) << "the editor grows with the scale before attaching";
    EXPECT_EQ(p.adjusted(100, 100), Size(750, 521));
    EXPECT_EQ(p.adjusted(9000, 100), Size(3000, 2083));
}

// The stored size is restored at the current scale. A size a host sets before the editor's
// window shows is its layout, not the user's: the editor takes it and stores nothing.
TEST(PluginGui, AStoredSizeIsRestoredAtTheCurrentScaleAndAHostsLayoutIsNotStored) {
    zvtest::ScopedDataHome home;
    const auto file = home.productFolder() / "Zorvalinth_globals.txt";
    zvtest::writeFile(file,
                      "<ZorvalinthGlobals uiWidth=\"1620\" uiHeight=\"1125\" uiScale=\"150\"/>");
    const std::string stored = zvtest::readFile(file);
    {
        Instance p;
        ASSERT_TRUE(p.create());
        EXPECT_EQ(p.size(), Size(1080, 750)) << "stored at 150 %, opened at 100 %";
        ASSERT_TRUE(p.gui->set_size(p.plugin(), 1296, 900));
        EXPECT_EQ(p.size(), Size(1296, 900));
        p.gui->destroy(p.plugin());
        ASSERT_TRUE(p.create());
        EXPECT_EQ(p.size(), Size(1080, 750)) << "the stored size again";
    }
    EXPECT_EQ(zvtest::readFile(file), stored);
}

// The answer to set_size says whether the editor now has the size asked for. A host that sets a
// size without adjusting it is obeyed when the editor can take it as it is; any other size (none,
// below the smallest or off the shape) is refused and changes nothing, shown or stored.
TEST(PluginGui, SetSizeTakesOnlySizesTheEditorCanShowAsTheyAre) {
    zvtest::ScopedDataHome home;
    Instance p;
    ASSERT_TRUE(p.create());
    const struct {
        uint32_t width, height;
        bool taken;
    } cases[] = {
        {1296, 900, true},   {500, 347, true},   {2000, 1389, true},
        {1100, 763, true}, // the integer part of the height, as the grip asks for it
        {1100, 764, true}, // rounded, as adjust_size gives it
        {0, 900, false},     {0, 0, false},      {900, 0, false},
        {1, 1, false},       {499, 347, false},  {2000, 50, false},
        {2000, 1000, false}, {300, 200, false},  {1080, 900, false},
        {1100, 762, false},  {1100, 765, false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(p.gui->set_size(p.plugin(), 1080, 750));
        EXPECT_EQ(p.gui->set_size(p.plugin(), c.width, c.height), c.taken)
            << c.width << " x " << c.height;
        const Size shown = c.taken ? Size(c.width, c.height) : Size(1080, 750);
        EXPECT_EQ(p.size(), shown) << c.width << " x " << c.height;
    }
}

// A host that sets a size past the largest editor without adjusting it is refused, and the
// editor keeps its size: a picture of 9000 x 6000 or 2^31 pixels a side is never made.
TEST(PluginGui, SizesPastTheLargestEditorAreRefused) {
    zvtest::ScopedDataHome home;
    Instance p;
    ASSERT_TRUE(p.create());
    ASSERT_TRUE(p.gui->set_size(p.plugin(), 1296, 900));
    for (const Size& s :
         {Size{9000, 6000}, Size{2001, 1389}, Size{2000, 1390}, Size{UINT32_MAX, UINT32_MAX}}) {
        EXPECT_FALSE(p.gui->set_size(p.plugin(), s.first, s.second)) << s.first;
        EXPECT_EQ(p.size(), Size(1296, 900)) << s.first;
    }
    EXPECT_TRUE(p.gui->set_size(p.plugin(), 2000, 1389)) << "the largest itself";
}

TEST(PluginGui, HostWithoutMainLoopHooksGetsNoEditorAndOneLogLine) {
    zvtest::ScopedDataHome home;
    for (const bool timers : {false, true}) {
        auto offer = editorHost();
        offer.timerSupport = timers;
        offer.posixFdSupport = !timers;
        Instance p(offer);
        EXPECT_FALSE(p.create());
        ASSERT_EQ(p.host.logs().size(), 1u);
        EXPECT_NE(p.host.logs()[0].find("timer-support or posix-fd-support"), std::string::npos);
        uint32_t w = 0;
        uint32_t h = 0;
        EXPECT_FALSE(p.gui->get_size(p.plugin(), &w, &h));
        EXPECT_TRUE(p.host.timers.empty());
        EXPECT_TRUE(p.host.fds.empty());
    }
}

// What wakes the kit's timers is one timer descriptor, made once and registered while an editor
// exists; a host that refuses it gets one host timer at the frame pace instead.
TEST(PluginGui, EditorHoldsOneTimerWakeUpWhileItExistsAcrossRepeatedOpenings) {
    zvtest::ScopedDataHome home;
    for (const bool refuseFds : {false, true}) {
        SCOPED_TRACE(refuseFds ? "host refuses descriptors" : "host takes descriptors");
        Instance p;
        p.host.refuseFds = refuseFds;
        std::vector<int> registered;
        for (int i = 0; i < 20; ++i) {
            ASSERT_TRUE(p.create());
            EXPECT_EQ(p.host.fds.size() + p.host.timers.size(), 1u);
            registered.insert(registered.end(), p.host.fds.begin(), p.host.fds.end());
            EXPECT_FALSE(p.create()) << "a second create never makes a second editor";
            EXPECT_EQ(p.host.fds.size() + p.host.timers.size(), 1u);
            p.gui->destroy(p.plugin());
            EXPECT_TRUE(p.host.timers.empty());
            EXPECT_TRUE(p.host.fds.empty());
        }
        EXPECT_EQ(p.host.count("timer.register 16"), refuseFds ? 20 : 0);
        EXPECT_EQ(p.host.count("timer.unregister"), refuseFds ? 20 : 0);
        EXPECT_EQ(p.host.count("fd.unregister"), refuseFds ? 0 : 20);
        EXPECT_EQ(std::set<int>(registered.begin(), registered.end()).size(), refuseFds ? 0u : 1u)
            << "the same descriptor every time";
    }
}

// Hosts that walk their timer table while calling on_timer and write to the entry afterwards
// die when the table changes underneath: animations starting and stopping, and the editor's
// own work, must leave the registrations alone, with the timer descriptor and without.
TEST(PluginGui, TimerAndDescriptorTablesNeverChangeInsideTheHostsCallbacks) {
    zvtest::ScopedDataHome home;
    for (const bool refuseFds : {false, true}) {
        SCOPED_TRACE(refuseFds ? "host refuses descriptors" : "host takes descriptors");
        Instance p;
        p.host.refuseFds = refuseFds;
        ASSERT_TRUE(p.create());
        const std::vector<clap_id> timers = p.host.timers;
        const std::vector<int> fds = p.host.fds;
        kit::EventTimer animation([] {});
        const auto pump = [&p](int turns) {
            for (int i = 0; i < turns; ++i) {
                p.host.fireTimers(p.plugin());
                p.host.fireReadyFds(p.plugin(), 17);
            }
        };
        pump(3);
        animation.start(kit::ApplicationWindow::kFrameIntervalMs);
        pump(4);
        p.object->editor()->setPage(zorvalinth::PanelId::Effects);
        pump(4);
        animation.stop();
        pump(4);
        EXPECT_EQ(p.host.tableChangesInCallbacks, 0);
        EXPECT_EQ(p.host.timers, timers);
        EXPECT_EQ(p.host.fds, fds);
        p.gui->destroy(p.plugin());
        EXPECT_TRUE(p.host.timers.empty());
        EXPECT_TRUE(p.host.fds.empty());
    }
}

// Opening the editor writes nothing, at the host's scale 1 and 2: not where the host sets the
// size the editor has as it opens it (as some hosts do), nor a size of its own before the
// window shows (as zv-host's --editor-size does). Closing writes nothing either. (A size the
// user gives the shown window is stored: the editor window's tests.)
TEST(PluginGui, OpeningTheEditorWritesNoSettings) {
    for (const double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        zvtest::ScopedDataHome home;
        Instance p;
        ASSERT_TRUE(p.create());
        ASSERT_TRUE(p.gui->set_scale(p.plugin(), scale));
        const Size opened = p.size();
        ASSERT_TRUE(p.gui->set_size(p.plugin(), opened.first, opened.second));
        const Size wider = p.adjusted(opened.first + uint32_t(200 * scale), opened.second);
        ASSERT_TRUE(p.gui->set_size(p.plugin(), wider.first, wider.second));
        p.gui->destroy(p.plugin());
        EXPECT_FALSE(std::filesystem::exists(home.productFolder() / "Zorvalinth_globals.txt"));
    }
}

// A settings file that could not be read (a FIFO, or a file too large, which holds what the
// user set) is not written over as the editor opens and the host sets its size, at the host's
// scale 1 and 2: the Settings page says what the plug-in's log said, in the same words, beside
// Save in the failure's outline, and the file stays as it was.
TEST(PluginGui, OpeningTheEditorWritesNoSettingsFileThatCouldNotBeRead) {
    zvtest::ScopedDataHome home;
    const auto file = home.productFolder() / "Zorvalinth_globals.txt";
    const std::string large = "<ZorvalinthGlobals eyeCandy=\"1\" uiWidth=\"900\"/>" +
                              std::string(ovclap::Globals::kMaxFileBytes, ' ');
    const struct {
        const char* what;
        std::function<void()> make;
        const char* problem;
    } cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }, "is not a regular file"},
        {"a file too large", [&] { zvtest::writeFile(file, large); }, "is too large"},
    };
    for (const auto& c : cases) {
        for (const double scale : {1.0, 2.0}) {
            SCOPED_TRACE(testing::Message() << c.what << " at " << scale);
            std::filesystem::remove_all(home.productFolder());
            std::filesystem::create_directories(home.productFolder());
            c.make();
            Instance p;
            EXPECT_EQ(p.host.logs(),
                      std::vector<std::string>{"The settings file " + file.string() + " " +
                                               c.problem + "; the default settings are used."});
            ASSERT_TRUE(p.create());
            ASSERT_TRUE(p.gui->set_scale(p.plugin(), scale));
            const auto [w, h] = p.adjusted(uint32_t(1200 * scale), uint32_t(900 * scale));
            ASSERT_TRUE(p.gui->set_size(p.plugin(), w, h)); // as a host sizes its window
            zorvalinth::ZorvalinthEditor& editor = *p.object->editor();
            editor.setPage(zorvalinth::PanelId::Settings);
            zorvalinth::SettingsPanel& settings = editor.settings();
            editor.tick();
            EXPECT_EQ(settings.saveNote(), std::string("The settings file ") + c.problem +
                                               "; the default settings are used.");
            const kit::Bitmap shot = editor.renderToBitmap();
            const kit::Bounds box = zorvalinth::SettingsPanel::saveNoteBox();
            const float s = editor.uiScale();
            const kit::Point page = settings.positionInWindow();
            EXPECT_EQ(shot.pixel(int((page.x + box.x * s + 0.5f) * float(scale)),
                                 int((page.y + (box.y + box.height / 2) * s) * float(scale))) &
                          0xffffffu,
                      0xc24444u)
                << "the failure's outline";
            p.gui->destroy(p.plugin());
            if (std::string(c.what) == "a FIFO")
                EXPECT_TRUE(std::filesystem::is_fifo(file));
            else
                EXPECT_EQ(zvtest::readFile(file), large);
        }
    }
}

// A host that sleeps until a registered descriptor is readable: the timer descriptor must wake
// it before each frame of a running animation, so animations keep their pace in hosts, and only
// at the editor's slower tick once nothing animates.
TEST(PluginGui, TheTimerDescriptorWakesTheHostAtARunningAnimationsPace) {
    zvtest::ScopedDataHome home;
    Instance p;
    ASSERT_TRUE(p.create());
    ASSERT_EQ(p.host.fds.size(), 1u);
    const int fd = p.host.fds[0];
    const auto armedMs = [fd] {
        itimerspec left{};
        timerfd_gettime(fd, &left);
        return double(left.it_value.tv_sec) * 1e3 + double(left.it_value.tv_nsec) / 1e6;
    };
    // A timer already due when the descriptor is re-armed (a slow frame on a loaded machine)
    // expires at once and reads as zero time left: it is armed all the same, and readable.
    const auto armedOrDue = [fd, &armedMs] {
        pollfd ready{fd, POLLIN, 0};
        return armedMs() > 0.0 || poll(&ready, 1, 0) == 1;
    };
    int frames = 0;
    kit::EventTimer animation([&frames] { ++frames; });
    animation.start(kit::ApplicationWindow::kFrameIntervalMs);
    for (int wakes = 0; frames < 10; ++wakes) {
        ASSERT_LT(wakes, 100);
        ASSERT_EQ(p.host.fireReadyFds(p.plugin(), 2000), 1) << "the host was never woken";
        EXPECT_TRUE(armedOrDue()) << "disarmed while timers run";
        EXPECT_LE(armedMs(), kit::ApplicationWindow::kFrameIntervalMs)
            << "the next wake-up lies past the animation's next frame";
    }
    animation.stop();
    bool tickPace = false;
    for (int i = 0; i < 6 && !tickPace; ++i) {
        ASSERT_EQ(p.host.fireReadyFds(p.plugin(), 2000), 1) << "the host was never woken";
        tickPace = armedMs() > kit::ApplicationWindow::kFrameIntervalMs;
    }
    EXPECT_TRUE(tickPace) << "still woken at the frame pace with nothing animating";
}

// A plug-in of `host` with its editor open, headless; the caller destroys it through its record.
ZorvalinthPlugin& withEditorOpen(zvtest::FakeHost& host) {
    unsetenv("DISPLAY");
    auto* object = new ZorvalinthPlugin(host.host());
    const clap_plugin_t* plugin = object->clapPlugin();
    plugin->init(plugin);
    const auto* gui =
        static_cast<const clap_plugin_gui_t*>(plugin->get_extension(plugin, CLAP_EXT_GUI));
    EXPECT_TRUE(gui->create(plugin, CLAP_WINDOW_API_X11, false));
    return *object;
}

TEST(PluginGui, DestroyingThePluginWithItsEditorOpenReleasesTheHooks) {
    zvtest::ScopedDataHome home;
    zvtest::FakeHost host(editorHost());
    const clap_plugin_t* plugin = withEditorOpen(host).clapPlugin();
    plugin->destroy(plugin);
    EXPECT_TRUE(host.timers.empty());
}

// An instance removed while words typed into the browser's detail column wait there: they are
// written as its editor goes, and what cannot be written is told in the host's log.
TEST(PluginGui, AnInstanceRemovedWithWordsTypedWritesThemOrLogsWhy) {
    zvtest::ScopedDataHome home;
    const auto lead = home.productFolder() / "Presets" / "Lead.ovpreset";
    for (const bool gone : {false, true}) {
        SCOPED_TRACE(gone ? "the file gone" : "written");
        std::filesystem::create_directories(lead.parent_path());
        ASSERT_TRUE(
            zvtest::writePreset(lead, {"Lead", "", "", {}}, zorvalinth::ParameterRig(), nullptr));
        zvtest::FakeHost host(editorHost());
        ZorvalinthPlugin& object = withEditorOpen(host);
        zorvalinth::ZorvalinthEditor& editor = *object.editor();
        editor.openPresetBrowser();
        editor.browser().selectPath(lead);
        editor.browser().detailColumn().authorField().setText("Mira");
        if (gone) std::filesystem::remove(lead);
        object.clapPlugin()->destroy(object.clapPlugin());
        EXPECT_EQ(host.count("log: Zorvalinth's editor, closing: Could not save the author of "
                             "\"Lead\": Renamed or deleted elsewhere."),
                  gone ? 1 : 0);
        if (!gone) {
            EXPECT_EQ(ovclap::getPresetMeta(lead).author, "Mira");
        }
    }
}

TEST(PluginGui, CallsWithoutAnEditorAreAnsweredSafely) {
    zvtest::ScopedDataHome home;
    Instance p;
    uint32_t w = 1;
    uint32_t h = 1;
    EXPECT_FALSE(p.gui->adjust_size(p.plugin(), &w, &h));
    EXPECT_FALSE(p.gui->set_size(p.plugin(), 800, 600));
    const clap_window_t window{CLAP_WINDOW_API_X11, {.x11 = 1}};
    EXPECT_FALSE(p.gui->set_parent(p.plugin(), &window));
    p.gui->destroy(p.plugin());
    ASSERT_TRUE(p.create());
    EXPECT_FALSE(p.gui->set_parent(p.plugin(), nullptr));
    EXPECT_FALSE(p.gui->get_size(p.plugin(), nullptr, &h));
}

} // namespace
