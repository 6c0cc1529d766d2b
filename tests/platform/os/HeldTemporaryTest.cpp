#include "platform/os/HeldTemporary.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <csignal>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using Kind = ovos::HeldTemporary::Kind;

constexpr std::string_view kMark = "zv-test-";

std::set<std::string> entriesOf(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

ovos::HeldTemporary made(const fs::path& in, Kind kind, std::string_view stem = {}) {
    std::error_code error;
    ovos::HeldTemporary temporary = ovos::HeldTemporary::create(in, kind, stem, kMark, 0666, error);
    EXPECT_TRUE(temporary.held()) << error.message();
    return temporary;
}

// A private folder, gone with all it holds (a folder inside, a link never followed) when its
// holder ends; handed over once by a move.
TEST(HeldTemporary, AFolderIsPrivateAndGoesWithAllItHolds) {
    zvtest::TempDir dir, outside;
    zvtest::writeFile(outside.path() / "victim", "precious");
    fs::path path;
    {
        ovos::HeldTemporary first = made(dir.path(), Kind::Folder);
        path = first.path();
        EXPECT_EQ(path.parent_path(), dir.path());
        EXPECT_EQ(path.filename().string().size(), kMark.size() + 6);
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0700u);
        zvtest::writeFile(path / "deep/er/file", "x");
        fs::create_directory_symlink(outside.path(), path / "deep/outside");
        const ovos::HeldTemporary moved = std::move(first);
        EXPECT_FALSE(first.held());
        EXPECT_EQ(moved.path(), path);
    }
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(entriesOf(dir.path()).empty());
    EXPECT_EQ(zvtest::readFile(outside.path() / "victim"), "precious");
}

// A sweep takes only what a run of this program made and nobody holds: never a folder or file
// merely named alike (a user's "zv-test-output"), nor one whose marker was copied from another.
// A folder that a run killed while it was made or removed, at its partial name, goes whether it
// is marked or not.
TEST(HeldTemporary, ASweepRemovesOnlyWhatAKilledRunOfItsOwnLeft) {
    zvtest::TempDir dir;
    const fs::path d = dir.path();
    ovos::HeldTemporary killedFolder = made(d, Kind::Folder);
    ovos::HeldTemporary killedFile = made(d, Kind::File, ".song.wav");
    const fs::path killed[] = {killedFolder.path(), killedFile.path()};
    zvtest::writeFile(killed[0] / "half", "x");
    killedFolder.release(); // as a killed run leaves them
    killedFile.release();
    fs::create_directory(d / ".zv-test-Born12.zv-partial");
    zvtest::writeFile(d / ".zv-test-Gone34.zv-partial/half", "x");
    const ovos::HeldTemporary live = made(d, Kind::Folder);
    zvtest::writeFile(d / "zv-test-output/notes.txt", "a user's own");
    zvtest::writeFile(d / "zv-test-batch1/notes.txt", "a user's own");
    fs::create_directory(d / "zv-test-empty1");
    fs::create_directory(d / ".zv-test-empty1");
    fs::create_directory(d / ".zv-test-empty.zv-partial");
    fs::copy(killed[0], d / "zv-test-Copied");
    const std::set<std::string> kept = {"zv-test-output",
                                        "zv-test-batch1",
                                        "zv-test-empty1",
                                        ".zv-test-empty1",
                                        ".zv-test-empty.zv-partial",
                                        "zv-test-Copied",
                                        live.path().filename().string()};

    EXPECT_EQ(ovos::removeAbandonedTemporaries(d, Kind::File, kMark), 1);
    EXPECT_EQ(ovos::removeAbandonedTemporaries(d, Kind::Folder, kMark), 3);
    EXPECT_EQ(entriesOf(d), kept);
    EXPECT_EQ(zvtest::readFile(d / "zv-test-output/notes.txt"), "a user's own");
}

// Ctrl-C, SIGTERM, a closed terminal or a file past the size limit removes every temporary under
// way, folders with what they hold, and the program still ends by that signal.
TEST(HeldTemporary, ATerminatingSignalRemovesEveryTemporaryUnderWay) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ}) {
        SCOPED_TRACE(strsignal(signal));
        zvtest::TempDir dir;
        zvtest::ChildProcess child([&] {
            ::signal(signal, SIG_DFL); // as a program starts
            const rlimit noCore{0, 0}; // SIGXFSZ would leave one
            ::setrlimit(RLIMIT_CORE, &noCore);
            ovos::removeTemporariesOnTermination();
            const ovos::HeldTemporary folder = made(dir.path(), Kind::Folder);
            zvtest::writeFile(folder.path() / "inner/file", "x");
            const ovos::HeldTemporary file = made(dir.path(), Kind::File, ".a.state");
            zvtest::tellParentReady();
            for (;;)
                ::pause();
            return std::string();
        });
        ASSERT_TRUE(child.awaitReady());
        EXPECT_EQ(entriesOf(dir.path()).size(), 2u);
        child.signal(signal);
        EXPECT_EQ(child.outcome(), zvtest::endedBy(signal));
        EXPECT_TRUE(entriesOf(dir.path()).empty());
    }
}

// The folders a run made for its outputs go with it while they hold nothing but its temporaries,
// which go first: when it ends by itself (the object goes) and when a terminating signal ends it.
// One that holds anything else stays, and so do the folders it lies in; one listed but never made
// (a run stopped as it made them) is passed over.
TEST(MadeFolders, GoWithTheRunWhileTheyHoldNothingElse) {
    for (const int signal : {0, SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal == 0 ? "the run ends by itself" : strsignal(signal));
        zvtest::TempDir dir;
        const fs::path d = dir.path();
        zvtest::ChildProcess child([&] {
            if (signal != 0) {
                ::signal(signal, SIG_DFL); // as a program starts
                ovos::removeTemporariesOnTermination();
            }
            const ovos::MadeFolders out(
                {d / "out", d / "out/candidates", d / "out/candidates/new"});
            const ovos::MadeFolders kept({d / "kept", d / "kept/inner"});
            fs::create_directories(d / "out/candidates");
            fs::create_directories(d / "kept/inner");
            zvtest::writeFile(d / "kept/inner/notes.txt", "a user's own");
            const ovos::HeldTemporary list = made(d / "out/candidates", Kind::File, ".list");
            zvtest::tellParentReady();
            while (signal != 0)
                ::pause();
            return std::string("ended");
        });
        ASSERT_TRUE(child.awaitReady());
        if (signal != 0) child.signal(signal);
        EXPECT_EQ(child.outcome(), signal == 0 ? "ended" : zvtest::endedBy(signal));
        EXPECT_EQ(entriesOf(d), (std::set<std::string>{"kept"}));
        EXPECT_EQ(zvtest::readFile(d / "kept/inner/notes.txt"), "a user's own");
    }
}

} // namespace
