#include "installer/StagingFolder.h"
#include "InstallerTestSupport.h"
#include "installer/Payload.h"
#include "installer/payload/ExtractPayload.h"

#include <algorithm>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ovinstaller {
namespace {

namespace fs = std::filesystem;

TEST(StagingFolder, PrivateUniqueAndRemovedExactlyOnce) {
    zvtest::TempDir tmp;
    zvtest::ScopedEnv tmpdir("TMPDIR", tmp.path().string());
    std::string error;
    fs::path made;
    {
        StagingFolder a = makeStagingFolder(error);
        StagingFolder b = makeStagingFolder(error);
        ASSERT_FALSE(a.path().empty()) << error;
        EXPECT_NE(a.path(), b.path());
        EXPECT_EQ(a.path().parent_path(), tmp.path());
        EXPECT_TRUE(a.path().filename().string().starts_with("ov_installer2."));
        struct stat info {};
        ASSERT_EQ(::stat(a.path().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0700u);
        made = a.path();
        zvtest::writeFile(made / "inner/file", "x");

        StagingFolder moved(std::move(a));
        EXPECT_TRUE(a.path().empty()); // the source no longer owns it
        EXPECT_EQ(moved.path(), made);
        b = std::move(moved); // b's own folder goes, b now owns the first one
        EXPECT_TRUE(fs::exists(made));
        EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()), 1);
    }
    EXPECT_FALSE(fs::exists(made));
    EXPECT_TRUE(fs::is_empty(tmp.path()));
}

TEST(StagingFolder, UnusableTemporaryFolderIsReported) {
    zvtest::TempDir tmp;
    zvtest::writeFile(tmp.path() / "file", "x");
    zvtest::ScopedEnv tmpdir("TMPDIR", (tmp.path() / "file").string());
    std::string error;
    EXPECT_TRUE(makeStagingFolder(error).path().empty());
    EXPECT_EQ(error, "Not a directory");
}

// What a killed run left is removed at the next start: only folders the installer made (named by
// its prefix and six random letters, marked as its own), its user's, that no running installer
// holds; never a folder only named alike, nor what a link points at.
TEST(StagingFolder, LeftoversOfKilledRunsAreRemovedAndNothingElse) {
    zvtest::TempDir parent, outside;
    zvtest::writeFile(outside.path() / "victim", "precious");
    const fs::path p = parent.path();
    std::string error;
    std::vector<fs::path> killed;
    for (const char* copy : {"a killed run's copy", "an older run's copy"}) {
        StagingFolder left = makeStagingFolderIn(p, kSwapPrefix, error);
        ASSERT_FALSE(left.path().empty()) << error;
        zvtest::writeFile(left.path() / "new", copy);
        killed.push_back(left.path());
        left.release(); // as a killed run leaves it: made and marked, no longer held
    }
    fs::create_directory_symlink(outside.path(), killed[1] / "into-outside");
    fs::create_directory_symlink(outside.path(), p / ".zv-install-link01");
    zvtest::writeFile(p / ".zv-install-file01", "a file of that name");
    zvtest::writeFile(p / ".zv-install-a1B2c3/new", "a user's folder named alike");
    // A marker copied from another folder does not make a folder the installer's.
    fs::copy(killed[0], p / ".zv-install-Copy01");
    for (const char* other : {".zv-install-abc", ".zv-install-abcdefg", ".zv-install-ab.def",
                              "zv-install-abcdef", "ov_installer2.abcdef"})
        fs::create_directories(p / other);
    const StagingFolder running = makeStagingFolderIn(p, kSwapPrefix, error);
    ASSERT_FALSE(running.path().empty()) << error;
    zvtest::writeFile(running.path() / "new", "another installer's copy in progress");

    EXPECT_EQ(removeLeftStagingFolders(p, kSwapPrefix), 2);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(p))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected = {".zv-install-Copy01",  ".zv-install-a1B2c3",
                                         ".zv-install-ab.def",  ".zv-install-abc",
                                         ".zv-install-abcdefg", ".zv-install-file01",
                                         ".zv-install-link01",  "ov_installer2.abcdef",
                                         "zv-install-abcdef",   running.path().filename().string()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
    EXPECT_EQ(zvtest::readFile(outside.path() / "victim"), "precious");
    EXPECT_EQ(zvtest::readFile(running.path() / "new"), "another installer's copy in progress");
    EXPECT_EQ(removeLeftStagingFolders(p / "missing", kSwapPrefix), 0);
}

