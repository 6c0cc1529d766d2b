// The installer window drawn headless: layout probes at three sizes, rows, selection, overlays,
// destinations and the support mail.
#include "installer/StagingFolder.h"
#include "installer/ui/SupportMail.h"
#include "installer/window/WindowFixture.h"
#include "platform/gui/graphics/bitmap.h"
#include "platform/gui/graphics/clock.h"
#include "platform/gui/ui/event_timer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace ovinstaller {
namespace {

using zvtest::InstallerHome;

const std::vector<std::string> kThreeFormats = {"vst3.zip", "clap.zip", "standalone.zip",
                                                "presets.zip"};
constexpr char kChangelog[] = "# Changelog\n\n## 1.0.0\n\n- First release\n";

struct Channels {
    int r, g, b;
};

Channels channels(const kit::Bitmap& bitmap, float x, float y) {
    const std::uint32_t argb = bitmap.colorAt(int(x), int(y)).toArgb();
    return {int((argb >> 16) & 0xff), int((argb >> 8) & 0xff), int(argb & 0xff)};
}

bool isBackground(const Channels& c) {
    return c.r == 0x11 && c.g == 0x11 && c.b == 0x11;
}

// A surface body: the grey of a button or row, lighter than the window and neutral.
bool isSurfaceBody(const Channels& c) {
    return c.r >= 0x19 && c.r <= 0x38 && std::abs(c.r - c.g) <= 3 && std::abs(c.b - c.r) <= 6;
}

class InstallerWindowTest : public ::testing::Test {
protected:
    InstallerHome home;
    std::filesystem::path payload =
        zvtest::writeFakePayload(home.path() / "payload", kThreeFormats, kChangelog);
};

// The layout of a window of three rows and six link buttons, probed at the positions the
// layout gives for a 600-pixel window (rows at 228, 270 and 312, the button line at 360, link
// buttons 84 wide at 546), scaled to each size.
TEST_F(InstallerWindowTest, LayoutScalesWithTheWidth) {
    for (const float size : {400.0f, 600.0f, 1000.0f}) {
        SCOPED_TRACE(size);
        auto window = zvtest::makeWindow(payload);
        window->setBounds(0, 0, size, size);
        ASSERT_EQ(window->rows().size(), 3u);
        ASSERT_EQ(window->linkButtons().size(), 6u);
        const float k = size / 600;
        const kit::Bitmap shot = window->renderToBitmap();
        ASSERT_TRUE(shot.savePng("installer_window_" + std::to_string(int(size)) + ".png"));

        for (int row = 0; row < 3; ++row) {
            const kit::Bounds body = window->rows()[size_t(row)].row->boundsInWindow();
            EXPECT_NEAR(body.y + 3 * k, (228 + 42 * row) * k, 0.5f);
            EXPECT_TRUE(isSurfaceBody(channels(shot, 300 * k, (246 + 42 * row) * k)));
            // The unselected indicator is a ring: its centre shows the body.
            EXPECT_TRUE(isSurfaceBody(channels(shot, 42 * k, (246 + 42 * row) * k)));
        }
        EXPECT_NEAR(window->selectAllButton().boundsInWindow().y + 3 * k, 360 * k, 0.5f);
        EXPECT_NEAR(window->selectAllButton().boundsInWindow().width - 6 * k, 84 * k, 0.5f);
        EXPECT_NEAR(window->installButton().boundsInWindow().x + 3 * k, 492 * k, 0.5f);
        EXPECT_TRUE(isSurfaceBody(channels(shot, 27 * k, 375 * k)));  // "Select All"
        EXPECT_TRUE(isSurfaceBody(channels(shot, 573 * k, 375 * k))); // "Install"
        for (size_t i = 0; i < 6; ++i) {
            const kit::Bounds link = window->linkButtons()[i]->boundsInWindow();
            EXPECT_NEAR(link.y + 3 * k, 546 * k, 0.5f);
            EXPECT_NEAR(link.x + 3 * k, (24 + 93.6f * float(i)) * k, 0.5f);
            EXPECT_TRUE(isSurfaceBody(channels(shot, link.x + 6 * k, 561 * k)));
        }
        EXPECT_TRUE(isBackground(channels(shot, 300 * k, 450 * k)));
        // The header: lit teal background below the dark band, both under the logos.
        const Channels lit = channels(shot, 300 * k, 150 * k);
        EXPECT_GT(lit.g, lit.r + 10);
        const Channels band = channels(shot, 200 * k, 60 * k);
        EXPECT_LT(band.g, lit.g);
    }
}

TEST_F(InstallerWindowTest, RowsFollowTheProbeAndTheSelection) {
    std::filesystem::create_directories(home.clapFolder());
    std::ofstream(home.clapFolder() / "Zorvalinth.clap", std::ios::binary)
        << std::string("lib\0com.ostrova.version=0.9.0\0", 30);
    auto window = zvtest::makeWindow(payload);
    window->setBounds(0, 0, 600, 600);
    const auto& rows = window->rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(window->formats()[size_t(rows[1].formatIndex)].name, "CLAP");
    EXPECT_EQ(window->formats()[size_t(window->presetsIndex())].name, "Presets");
    EXPECT_EQ(rows[0].row->status(), "Not installed");
    EXPECT_EQ(rows[1].row->status(), "v0.9.0 needs update");
    EXPECT_FALSE(rows[0].selected);
    EXPECT_TRUE(rows[1].selected); // installed formats start selected

    const kit::Bitmap shot = window->renderToBitmap();
    const Channels indicator = channels(shot, 42, 288);
    EXPECT_GT(indicator.g, 0xb0) << "selected: green dot";
    const Channels status = channels(shot, 560, 288);
    (void)status;

    // Clicking a row twice leaves it as it was; "Select All" selects every row.
    for (int i = 0; i < 2; ++i) {
        window->handleMouseDown({300, 240});
        window->handleMouseUp({300, 240});
        EXPECT_EQ(rows[0].selected, i == 0);
    }
    window->handleMouseDown({60, 375});
    window->handleMouseUp({60, 375});
    for (const auto& entry : rows)
        EXPECT_TRUE(entry.selected && entry.row->isSelected());

    EXPECT_EQ(InstallerWindow::statusText({true, "", false}), "installed");
    EXPECT_EQ(InstallerWindow::statusText({true, "1.0.0", false}), "v1.0.0 installed");
}

TEST_F(InstallerWindowTest, InstallWithNothingSelectedSaysSo) {
    auto window = zvtest::makeWindow(payload);
    window->setBounds(0, 0, 600, 600);
    window->startInstall();
    EXPECT_EQ(window->statusBlock().text(), "Nothing is selected.");
    EXPECT_FALSE(window->isBusy());
    EXPECT_TRUE(window->installButton().isEnabled());
}

// An archive without its item fails before any destination changes: the worker never reports a
// start, so the result shows at once, without the page's 2.5-second minimum.
TEST_F(InstallerWindowTest, JobFailingBeforeItStartsShowsItsResultAtOnce) {
    auto window = zvtest::makeWindow(payload);
    window->setBounds(0, 0, 600, 600);
    window->handleMouseDown({300, 282}); // the CLAP row
    window->handleMouseUp({300, 282});
    window->startInstall();
    EXPECT_TRUE(window->isBusy());
    EXPECT_FALSE(window->rows()[0].row->isEnabled());
    EXPECT_EQ(window->installButton().label(), "Installing...");
    EXPECT_EQ(window->statusBlock().text(), "Installing...");
    window->startInstall(); // while busy: nothing
    const auto start = std::chrono::steady_clock::now();
    while (window->isBusy() &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
        kit::runDueTimers();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(window->isBusy());
    // Shown with the result, not held back for its minimum while the job ran.
    EXPECT_LT(window->installPage().secondsShown(), InstallerWindow::kMinimumPageSeconds);
    EXPECT_TRUE(window->installPage().isVisible());
    EXPECT_EQ(window->installPage().mode(), 2);
    EXPECT_FALSE(window->statusBlock().text().empty());
    EXPECT_EQ(window->statusBlock().text(), window->installPage().statusText());
    EXPECT_EQ(window->installButton().label(), "Install");
    EXPECT_TRUE(window->rows()[0].row->isEnabled());
    EXPECT_FALSE(std::filesystem::exists(home.clapFolder() / "Zorvalinth.clap"));
}

// An archive in the payload folder that declares more than the installer's own copy of it is
// refused: the job fails before any destination changes.
TEST_F(InstallerWindowTest, PayloadArchivesMayNotUnpackToMoreThanTheInstallerCarries) {
    zvtest::writeZip(payload / "clap.zip", {{"Zorvalinth.clap", std::string(100, 'x')}});
    ovinstaller::InstallerWindow window({payload, InstallScope::User, "/", {{"clap.zip", 10}}});
    window.setBounds(0, 0, 600, 600);
    window.handleMouseDown({300, 282}); // the CLAP row
    window.handleMouseUp({300, 282});
    window.startInstall();
    for (int i = 0; i < 2000 && window.isBusy(); ++i) {
        kit::runDueTimers();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(window.statusBlock().text(), "clap.zip would unpack to more than 10 bytes");
    EXPECT_FALSE(std::filesystem::exists(home.clapFolder() / "Zorvalinth.clap"));
}

TEST_F(InstallerWindowTest, EmptyPayloadAndMissingChangelog) {
    auto empty = zvtest::makeWindow(zvtest::writeFakePayload(home.path() / "none", {}, ""));
    empty->setBounds(0, 0, 600, 600);
    EXPECT_TRUE(empty->rows().empty());
    EXPECT_EQ(empty->statusBlock().text(), "This installer has no payload.");
    ASSERT_EQ(empty->linkButtons().size(), 5u); // no "Changes"
    const float a = 6;
    EXPECT_NEAR(empty->linkButtons()[0]->boundsInWindow().width - a, (92 * a - 4 * 1.6f * a) / 5,
                0.01f);
    EXPECT_EQ(empty->overlays().size(), 3u);
}

TEST_F(InstallerWindowTest, OverlaysShowOneAtATimeAndCloseThemselves) {
    auto window = zvtest::makeWindow(payload);
    window->setBounds(0, 0, 600, 600);
    const auto& overlays = window->overlays();
    ASSERT_EQ(overlays.size(), 4u);
    auto click = [&](kit::Point p) {
        window->handleMouseDown(p);
        window->handleMouseUp(p);
    };
    click({24 + 10, 561}); // EULA
    EXPECT_TRUE(overlays[0]->isVisible());
    const kit::Bitmap licence = window->renderToBitmap();
    ASSERT_TRUE(licence.savePng("installer_licence_600.png"));
    window->showOverlay(*overlays[1]);
    EXPECT_FALSE(overlays[0]->isVisible());
    EXPECT_TRUE(overlays[1]->isVisible());
    ASSERT_TRUE(window->renderToBitmap().savePng("installer_support_600.png"));
    window->showOverlay(*overlays[3]);
    ASSERT_TRUE(window->renderToBitmap().savePng("installer_changelog_600.png"));
    // The close cross at (91a, 3.5a, 5a, 5a) hides the overlay.
    click({561, 36});
    EXPECT_FALSE(overlays[3]->isVisible());
    // Underneath, the main view takes clicks again.
    EXPECT_TRUE(isSurfaceBody(channels(window->renderToBitmap(), 300, 246)));
}

// The licence text is longer than its view: the range ends at the last line.
TEST_F(InstallerWindowTest, LicenceScrollsToItsLastLine) {
    auto window = zvtest::makeWindow(payload);
    window->setBounds(0, 0, 600, 600);
    auto& licence = dynamic_cast<TextOverlay&>(*window->overlays()[0]);
    window->showOverlay(licence);
    const float bodyHeight = licence.body().height();
    EXPECT_GT(bodyHeight, 76 * 6);
    EXPECT_NEAR(licence.scroll().maximumScroll(), bodyHeight - 76 * 6, 0.5f);
    window->handleMouseWheel({300, 300}, 0, -1000);
    EXPECT_NEAR(licence.scroll().scrollPosition(), licence.scroll().maximumScroll(), 0.5f);
}

TEST_F(InstallerWindowTest, DestinationsAreLoadedStoredAndBrowsed) {
    {
        auto window = zvtest::makeWindow(payload);
        // Every format with a key is listed and stored, AAX too, which is never offered here.
        ASSERT_EQ(window->settingsFormats().size(), 4u);
        EXPECT_EQ(window->settingsOverlay().rowCount(), 4);
        EXPECT_EQ(window->destinations()[1], home.clapFolder());
        EXPECT_EQ(window->itemPathFor(1), home.clapFolder() / "Zorvalinth.clap");
        EXPECT_EQ(window->itemPathFor(window->presetsIndex()), home.presetsFolder());
        window->setBounds(0, 0, 600, 600);
        window->showOverlay(window->settingsOverlay());
        ASSERT_TRUE(window->renderToBitmap().savePng("installer_settings_600.png"));
    }
    InstallerSettings stored;
    ASSERT_TRUE(readSettings(stored, home.settingsFile()));
    std::vector<std::string> keys;
    for (const auto& [key, value] : stored.pairs)
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"Important_Note:", "VST3_Path", "CLAP_Path",
                                              "AAX_Path", "Standalone_Path"}));
    EXPECT_EQ(stored.get("CLAP_Path"), home.clapFolder().string());
    EXPECT_EQ(stored.get("AAX_Path"), (home.path() / ".aax").string());

