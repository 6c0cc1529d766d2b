#include "InstallerTestSupport.h"
#include "installer/FormatTable.h"
#include "installer/InstallEngine.h"
#include "installer/InstallJob.h"
#include "installer/Product.h"
#include "installer/payload/ExtractPayload.h"
#include "platform/os/Folders.h"

#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <unistd.h>

namespace ovinstaller {
namespace {

using zvtest::ZipEntry;
namespace fs = std::filesystem;

// A payload folder of hand-made archives, destinations below the work folder, and TMPDIR
// pointing at a folder of its own so that staging folders can be seen and counted.
struct RunInstallFixture : ::testing::Test {
    zvtest::TempDir work;
    zvtest::TempDir tmp;
    zvtest::ScopedEnv tmpdir{"TMPDIR", tmp.path().string()};
    fs::path payload = work.path() / "payload";
    fs::path plugins = work.path() / "plugins";
    fs::path presets = work.path() / "presets";

    void SetUp() override { fs::create_directories(payload); }

    InstallItem pluginItem(const std::string& archive, const std::string& item,
                           const std::vector<ZipEntry>& entries) {
        zvtest::writeZip(payload / archive, entries);
        return {archive, payload / archive, plugins / item, item, {}};
    }
    InstallItem presetItem(const std::vector<ZipEntry>& entries) {
        zvtest::writeZip(payload / "presets.zip", entries);
        return {"presets.zip", payload / "presets.zip", presets, "", {"User/Default.ovpreset"}};
    }
    bool stagingLeft() const { return !fs::is_empty(tmp.path()); }
};

TEST_F(RunInstallFixture, InstallsPluginsThenPresetsAndReplacesOldItems) {
    zvtest::writeFile(plugins / "Zorvalinth.clap", "old library");
    zvtest::writeFile(plugins / "Zorvalinth.vst3/Contents/x86_64-linux/Old.so", "old only");
    zvtest::writeFile(presets / "User/Default.ovpreset", "user default");
    int startedCalls = 0;
    const InstallResult result = runInstall(
        {pluginItem("clap.zip", "Zorvalinth.clap", {{"Zorvalinth.clap", "new library"}}),
         pluginItem("vst3.zip", "Zorvalinth.vst3",
                    {{"Zorvalinth.vst3/Contents/x86_64-linux/Zorvalinth.so", "bundle library"}}),
         presetItem(
             {{"Factory/Basics/Init.ovpreset", "init"}, {"User/Default.ovpreset", "default"}})},
        [&] { ++startedCalls; });
    ASSERT_EQ(result.code, 0) << result.message;
    EXPECT_EQ(result.message, "");
    EXPECT_EQ(startedCalls, 1);
    EXPECT_EQ(zvtest::readFile(plugins / "Zorvalinth.clap"), "new library");
    EXPECT_EQ(zvtest::readFile(plugins / "Zorvalinth.vst3/Contents/x86_64-linux/Zorvalinth.so"),
              "bundle library");
    EXPECT_FALSE(fs::exists(plugins / "Zorvalinth.vst3/Contents/x86_64-linux/Old.so"));
    EXPECT_EQ(zvtest::readFile(presets / "Factory/Basics/Init.ovpreset"), "init");
    EXPECT_EQ(zvtest::readFile(presets / "User/Default.ovpreset"), "user default");
    // Nothing but the items in the plug-in folder: the temporary siblings are gone.
    EXPECT_EQ(std::distance(fs::directory_iterator(plugins), fs::directory_iterator()), 2);
    EXPECT_FALSE(stagingLeft());
}

TEST_F(RunInstallFixture, ArchiveWithoutItsItemTouchesNoDestination) {
    zvtest::writeFile(plugins / "Zorvalinth.clap", "old library");
    bool started = false;
    const InstallResult result =
        runInstall({pluginItem("clap.zip", "Zorvalinth.clap", {{"Zorvalinth.clap", "new"}}),
                    pluginItem("vst3.zip", "Zorvalinth.vst3", {{"Other.vst3", "x"}})},
                   [&] { started = true; });
    EXPECT_EQ(result.code, 2);
    EXPECT_EQ(result.message, "vst3.zip does not contain Zorvalinth.vst3");
    EXPECT_FALSE(started);
    EXPECT_EQ(zvtest::readFile(plugins / "Zorvalinth.clap"), "old library");
    EXPECT_FALSE(fs::exists(plugins / "Zorvalinth.vst3"));
    EXPECT_FALSE(stagingLeft());
}

TEST_F(RunInstallFixture, PresetOnlyJobStartsAtOnceWithoutStaging) {
    bool started = false;
    const InstallResult result = runInstall({presetItem({{"Factory/A.ovpreset", "a"}})}, [&] {
        started = true;
        EXPECT_FALSE(stagingLeft());
    });
    EXPECT_EQ(result.code, 0) << result.message;
    EXPECT_TRUE(started);
    EXPECT_FALSE(stagingLeft());
}

TEST_F(RunInstallFixture, HostilePresetArchiveFailsWithItsMessage) {
    zvtest::writeFile(work.path() / "victim.txt", "precious");
    const InstallResult result =
        runInstall({presetItem({{"Factory/A.ovpreset", "a"}, {"../victim.txt", "owned"}})}, {});
    EXPECT_EQ(result.code, 2);
    EXPECT_EQ(result.message, "presets.zip has a bad entry: ../victim.txt");
    EXPECT_EQ(zvtest::readFile(work.path() / "victim.txt"), "precious");
}

// Each preset the set replaces is written under its lock, which an editor takes to save the
// preset or change its words; a preset not there yet, under its folder's. Held by another
// program, the install waits for it, saying which preset and who holds it, and writes it once it
// is let go; told to stop while it waits, it ends there and says what it left.
TEST_F(RunInstallFixture, PresetsAreReplacedUnderTheirLocks) {
    const fs::path saved = presets / "Factory/Pads/Warm.ovpreset";
    const fs::path fresh = presets / "Factory/Pads/New.ovpreset";
    const std::string holder = "process " + std::to_string(::getpid()) + " (";
    struct Case {
        const char* what;
        fs::path locked;
        fs::path waitedFor;
    };
    const Case cases[] = {{"a preset there", saved, saved},
                          {"a preset not there yet", saved.parent_path(), fresh}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(presets);
        zvtest::writeFile(saved, "the user's Save");
        const InstallItem item = presetItem(
            {{"Factory/Pads/New.ovpreset", "new"}, {"Factory/Pads/Warm.ovpreset", "warm"}});
        auto lock = std::make_unique<zvtest::HeldLock>(c.locked);
        std::vector<std::pair<fs::path, std::string>> heard;
        const LockWait wait{[&](const fs::path& file, const std::string& who) {
                                heard.emplace_back(file, who);
                                if (heard.size() < 2) return;
                                EXPECT_EQ(zvtest::readFile(saved), "the user's Save");
                                lock.reset();
                            },
                            {}};
        const InstallResult result = runInstall({item}, {}, wait);
        ASSERT_EQ(result.code, 0) << result.message;
        EXPECT_EQ(zvtest::readFile(saved), "warm");
        EXPECT_EQ(zvtest::readFile(fresh), "new");
        ASSERT_EQ(heard.size(), 3u);
        EXPECT_EQ(heard[0].first, c.waitedFor);
        EXPECT_EQ(heard[0].second.rfind(holder, 0), 0u) << heard[0].second;
        EXPECT_EQ(heard[2].first, fs::path()) << "the wait is over";
    }

    const fs::path after = presets / "Factory/Pads/Zen.ovpreset";
    const zvtest::HeldLock lock(saved);
    int waits = 0;
    const InstallResult result = runInstall(
        {presetItem({{"Factory/Pads/New.ovpreset", "newer"},
                     {"Factory/Pads/Warm.ovpreset", "warmer"},
                     {"Factory/Pads/Zen.ovpreset", "zen"}})},
        {}, {[&](const fs::path&, const std::string&) { ++waits; }, [&] { return waits > 0; }});
    EXPECT_EQ(result.code, 2);
    EXPECT_EQ(
        result.message.rfind("Stopped waiting for " + saved.string() + ", which " + holder, 0), 0u)
        << result.message;
    EXPECT_NE(result.message.find(" holds: it and the presets after it were not installed"),
              std::string::npos)
        << result.message;
    EXPECT_EQ(zvtest::readFile(fresh), "newer");
    EXPECT_EQ(zvtest::readFile(saved), "warm");
    EXPECT_FALSE(fs::exists(after));
}

// A folder of the preset tree linked elsewhere refuses the job before anything is installed:
// no plug-in, no preset, nothing where the link points; the message names the link and says
// what to do.
TEST_F(RunInstallFixture, LinkedPresetFolderRefusesTheJobBeforeAnyWrite) {
    const fs::path elsewhere = work.path() / "elsewhere";
    zvtest::writeFile(elsewhere / "Pads/Mine.ovpreset", "kept where the link points");
    fs::create_directories(presets);
    fs::create_directory_symlink(elsewhere, presets / "Factory");
    const auto before = zvtest::snapshotTree(work.path(), "payload");
    bool started = false;
    const InstallResult result =
        runInstall({pluginItem("clap.zip", "Zorvalinth.clap", {{"Zorvalinth.clap", "library"}}),
                    presetItem({{"Artist/Kai/Glass.ovpreset", "glass"},
                                {"Factory/Pads/Warm.ovpreset", "warm"},
                                {"User/Default.ovpreset", "default"}})},
                   [&] { started = true; });
    EXPECT_EQ(result.code, 2);
    EXPECT_EQ(result.message, (presets / "Factory").string() +
                                  " is a symbolic link, which the installer never writes "
                                  "through: remove it, or put a real folder in its place, and "
                                  "install again");
    EXPECT_FALSE(started);
    EXPECT_EQ(zvtest::snapshotTree(work.path(), "payload"), before);
    EXPECT_FALSE(stagingLeft());
}

// A job whose destinations cannot all be written (a read-only mount, or a folder another user
// owns) is refused before anything is written: no plug-in replaced, no preset written, nothing
// left by the checks; the message names the folder and gives the system's reason.
TEST_F(RunInstallFixture, UnwritableDestinationRefusesTheJobBeforeAnyWrite) {
    const fs::path bin = work.path() / "bin";
    const std::string reason = zvtest::readOnlyReason();
    const InstallItem clap =
        pluginItem("clap.zip", "Zorvalinth.clap", {{"Zorvalinth.clap", "library"}});
    InstallItem program =
        pluginItem("standalone.zip", "Zorvalinth", {{"Zorvalinth", "program", {}, true}});
    program.target = bin / "Zorvalinth";
    const InstallItem library = presetItem({{"Artist/Kai/Glass.ovpreset", "glass"},
                                            {"Factory/Pads/Warm.ovpreset", "warm"},
                                            {"User/Default.ovpreset", "default"}});
    InstallItem deeper = library;
    deeper.target = presets / "Library";
    struct Case {
        const char* what;
        fs::path readOnly;
        std::vector<InstallItem> items;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"preset folder",
         presets,
         {clap, program, library},
         "Could not create " + (presets / "Artist").string() + ": " + reason},
        {"category folder",
         presets / "Factory/Pads",
         {clap, library},
         "Could not write to " + (presets / "Factory/Pads").string() + ": " + reason},
        {"folder above a missing preset folder",
         presets,
         {clap, deeper},
         "Could not create " + (presets / "Library").string() + ": " + reason},
        {"program folder",
         bin,
         {clap, program, library},
         "Could not write to " + bin.string() + ": " + reason},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const fs::path& folder : {plugins, presets, bin})
            fs::remove_all(folder);
        zvtest::writeFile(plugins / "Zorvalinth.clap", "old library");
        zvtest::writeFile(bin / "Zorvalinth", "old program");
        fs::create_directories(c.readOnly);
        const auto before = zvtest::snapshotTree(work.path(), "payload");
        const fs::path message = payload / "message.txt";
        const int code = zvtest::runWithReadOnlyFolder(c.readOnly, [&] {
            bool started = false;
            zvtest::writeFile(message, runInstall(c.items, [&] { started = true; }).message);
            return started ? 1 : 0;
        });
        if (code == zvtest::kNoReadOnlyFolder)
            GTEST_SKIP() << "root here may not mount: no folder root cannot write";
        EXPECT_EQ(code, 0) << "the job started";
        EXPECT_EQ(zvtest::readFile(message), c.message);
        EXPECT_EQ(zvtest::snapshotTree(work.path(), "payload"), before);
        EXPECT_FALSE(stagingLeft());
    }
}

