// An install killed at the swap, as kill -9 would: this program's own rename, renameat and
// renameat2 stand in for the C library's and, in a forked child, kill it with SIGKILL at the
// rename that puts an item or a preset in place, just before or just after it. What the kill
// leaves must hold no second loadable plug-in nor a partial preset, and the next start must
// remove it. Its own fsync, beside them, tells which renames were flushed with their folder.
#include "InstallerTestSupport.h"
#include "installer/InstallEngine.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

// Set in the forked child only.
std::string gKillAtRenameTo;
bool gKillAfterRename = false;
// Run just before every rename: another installer starting meanwhile.
std::function<void()> gBeforeRename;
// While set, each rename that gives a file its own name (not a hidden temporary's) and each
// flush of a folder, in order: "rename FOLDER" or "flush FOLDER".
bool gRecording = false;
std::vector<std::string> gRecorded;

// The folder open at `fd`, as the system names it.
std::filesystem::path folderAt(int fd) {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
}

void recordRename(int toFolder, const char* to) {
    const std::filesystem::path path(to);
    if (!gRecording || path.filename().string().starts_with('.')) return;
    std::error_code ec;
    const std::filesystem::path folder = toFolder == AT_FDCWD
                                             ? std::filesystem::canonical(path.parent_path(), ec)
                                             : (folderAt(toFolder) / path).parent_path();
    gRecorded.push_back("rename " + folder.string());
}

int renameKilling(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) {
    if (gBeforeRename) gBeforeRename();
    const bool kill = !gKillAtRenameTo.empty() && gKillAtRenameTo == to;
    if (kill && !gKillAfterRename) ::raise(SIGKILL);
    const int result = int(::syscall(SYS_renameat2, fromFolder, from, toFolder, to, flags));
    if (kill && result == 0) ::raise(SIGKILL);
    if (result == 0) recordRename(toFolder, to);
    return result;
}

} // namespace

extern "C" int fsync(int fd) {
    struct stat info {};
    if (gRecording && ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode))
        gRecorded.push_back("flush " + folderAt(fd).string());
    return int(::syscall(SYS_fsync, fd));
}

extern "C" int rename(const char* from, const char* to) noexcept {
    return renameKilling(AT_FDCWD, from, AT_FDCWD, to, 0);
}

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to,
                         unsigned flags) noexcept {
    return renameKilling(fromFolder, from, toFolder, to, flags);
}

extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to) noexcept {
    return renameKilling(fromFolder, from, toFolder, to, 0);
}

namespace ovinstaller {
namespace {

namespace fs = std::filesystem;

// Every path below `root` whose name a CLAP host would load.
std::vector<fs::path> loadable(const fs::path& root) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.path().extension() == ".clap") found.push_back(entry.path());
    return found;
}