    // A chosen folder is stored, shown and probed; a cancelled pick changes nothing.
    const auto before = std::filesystem::last_write_time(home.settingsFile());
    auto window = zvtest::makeWindow(payload);
    EXPECT_EQ(std::filesystem::last_write_time(home.settingsFile()), before) << "not rewritten";
    const std::filesystem::path elsewhere = home.path() / "plugins";
    std::filesystem::create_directories(elsewhere);
    std::ofstream(elsewhere / "Zorvalinth.clap") << std::string("com.ostrova.version=1.0.0\0", 26);
    window->pickDestination(1, {});
    EXPECT_EQ(window->rows()[1].row->status(), "Not installed");
    window->pickDestination(1, elsewhere);
    EXPECT_EQ(window->settingsOverlay().rowPath(1), elsewhere.string());
    EXPECT_EQ(window->rows()[1].row->status(), "v1.0.0 installed");
    ASSERT_TRUE(readSettings(stored, home.settingsFile()));
    EXPECT_EQ(stored.get("CLAP_Path"), elsewhere.string());
    window->browseFolder(-1);
    window->browseFolder(4); // outside the rows: nothing happens
}

// Runs the window's timers on the kit clock until `done`, for 20 s at most.
bool runTimersUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        kit::runDueTimers();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