// A name longer than the destination's file system takes (a component over its limit, or a
// whole path over PATH_MAX there) refuses the job before anything is written; a plug-in's names
// are measured where the item goes, not only where it is staged.
TEST_F(RunInstallFixture, OverlongNamesRefuseTheJobBeforeAnyWrite) {
    const std::string longComponent = std::string(256, 'n') + ".ovpreset";
    std::string longPath = "Factory";
    for (int i = 0; i < 21; ++i)
        longPath += "/" + std::string(200, 'd');
    // A plug-in folder whose own path leaves less room than the bundle's names need, which the
    // staging folder has.
    fs::path deepFolder = work.path() / "deep";
    while (deepFolder.native().size() < 3000)
        deepFolder /= std::string(200, 'f');
    std::string bundlePath = "Zorvalinth.vst3/Contents";
    for (int i = 0; i < 7; ++i)
        bundlePath += "/" + std::string(200, 'b');
    bundlePath += "/Zorvalinth.so";
    InstallItem bundle = pluginItem("vst3.zip", "Zorvalinth.vst3", {{bundlePath, "bundle"}});
    bundle.target = deepFolder / "Zorvalinth.vst3";
    const InstallItem clap =
        pluginItem("clap.zip", "Zorvalinth.clap", {{"Zorvalinth.clap", "library"}});
    struct Case {
        const char* what;
        std::vector<ZipEntry> presets; // none: the bundle is installed instead
        std::string message;
    };
    const auto tooLong = [](const std::string& name, const char* archive) {
        return "Could not unpack " + name + " from " + archive + ": File name too long";
    };
    const std::vector<Case> cases = {
        {"component",
         {{"Factory/A.ovpreset", "a"}, {"Factory/" + longComponent, "b"}},
         tooLong("Factory/" + longComponent, "presets.zip")},
        {"whole path",
         {{"Factory/A.ovpreset", "a"}, {longPath + "/B.ovpreset", "b"}},
         tooLong(longPath + "/B.ovpreset", "presets.zip")},
        {"plug-in path at its destination", {}, tooLong(bundlePath, "vst3.zip")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<InstallItem> items = {clap,
                                                c.presets.empty() ? bundle : presetItem(c.presets)};
        for (const fs::path& folder : {plugins, presets, deepFolder})
            fs::remove_all(folder);
        zvtest::writeFile(plugins / "Zorvalinth.clap", "old library");
        fs::create_directories(deepFolder);
        const auto before = zvtest::snapshotTree(work.path(), "payload");
        bool started = false;
        const InstallResult result = runInstall(items, [&] { started = true; });
        EXPECT_EQ(result.code, 2);
        EXPECT_EQ(result.message, c.message);
        EXPECT_FALSE(started);
        EXPECT_EQ(zvtest::snapshotTree(work.path(), "payload"), before);
        EXPECT_FALSE(stagingLeft());
    }
}

// A copy that runs out of room part-way (a full disk, or the process stopped by a file-size
// limit where no small disk can be mounted) fails with the system's reason, leaves the installed
// item whole and no temporary sibling beside it.
TEST_F(RunInstallFixture, InterruptedInstallLeavesTheOldItemWhole) {
    constexpr std::size_t kRoom = 256 * 1024;
    zvtest::SmallFolder small(kRoom);
    const std::string old(64 * 1024, 'o');
    zvtest::writeFile(small.path() / "Zorvalinth.clap", old);
    InstallItem item =
        pluginItem("clap.zip", "Zorvalinth.clap", {{"Zorvalinth.clap", std::string(kRoom, 'n')}});
    item.target = small.path() / "Zorvalinth.clap";
    const fs::path message = work.path() / "message.txt";
    const int code = zvtest::runLimited(!small.limitedByMount(), kRoom - 1, [&] {
        zvtest::writeFile(message, runInstall({item}, {}).message);
        return 0;
    });
    ASSERT_EQ(code, 0);
    // Under a file-size limit the staging copy already fails, before the destination is touched.
    EXPECT_EQ(zvtest::readFile(message),
              small.limitedByMount()
                  ? "Could not install to '" + item.target.string() + "': No space left on device"
                  : "Could not unpack Zorvalinth.clap from clap.zip: File too large");
    EXPECT_EQ(zvtest::readFile(small.path() / "Zorvalinth.clap"), old);
    EXPECT_EQ(zvtest::snapshotTree(small.path()).size(), 1u);
}

TEST_F(RunInstallFixture, MissingArchiveAndUnusableTemporaryFolderAreReported) {
    InstallItem item{
        "clap.zip", payload / "clap.zip", plugins / "Zorvalinth.clap", "Zorvalinth.clap", {}};
    EXPECT_EQ(runInstall({item}, {}).message, "Could not open clap.zip");
    zvtest::ScopedEnv noTmp("TMPDIR", (work.path() / "missing").string());
    const InstallResult result = runInstall({item}, {});
    EXPECT_EQ(result.code, 2);
    EXPECT_EQ(result.message, "Could not create a staging folder: Not a directory");
}

TEST(InstallJob, ReportsTheOutcomeAndCatchesExceptions) {
    InstallJob job;
    job.start({}, [](const std::vector<InstallItem>&, const std::function<void()>& onStarted,
                     const LockWait&) {
        onStarted();
        return InstallResult{2, "plain failure"};
    });
    const InstallResult& first = job.finish();
    EXPECT_TRUE(job.started());
    EXPECT_TRUE(job.done());
    EXPECT_EQ(first.message, "plain failure");

    job.start({},
              [](const std::vector<InstallItem>&, const std::function<void()>&,
                 const LockWait&) -> InstallResult { throw std::runtime_error("disk on fire"); });
    const InstallResult& second = job.finish();
    EXPECT_FALSE(job.started());
    EXPECT_TRUE(job.done());
    EXPECT_EQ(second.code, 2);
    EXPECT_EQ(second.message, InstallJob::kUnexpectedError);
}

// The installer's own payload, installed for a user whose home and data folders are temporary:
// the CLAP build lands in ~/.clap, the presets in the plug-in's preset library, and the probe
// reads the installed version back.
TEST(InstallPayload, InstallsTheClapBuildAndPresetsForTheUser) {
    zvtest::TempDir home;
    zvtest::ScopedEnv homeVar("HOME", home.path().string());
    zvtest::ScopedEnv dataVar("XDG_DATA_HOME", (home.path() / "data").string());
    const fs::path payloadFolder = extractPayload();
    ASSERT_FALSE(payloadFolder.empty());
    EXPECT_EQ(extractPayload(), payloadFolder);

    std::vector<InstallItem> items;
    const std::vector<FormatSpec> formats = defaultFormats(InstallScope::User);
    for (const FormatSpec& f : formats) {
        if (!isOffered(f, payloadFolder)) continue;
        const std::string item = installedItemName(f);
        const fs::path target = item.empty() ? f.defaultDestination : f.defaultDestination / item;
        items.push_back({f.archiveName, payloadFolder / f.archiveName, target, item,
                         item.empty() ? std::vector<fs::path>{"User/Default.ovpreset"}
                                      : std::vector<fs::path>{}});
    }
    ASSERT_GE(items.size(), 2u); // CLAP and the presets at least
    const InstallResult result = runInstall(items, {});
    ASSERT_EQ(result.code, 0) << result.message;

    const FormatSpec& clap = formats[1];
    ASSERT_EQ(clap.name, "CLAP");
    EXPECT_EQ(clap.defaultDestination, home.path() / ".clap");
    const FormatStatus status =
        probeFormat(clap, clap.defaultDestination / "Zorvalinth.clap", kProductVersion);
    EXPECT_TRUE(status.present);
    EXPECT_EQ(status.installedVersion, kProductVersion);
    EXPECT_FALSE(status.needsUpdate);
    EXPECT_TRUE(
        probeFormat(clap, clap.defaultDestination / "Zorvalinth.clap", "1.0.1").needsUpdate);

    const FormatSpec& presets = formats[4];
    EXPECT_EQ(presets.defaultDestination, home.path() / "data/Ostrova/Zorvalinth/Presets");
    EXPECT_TRUE(probeFormat(presets, presets.defaultDestination, kProductVersion).present);
    EXPECT_TRUE(fs::is_regular_file(presets.defaultDestination / "User/Default.ovpreset"));
}

// The same payload installed by a root run for every user, below a scratch root, while HOME and
// XDG_DATA_HOME still name the user who started it (as sudo may pass them on): every file goes to
// the machine's folders, the presets to the machine-wide library that the plug-in reads beside
// each user's own, and nothing into that user's home.
TEST(InstallPayload, InstallsForTheMachineAndNothingIntoTheUsersHome) {
    zvtest::TempDir home, machine;
    zvtest::ScopedEnv homeVar("HOME", home.path().string());
    zvtest::ScopedEnv dataVar("XDG_DATA_HOME", (home.path() / "data").string());
    const fs::path payloadFolder = extractPayload();
    ASSERT_FALSE(payloadFolder.empty());
    std::vector<InstallItem> items;
    for (const FormatSpec& f : defaultFormats(InstallScope::System, machine.path())) {
        if (!isOffered(f, payloadFolder)) continue;
        const std::string item = installedItemName(f);
        items.push_back({f.archiveName, payloadFolder / f.archiveName,
                         item.empty() ? f.defaultDestination : f.defaultDestination / item, item,
                         item.empty() ? std::vector<fs::path>{"User/Default.ovpreset"}
                                      : std::vector<fs::path>{},
                         0});
    }
    ASSERT_EQ(runInstall(items, {}).code, 0);

    const fs::path presets = machine.path() / "usr/local/share/Ostrova/Zorvalinth/Presets";
    EXPECT_TRUE(fs::is_regular_file(machine.path() / "usr/lib/clap/Zorvalinth.clap"));
    EXPECT_EQ(fs::exists(machine.path() / "usr/local/bin/Zorvalinth"),
              isOffered(defaultFormats()[3], payloadFolder));
    EXPECT_TRUE(fs::is_directory(presets / "Factory"));
    EXPECT_TRUE(fs::is_regular_file(presets / "User/Default.ovpreset"));
    EXPECT_TRUE(fs::is_empty(home.path()));
    // The machine-wide library is the first the plug-in reads when the session names no others.
    zvtest::ScopedEnv dirsVar("XDG_DATA_DIRS", "");
    EXPECT_EQ(presetLibraryFolder(InstallScope::System),
              ovos::sharedProductDataFolders(kProductName).front() / "Presets");
}

} // namespace
} // namespace ovinstaller