// The temporary files of preset writes a killed run left go at the next start, at any depth of
// the preset tree, the installer's and any other writer's: only regular files named as held
// temporaries, its user's own, that no running write holds; never through a link.
TEST(StagingFolder, LeftTemporaryFilesAreRemovedAndNothingElse) {
    zvtest::TempDir tree, outside;
    const fs::path p = tree.path();
    zvtest::writeFile(outside.path() / ".zv-install.zv-staged-0badf0", "beyond a link");
    const std::vector<std::string> removed = {".zv-install.zv-staged-0123ab",
                                              "Factory/Pads/.Warm.ovpreset.zv-staged-bfEaec",
                                              "Artist/Kai/Deep/.zv-install.zv-staged-ffffff"};
    const std::vector<std::string> kept = {"Factory/Pads/Warm.ovpreset",
                                           ".zv-install.zv-staged-0123a",
                                           ".zv-install.zv-staged-0123a-",
                                           "zv-install.zv-staged-0123ab",
                                           ".zv-install-0123abcd",
                                           "User/Default.ovpreset",
                                           "User/.zv-install.zv-staged-Live22"};
    for (const auto& names : {removed, kept})
        for (const std::string& name : names)
            zvtest::writeFile(p / name, "x");
    fs::create_directories(p / "Factory/.zv-install.zv-staged-000000"); // a folder of that name
    fs::create_symlink(outside.path() / ".zv-install.zv-staged-0badf0",
                       p / "User/.zv-install.zv-staged-111111");
    fs::create_directory_symlink(outside.path(), p / "Linked");
    // A running write holds its temporary locked.
    const UniqueFd live(::open((p / "User/.zv-install.zv-staged-Live22").c_str(), O_RDONLY));
    ASSERT_EQ(::flock(live.get(), LOCK_EX | LOCK_NB), 0);
    if (::geteuid() == 0) { // another user's temporary is theirs to clear
        zvtest::writeFile(p / "User/.zv-install.zv-staged-333333", "x");
        ASSERT_EQ(::chown((p / "User/.zv-install.zv-staged-333333").c_str(), 65534, 65534), 0);
    }
    const auto before = zvtest::snapshotTree(p);

    EXPECT_EQ(removeLeftTemporaryFiles(p), 3);
    auto expected = before;
    for (const std::string& name : removed)
        expected.erase(name);
    EXPECT_EQ(zvtest::snapshotTree(p), expected);
    EXPECT_EQ(zvtest::readFile(outside.path() / ".zv-install.zv-staged-0badf0"), "beyond a link");
    EXPECT_EQ(removeLeftTemporaryFiles(p / "missing"), 0);
}

TEST(Payload, WritesOnlyWholeNonEmptyFilesAndNeverThroughLinks) {
    zvtest::TempDir folder, outside;
    zvtest::writeFile(outside.path() / "victim", "precious");
    fs::create_symlink(outside.path() / "victim", folder.path() / "presets.zip");
    const unsigned char bytes[] = "archive bytes";
    const PayloadEntry entries[] = {{"clap.zip", bytes, 13},
                                    {"standalone.zip", bytes, 0},
                                    {"presets.zip", bytes, 13},
                                    {"CHANGELOG.md", nullptr, 0}};
    writePayload(folder.path(), entries);
    EXPECT_EQ(zvtest::readFile(folder.path() / "clap.zip"), "archive bytes");
    EXPECT_FALSE(fs::exists(folder.path() / "standalone.zip"));
    EXPECT_FALSE(fs::exists(folder.path() / "CHANGELOG.md"));
    EXPECT_EQ(zvtest::readFile(outside.path() / "victim"), "precious");
}

TEST(Payload, TheBuildsOwnPayload) {
    const fs::path folder = extractPayload();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(extractPayload(), folder);
    EXPECT_TRUE(fs::is_regular_file(folder / "clap.zip"));
    EXPECT_TRUE(fs::is_regular_file(folder / "presets.zip"));
    EXPECT_TRUE(fs::is_regular_file(folder / "CHANGELOG.md"));
    bool standaloneBuilt = false;
    for (const PayloadEntry& e : payloadEntries())
        if (std::string(e.fileName) == "standalone.zip") standaloneBuilt = e.size > 0;
    EXPECT_EQ(fs::exists(folder / "standalone.zip"), standaloneBuilt);
}

} // namespace
} // namespace ovinstaller