std::string storedClapPath(const std::filesystem::path& file) {
    InstallerSettings stored;
    (void)readSettings(stored, file);
    return stored.get("CLAP_Path");
}

// A folder picked while another program holds the settings file (another installer storing its
// own pick) waits: the window goes on, uses the folder and says for whom it waits, and the pick
// is stored once the file is let go. Where another installer stored that destination meanwhile,
// theirs stands, and the window says so and shows it.
TEST_F(InstallerWindowTest, APickWaitsWhileAnotherProgramHoldsTheSettingsFile) {
    auto window = zvtest::makeWindow(payload);
    window->setBounds(0, 0, 600, 600);
    window->showOverlay(window->settingsOverlay());
    const std::filesystem::path file = home.settingsFile();
    const std::filesystem::path mine = home.path() / "mine", theirs = home.path() / "theirs";
    const std::string before = zvtest::readFile(file);
    const std::string holder = "process " + std::to_string(::getpid()) + " (";
    auto other = std::make_unique<zvtest::HeldLock>(file);
    window->pickDestination(1, mine);
    EXPECT_EQ(window->destinations()[1], mine) << "used meanwhile";
    EXPECT_EQ(window->settingsOverlay().rowPath(1), mine.string());
    EXPECT_EQ(window->settingsOverlay().message().rfind(
                  "CLAP: " + mine.string() + " waits to be saved, as " + holder, 0),
              0u)
        << window->settingsOverlay().message();
    const auto tried = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    runTimersUntil([&] { return std::chrono::steady_clock::now() > tried; });
    EXPECT_EQ(zvtest::readFile(file), before) << "still held";
    ASSERT_TRUE(window->renderToBitmap().savePng("installer_settings_waiting_600.png"));
    other.reset();
    ASSERT_TRUE(runTimersUntil([&] { return storedClapPath(file) == mine.string(); }));
    EXPECT_EQ(window->settingsOverlay().message(), "");

    // The other installer stores its pick while this one's waits: the later stands.
    other = std::make_unique<zvtest::HeldLock>(file);
    window->pickDestination(1, home.path() / "again");
    std::string text = zvtest::readFile(file);
    text.replace(text.find(mine.string()), mine.string().size(), theirs.string());
    std::ofstream(file, std::ios::binary) << text; // in place: the lock stays on the file
    other.reset();
    EXPECT_TRUE(runTimersUntil([&] { return window->destinations()[1] == theirs; }));
    EXPECT_EQ(storedClapPath(file), theirs.string());
    EXPECT_EQ(window->settingsOverlay().rowPath(1), theirs.string());
    EXPECT_EQ(window->settingsOverlay().message(),
              "CLAP: another installer stored " + theirs.string() + " since, and it stands.");
}