TEST(SwapCrash, AKilledSwapLeavesNoSecondPluginAndTheNextStartClearsUp) {
    struct Case {
        const char* what;
        const char* oldItem; // null: nothing installed yet
        bool killAfter;
        const char* expected; // the installed item after the kill; null: none
    };
    const Case cases[] = {
        {"first install, killed before the rename", nullptr, false, nullptr},
        {"update, killed before the exchange", "old library", false, "old library"},
        {"update, killed after the exchange", "old library", true, "new library"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zvtest::TempDir work, tmp;
        zvtest::ScopedEnv tmpdir("TMPDIR", tmp.path().string());
        const fs::path clapFolder = work.path() / ".clap";
        const fs::path target = clapFolder / "Zorvalinth.clap";
        if (c.oldItem) zvtest::writeFile(target, c.oldItem);
        fs::create_directories(clapFolder);
        zvtest::writeZip(work.path() / "clap.zip", {{"Zorvalinth.clap", "new library"}});
        const InstallItem item{"clap.zip", work.path() / "clap.zip", target, "Zorvalinth.clap", {},
                               0};

        ASSERT_EQ(zvtest::inChild([&] {
                      gKillAtRenameTo = target.string();
                      gKillAfterRename = c.killAfter;
                      return runInstall({item}, {}).message;
                  }),
                  zvtest::endedBy(SIGKILL));

        // Only the item itself may carry a loadable name; the staged copy does not.
        const std::vector<fs::path> expectedLoadable =
            c.expected ? std::vector<fs::path>{target} : std::vector<fs::path>{};
        EXPECT_EQ(loadable(clapFolder), expectedLoadable);
        if (c.expected) {
            EXPECT_EQ(zvtest::readFile(target), c.expected);
        }
        EXPECT_GT(zvtest::snapshotTree(clapFolder).size(), expectedLoadable.size())
            << "the killed run left its swap folder";
        EXPECT_FALSE(fs::is_empty(tmp.path())) << "and its staging folder";

        // The next start removes both; the next install then leaves nothing behind.
        removeLeftovers({clapFolder}, {});
        EXPECT_EQ(zvtest::snapshotTree(clapFolder).size(), expectedLoadable.size());
        EXPECT_TRUE(fs::is_empty(tmp.path()));
        ASSERT_EQ(runInstall({item}, {}).code, 0);
        EXPECT_EQ(zvtest::snapshotTree(clapFolder),
                  (std::map<std::string, std::string>{{"Zorvalinth.clap", "file:new library"}}));
        EXPECT_TRUE(fs::is_empty(tmp.path()));
    }
}

// An install reaches the disk whole: every item and preset renamed into its place is flushed with
// its folder after, as a power cut would otherwise lose the rename and keep the old item, or
// none. An update, so that the plug-in is swapped with the one installed.
TEST(SwapCrash, EveryFileRenamedIntoADestinationIsFlushedWithItsFolder) {
    zvtest::TempDir work, tmp;
    zvtest::ScopedEnv tmpdir("TMPDIR", tmp.path().string());
    const fs::path clapFolder = work.path() / ".clap";
    const fs::path presets = work.path() / "Presets";
    zvtest::writeFile(clapFolder / "Zorvalinth.clap", "old library");
    zvtest::writeZip(work.path() / "clap.zip", {{"Zorvalinth.clap", "new library"}});
    zvtest::writeZip(work.path() / "presets.zip",
                     {{"Factory/Bass/Sub.ovpreset", "sub"}, {"User/Default.ovpreset", "default"}});
    const std::vector<InstallItem> items = {
        {"clap.zip",
         work.path() / "clap.zip",
         clapFolder / "Zorvalinth.clap",
         "Zorvalinth.clap",
         {},
         0},
        {"presets.zip", work.path() / "presets.zip", presets, {}, {}, 0}};

    gRecorded.clear();
    gRecording = true;
    const InstallResult result = runInstall(items, {});
    gRecording = false;
    ASSERT_EQ(result.code, 0) << result.message;
    std::map<std::string, bool> flushedSince; // by folder renamed into
    for (const std::string& event : gRecorded) {
        const size_t space = event.find(' ');
        const std::string folder = event.substr(space + 1);
        if (event.starts_with("rename "))
            flushedSince[folder] = false;
        else if (flushedSince.count(folder))
            flushedSince[folder] = true;
    }
    std::map<std::string, bool> destinations; // those of the install, not its staging folder's
    for (const auto& [folder, flushed] : flushedSince)
        if (!folder.starts_with(fs::canonical(tmp.path()).string())) destinations[folder] = flushed;
    const std::string root = fs::canonical(work.path()).string();
    EXPECT_EQ(destinations, (std::map<std::string, bool>{{root + "/.clap", true},
                                                         {root + "/Presets/Factory/Bass", true},
                                                         {root + "/Presets/User", true}}));
}

// A preset is written to a temporary file beside it and renamed into place: killed before that
// rename, the run leaves the temporary, which the next start removes from the preset tree.
TEST(SwapCrash, AKilledPresetWriteLeavesATemporaryTheNextStartRemoves) {
    zvtest::TempDir work, tmp;
    zvtest::ScopedEnv tmpdir("TMPDIR", tmp.path().string());
    const fs::path presets = work.path() / "Presets";
    zvtest::writeZip(work.path() / "presets.zip", {{"Factory/Bass/Sub.ovpreset", "sub"},
                                                   {"Factory/Pads/Warm.ovpreset", "warm"},
                                                   {"User/Default.ovpreset", "default"}});
    const InstallItem item{"presets.zip", work.path() / "presets.zip", presets, {}, {}, 0};

    // An installer starting while this one writes leaves its temporaries alone.
    gBeforeRename = [&] { removeLeftovers({}, presets); };
    const InstallResult undisturbed = runInstall({item}, {});
    gBeforeRename = nullptr;
    ASSERT_EQ(undisturbed.code, 0) << undisturbed.message;
    fs::remove_all(presets);

    ASSERT_EQ(zvtest::inChild([&] {
                  gKillAtRenameTo = "Warm.ovpreset";
                  return runInstall({item}, {}).message;
              }),
              zvtest::endedBy(SIGKILL));
    const auto left = zvtest::snapshotTree(presets / "Factory/Pads");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left.begin()->first.rfind(".zv-install.zv-staged-", 0), 0u) << left.begin()->first;

    removeLeftovers({}, presets);
    EXPECT_EQ(zvtest::snapshotTree(presets),
              (std::map<std::string, std::string>{{"Factory", "folder"},
                                                  {"Factory/Bass", "folder"},
                                                  {"Factory/Bass/Sub.ovpreset", "file:sub"},
                                                  {"Factory/Pads", "folder"}}));
    ASSERT_EQ(runInstall({item}, {}).code, 0);
    EXPECT_EQ(zvtest::snapshotTree(presets / "Factory/Pads"),
              (std::map<std::string, std::string>{{"Warm.ovpreset", "file:warm"}}));
}

} // namespace
} // namespace ovinstaller