// What is at `path`, without opening it (a FIFO would wait for a writer): its kind and mode,
// and a file's size and number of names.
std::string fileState(const std::filesystem::path& path) {
    const std::filesystem::file_status status = std::filesystem::symlink_status(path);
    std::string state =
        std::to_string(int(status.type())) + " " + std::to_string(int(status.permissions()));
    if (std::filesystem::is_regular_file(status))
        state += " " + std::to_string(std::filesystem::file_size(path)) + " " +
                 std::to_string(std::filesystem::hard_link_count(path));
    return state;
}

// A pick the settings file cannot take is used, and the window says why it is not stored; the
// file stays as it is.
TEST_F(InstallerWindowTest, APickTheSettingsFileCannotTakeIsSaid) {
    const std::filesystem::path file = home.settingsFile();
    const std::filesystem::path mine = home.path() / "mine";
    struct Case {
        const char* what;
        std::function<void()> make;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0); }, "Not a regular file"},
        {"a folder", [&] { std::filesystem::create_directory(file); }, "Is a directory"},
        {"a file with another name",
         [&] {
             zvtest::writeFile(file, "<Packwright_Settings CLAP_Path=\"/saved\"/>\n");
             std::filesystem::create_hard_link(file, home.path() / "second name");
         },
         "The file has other names (hard links), which would keep the old bytes"},
        {"a file its user may not read",
         [&] {
             zvtest::writeFile(file, "<Packwright_Settings CLAP_Path=\"/saved\"/>\n");
             std::filesystem::permissions(file, std::filesystem::perms::none);
         },
         "Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.reason == "Permission denied" && ::geteuid() == 0) continue; // root reads it
        std::filesystem::remove_all(file.parent_path());
        std::filesystem::remove(home.path() / "second name");
        auto window = zvtest::makeWindow(payload);
        window->setBounds(0, 0, 600, 600);
        std::filesystem::remove(file);
        c.make();
        const std::string before = fileState(file);
        window->pickDestination(1, mine);
        EXPECT_EQ(window->settingsOverlay().message(),
                  "CLAP: " + mine.string() +
                      " is used, but could not be saved in the settings file " + file.string() +
                      ": " + c.reason + ".");
        EXPECT_EQ(window->destinations()[1], mine);
        EXPECT_EQ(fileState(file), before);
        std::filesystem::permissions(file, std::filesystem::perms::owner_all);
    }
}

// Installs CLAP (the second row) alone, the install page's minimum time passed on a clock of
// the test's own; its result.
std::string installClap(InstallerWindow& window, kit::ManualClock& clock) {
    window.handleMouseDown({300, 282});
    window.handleMouseUp({300, 282});
    window.startInstall();
    runTimersUntil([&] {
        clock.advanceMs(100);
        return !window.isBusy();
    });
    return window.isInstalled() ? window.installPage().resultText()
                                : "failed: " + window.installPage().statusText();
}

// A settings file that cannot be read, or that holds no folder for a format, is said when the
// window opens, with the formats that go to their default folders for it, in lines read whole at
// 1x and 2x; an install there says why, and the file is never written over. So is a file that
// cannot take the defaults it lacks.
TEST_F(InstallerWindowTest, ASettingsFileThatCannotBeReadIsSaid) {
    zvtest::writeZip(payload / "clap.zip", {{"Zorvalinth.clap", "library"}});
    kit::ManualClock clock;
    kit::ScopedClock useClock(clock);
    const std::filesystem::path file = home.settingsFile();
    const std::string defaults = "so VST3, CLAP and Standalone go to their default folders; the "
                                 "file is left as it is.";
    const std::string installed = "Zorvalinth is now installed and ready to use.";
    const std::string wentTo = "\nCLAP went to " + home.clapFolder().string() + ": ";
    struct Case {
        const char* what;
        std::function<void()> make;
        std::string notice;
        std::string why;
    };
    const std::vector<Case> cases = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0); },
         "The settings file " + file.string() + " could not be read (Not a regular file), " +
             defaults,
         "the settings file could not be read (Not a regular file)."},
        {"a folder", [&] { std::filesystem::create_directories(file / "inside"); },
         "The settings file " + file.string() + " could not be read (Is a directory), " + defaults,
         "the settings file could not be read (Is a directory)."},
        {"a file its user may not read",
         [&] {
             zvtest::writeFile(file, "<Packwright_Settings CLAP_Path=\"/saved/clap\"/>\n");
             std::filesystem::permissions(file, std::filesystem::perms::none);
         },
         "The settings file " + file.string() + " could not be read (Permission denied), " +
             defaults,
         "the settings file could not be read (Permission denied)."},
        {"a relative folder",
         [&] { zvtest::writeFile(file, "<Packwright_Settings CLAP_Path=\"plug-ins/clap\"/>\n"); },
         "The settings file's CLAP_Path is no absolute folder, so CLAP goes to its default "
         "folder.",
         "the settings file's CLAP_Path is no absolute folder."},
        {"a file with another name, lacking keys",
         [&] {
             zvtest::writeFile(file, "<Packwright_Settings CLAP_Path=\"" +
                                         home.clapFolder().string() + "\"/>\n");
             std::filesystem::create_hard_link(file, home.path() / "second name");
         },
         "The default folders could not be stored in the settings file " + file.string() +
             ": The file has other names (hard links), which would keep the old bytes.",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.why.find("Permission denied") != std::string::npos && ::geteuid() == 0)
            continue; // root reads it
        std::filesystem::remove_all(file.parent_path());
        std::filesystem::remove_all(home.clapFolder());
        std::filesystem::remove(home.path() / "second name");
        std::filesystem::create_directories(file.parent_path());
        c.make();
        const std::string before = fileState(file);
        auto window = zvtest::makeWindow(payload);
        window->setBounds(0, 0, 600, 600);
        EXPECT_EQ(window->statusBlock().text(), c.notice);
        EXPECT_EQ(window->settingsOverlay().message(), c.notice);
        EXPECT_EQ(window->destinations()[1], home.clapFolder());
        for (const float scale : {1.0f, 2.0f}) {
            window->setDpiScale(scale);
            const TextBlock& status = window->statusBlock();
            EXPECT_LE(status.heightForWidth(status.width(), scale), status.height() + 0.01f);
            EXPECT_LT(status.boundsInWindow().bottom(),
                      window->linkButtons()[0]->boundsInWindow().y);
        }
        ASSERT_TRUE(window->renderToBitmap().savePng(
            "installer_settings_unread_" + std::to_string(&c - cases.data()) + "_2x.png"));
        window->setDpiScale(1);
        EXPECT_EQ(installClap(*window, clock), installed + (c.why.empty() ? "" : wentTo + c.why));
        EXPECT_TRUE(std::filesystem::exists(home.clapFolder() / "Zorvalinth.clap"));
        if (std::string(c.what) != "a relative folder") {
            EXPECT_EQ(fileState(file), before);
        } else {
            EXPECT_EQ(storedClapPath(file), "plug-ins/clap");
        }
        std::filesystem::permissions(file, std::filesystem::perms::owner_all);
    }
}

// A preset the install replaces while another program holds its lock (an editor saving it) is
// waited for on the worker: the install page says which preset and who holds it, the window
// goes on drawing, and the preset is written once it is let go. Closed while it waits, the
// window ends the install there, saying what it left.
TEST_F(InstallerWindowTest, AnInstallWaitsForAPresetAnotherProgramHolds) {
    zvtest::writeZip(payload / "clap.zip", {{"Zorvalinth.clap", "library"}});
    zvtest::writeZip(payload / "presets.zip", {{"Factory/Pads/Warm.ovpreset", "factory"}});
    const std::filesystem::path preset = home.presetsFolder() / "Factory/Pads/Warm.ovpreset";
    const std::string waiting =
        "Installing...\nWaiting for the preset Factory/Pads/Warm.ovpreset, which process " +
        std::to_string(::getpid()) + " (";
    for (const bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "closed while waiting" : "let go");
        zvtest::writeFile(preset, "the user's Save");
        std::filesystem::remove_all(home.clapFolder());
        auto window = zvtest::makeWindow(payload);
        window->setBounds(0, 0, 600, 600);
        auto editor = std::make_unique<zvtest::HeldLock>(preset);
        window->handleMouseDown({300, 282}); // the CLAP row
        window->handleMouseUp({300, 282});
        window->startInstall();
        ASSERT_TRUE(runTimersUntil([&] {
            return window->installPage().statusText().rfind(waiting, 0) == 0;
        })) << window->installPage().statusText();
        const std::string text = window->installPage().statusText();
        EXPECT_EQ(text.substr(text.size() - 8), ") holds.") << text;
        ASSERT_TRUE(window->renderToBitmap().savePng("installer_waiting_for_a_preset_600.png"));
        EXPECT_EQ(zvtest::readFile(preset), "the user's Save");
        EXPECT_TRUE(window->isBusy());
        if (closed) {
            EXPECT_EQ(window->stopInstall().rfind("Stopped waiting for " + preset.string(), 0), 0u);
            EXPECT_EQ(zvtest::readFile(preset), "the user's Save");
            continue;
        }
        editor.reset();
        EXPECT_TRUE(runTimersUntil([&] { return window->isInstalled(); }));
        EXPECT_EQ(zvtest::readFile(preset), "factory");
    }
}

// Without the dialog program, Browse says so where the destinations are listed.
TEST_F(InstallerWindowTest, BrowseWithoutADialogSaysSo) {
    const zvtest::TempDir noPrograms;
    const zvtest::ScopedEnv path("PATH", noPrograms.path().string());
    auto window = zvtest::makeWindow(payload);
    window->setBounds(0, 0, 600, 600);
    window->showOverlay(window->settingsOverlay());
    window->browseFolder(1);
    for (int i = 0; i < 200 && window->settingsOverlay().message().empty(); ++i) {
        kit::runDueTimers();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(window->settingsOverlay().message(),
              "No file dialog: install zenity to choose a folder.");
    EXPECT_EQ(window->destinations()[1], home.clapFolder()) << "unchanged";
    ASSERT_TRUE(window->renderToBitmap().savePng("installer_settings_no_dialog_600.png"));
}

// A link that cannot be opened here (as root with nobody who started the installer, or without
// xdg-open) puts its address on the clipboard and says so in a toast, which fades after a few
// seconds and covers nothing an overlay shows. Without a clipboard manager (as here: no
// window on a display) the toast says the address lasts only while the installer is open.
TEST_F(InstallerWindowTest, LinksThatCannotOpenShowTheirAddress) {
    const zvtest::TempDir noPrograms;
    const zvtest::ScopedEnv path("PATH", noPrograms.path().string());
    const zvtest::ScopedEnv sudo("SUDO_UID", ""), pkexec("PKEXEC_UID", "");
    kit::ManualClock clock;
    kit::ScopedClock useClock(clock);
    auto window = zvtest::makeWindow(payload);
    window->setBounds(0, 0, 600, 600);
    Toast& toast = window->addressToast();
    EXPECT_FALSE(toast.isVisible());
    auto click = [&](const kit::Frame& frame) {
        const kit::Bounds b = frame.boundsInWindow();
        window->handleMouseDown({b.x + b.width / 2, b.y + b.height / 2});
        window->handleMouseUp({b.x + b.width / 2, b.y + b.height / 2});
    };
    click(*window->linkButtons()[2]); // Website
    ASSERT_TRUE(toast.isVisible());
    EXPECT_EQ(toast.text(), "Copied to the clipboard until the installer closes: "
                            "https://ostrova.audio/zorvalinth");
    EXPECT_EQ(window->clipboardText(), "https://ostrova.audio/zorvalinth");
    ASSERT_TRUE(window->renderToBitmap().savePng("installer_address_600.png"));

    // Shown at full strength, then faded and gone.
    const auto at = [&](double seconds) {
        clock.advanceNs(std::int64_t(seconds * 1e9));
        kit::runDueTimers();
        return toast.opacity();
    };
    EXPECT_EQ(at(Toast::kShowSeconds - 0.1), 1.0f);
    const float fading = at(0.1 + Toast::kFadeSeconds / 2);
    EXPECT_GT(fading, 0.2f);
    EXPECT_LT(fading, 0.8f);
    EXPECT_EQ(at(Toast::kFadeSeconds), 0.0f);
    EXPECT_FALSE(toast.isVisible());

    // Over the licence scrolled to its end, the toast leaves every line of it as it was.
    auto& licence = dynamic_cast<TextOverlay&>(*window->overlays()[0]);
    window->showOverlay(licence);
    window->handleMouseWheel({300, 300}, 0, -1000);
    const kit::Bitmap plain = window->renderToBitmap();
    click(*window->linkButtons()[1]); // Manual
    ASSERT_TRUE(toast.isVisible());
    const kit::Bitmap withToast = window->renderToBitmap();
    ASSERT_TRUE(withToast.savePng("installer_licence_address_600.png"));
    const kit::Bounds text = licence.scroll().boundsInWindow();
    int changed = 0;
    for (int y = int(text.y); y < int(text.bottom()); ++y)
        for (int x = int(text.x); x < int(text.right()); ++x)
            changed += plain.colorAt(x, y).toArgb() != withToast.colorAt(x, y).toArgb() ? 1 : 0;
    EXPECT_EQ(changed, 0);
    EXPECT_GT(toast.boundsInWindow().y, text.bottom() - 0.5f);

    window->showOverlay(window->supportOverlay());
    click(window->supportOverlay().emailButton());
    EXPECT_EQ(toast.text(),
              "Copied to the clipboard until the installer closes: support@ostrova.audio");
    EXPECT_EQ(window->clipboardText(), "support@ostrova.audio");
    ASSERT_TRUE(window->renderToBitmap().savePng("installer_support_address_600.png"));
}

// The address toast covers nothing the window or an overlay shows, at 1x and 2x: where it
// appears, the view without it is bare background, and it changes no pixel outside itself.
TEST_F(InstallerWindowTest, AddressToastCoversNoText) {
    kit::ManualClock clock;
    kit::ScopedClock useClock(clock);
    auto window = zvtest::makeWindow(payload);
    window->setBounds(0, 0, 600, 600);
    Toast& toast = window->addressToast();
    std::vector<Overlay*> views = {nullptr}; // the window itself, then each overlay
    views.insert(views.end(), window->overlays().begin(), window->overlays().end());
    for (const float scale : {1.0f, 2.0f}) {
        window->setDpiScale(scale);
        for (Overlay* view : views) {
            SCOPED_TRACE(std::to_string(int(scale)) + "x " + (view ? view->title() : "window"));
            for (Overlay* overlay : window->overlays())
                overlay->setVisible(overlay == view);
            toast.setVisible(false);
            const kit::Bitmap plain = window->renderToBitmap();
            toast.show("Copied to the clipboard until the installer closes: "
                       "https://ostrova.audio/zorvalinth");
            const kit::Bitmap shown = window->renderToBitmap();
            if (view == &window->supportOverlay()) {
                ASSERT_TRUE(shown.savePng("installer_support_toast_" + std::to_string(int(scale)) +
                                          "x.png"));
            }
            const kit::Bounds b = toast.boundsInWindow();
            const int left = int(b.x * scale), right = int(std::ceil(b.right() * scale));
            const int top = int(b.y * scale), bottom = int(std::ceil(b.bottom() * scale));
            int covered = 0, outside = 0, changed = 0;
            for (int y = 0; y < plain.height(); ++y)
                for (int x = 0; x < plain.width(); ++x) {
                    const bool inside = x >= left && x < right && y >= top && y < bottom;
                    if (inside)
                        covered += isBackground(channels(plain, float(x), float(y))) ? 0 : 1;
                    else
                        outside += plain.pixel(x, y) != shown.pixel(x, y) ? 1 : 0;
                    changed += plain.pixel(x, y) != shown.pixel(x, y) ? 1 : 0;
                }
            EXPECT_EQ(covered, 0) << "pixels of the view under the toast";
            EXPECT_EQ(outside, 0) << "pixels changed outside the toast";
            EXPECT_GT(changed, 0) << "the toast shows";
        }
    }
}

// Leftovers of killed runs go when the installer starts: its staging folders in the temporary
// folder, the swap folders beside the installed items and the temporary files in the presets.
TEST_F(InstallerWindowTest, StartingRemovesWhatKilledRunsLeft) {
    const std::filesystem::path partialPreset =
        home.presetsFolder() / "Factory/Pads/.zv-install.zv-staged-bfEaec";
    std::string error;
    // Made and marked as the installer makes them, then no longer held: as a killed run leaves
    // them.
    std::filesystem::create_directories(home.clapFolder());
    StagingFolder swap = makeStagingFolderIn(home.clapFolder(), kSwapPrefix, error);
    StagingFolder staging = makeStagingFolderIn(home.path(), kStagingPrefix, error);
    ASSERT_FALSE(swap.path().empty() || staging.path().empty()) << error;
    const std::filesystem::path swapPath = swap.path(), stagingPath = staging.path();
    zvtest::writeFile(swapPath / "new", "a killed run's copy");
    zvtest::writeFile(stagingPath / "clap.zip", "a killed run's payload");
    swap.release();
    staging.release();
    zvtest::writeFile(partialPreset, "the first 13 KB of a preset");
    auto window = zvtest::makeWindow(payload);
    EXPECT_FALSE(std::filesystem::exists(swapPath));
    EXPECT_FALSE(std::filesystem::exists(stagingPath));
    EXPECT_FALSE(std::filesystem::exists(partialPreset));
}

// Run as root the installer installs for every user: the destinations, the presets and its own
// settings are in the machine's folders, here below a scratch root, and nothing in the home that
// the environment names.
TEST_F(InstallerWindowTest, InstallingForTheMachineUsesTheMachinesFolders) {
    const zvtest::TempDir machine;
    const std::filesystem::path root = machine.path();
    ovinstaller::InstallerWindow window({payload, InstallScope::System, root, {}});
    EXPECT_EQ(window.itemPathFor(1), root / "usr/lib/clap/Zorvalinth.clap");
    EXPECT_EQ(window.itemPathFor(window.presetsIndex()),
              root / "usr/local/share/Ostrova/Zorvalinth/Presets");
    InstallerSettings stored;
    ASSERT_TRUE(readSettings(stored, root / "usr/local/share/Ostrova/PackwrightSettings.txt"));
    EXPECT_EQ(stored.get("CLAP_Path"), (root / "usr/lib/clap").string());
    EXPECT_EQ(stored.get("Standalone_Path"), (root / "usr/local/bin").string());
    EXPECT_FALSE(std::filesystem::exists(home.settingsFile()));
}

TEST(SupportMail, EncodesSubjectAndBody) {
    EXPECT_EQ(percentEncode("a b&c=d"), "a%20b%26c%3Dd");
    EXPECT_EQ(percentEncode("A-Z_a.z~0"), "A-Z_a.z~0");
    EXPECT_EQ(percentEncode("\xc3\xa9\n"), "%C3%A9%0A");
    const std::string link = supportMailLink("Zorvalinth", "1.0.0", "Operating System: X");
    EXPECT_EQ(link.rfind("mailto:", 0), 0u);
    EXPECT_NE(link.find("?subject=Zorvalinth%20help&body=Product%3A%20Zorvalinth%201.0.0%0A"
                        "Operating%20System%3A%20X%0AYour%20problem"),
              std::string::npos);
    EXPECT_EQ(link.substr(link.size() - 3), "%0A");
    const std::string system = describeSystem();
    EXPECT_EQ(system.rfind("Operating System: ", 0), 0u);
    EXPECT_NE(system.find("\nDevice: "), std::string::npos);
    EXPECT_NE(system.find("\nCPU: "), std::string::npos);
}

} // namespace
} // namespace ovinstaller
