#include "InstallerTestSupport.h"
#include "installer/InstallEngine.h"

#include <gtest/gtest.h>

namespace ovinstaller {
namespace {

using zvtest::ZipEntry;
using Kind = ZipEntry::Kind;
namespace fs = std::filesystem;

// A work folder holding the archive, the destination "dest" and, beside it, "outside" with a
// file that hostile archives aim at.
struct UnpackFixture : ::testing::Test {
    zvtest::TempDir dir;
    fs::path archive = dir.path() / "test.zip";
    fs::path dest = dir.path() / "dest";
    fs::path outside = dir.path() / "outside";

    void SetUp() override {
        fs::create_directories(dest);
        zvtest::writeFile(outside / "victim.txt", "precious");
    }
    bool unpack(const std::vector<ZipEntry>& entries, std::string& error,
                const std::vector<fs::path>& keep = {}) {
        zvtest::writeZip(archive, entries);
        return unpackArchive(archive, dest, error, keep);
    }
};

TEST(EntryNames, JunkAndSafety) {
    for (const char* junk : {"__MACOSX/a", "__MACOSX/", "a/.DS_Store", "a/._b", "._top"})
        EXPECT_TRUE(isJunkEntry(junk)) << junk;
    for (const char* kept : {"a/__MACOSX/b", "a/b.DS_Store", "a_b"})
        EXPECT_FALSE(isJunkEntry(kept)) << kept;
    for (const char* bad :
         {"", "/a", "\\a", "C:/a", "a:b", "..", "../x", "a/../b", "a\\..\\b", "a/.."})
        EXPECT_FALSE(isSafeEntryName(bad)) << bad;
    for (const char* good : {"a", "a/..b", "a../b", "..er/b", "a/./b", "Factory/Bass/Sub.ovpreset"})
        EXPECT_TRUE(isSafeEntryName(good)) << good;
}

// Archives that try to write outside the destination, or through what is planted in it: each
// ends the unpack with its message, and nothing outside the destination changes.
TEST_F(UnpackFixture, HostileArchivesLeaveEverythingOutsideTheDestinationUntouched) {
    struct Case {
        const char* what;
        std::vector<ZipEntry> entries;
        std::string message; // empty: the unpack succeeds
        void (*plant)(const fs::path& dest, const fs::path& outside) = nullptr;
    };
    const std::vector<Case> cases = {
        {"zip slip",
         {{"../outside/victim.txt", "owned"}},
         "test.zip has a bad entry: ../outside/victim.txt"},
        {"deep zip slip",
         {{"a/../../outside/victim.txt", "owned"}},
         "test.zip has a bad entry: a/../../outside/victim.txt"},
        {"backslash slip",
         {{"a\\..\\..\\outside\\victim.txt", "owned"}},
         "test.zip has a bad entry: a/../../outside/victim.txt"},
        {"absolute",
         {{"/tmp/zv-owned.txt", "owned"}},
         "test.zip has a bad entry: /tmp/zv-owned.txt"},
        {"drive letter", {{"C:/owned.txt", "owned"}}, "test.zip has a bad entry: C:/owned.txt"},
        {"symlink entry then write through it",
         {{"link", "../outside", Kind::Symlink}, {"link/victim.txt", "owned"}},
         ""},
        {"planted folder link",
         {{"sub/victim.txt", "owned"}},
         "Could not unpack sub/victim.txt from test.zip",
         [](const fs::path& d, const fs::path& o) { fs::create_directory_symlink(o, d / "sub"); }},
        {"planted file link",
         {{"victim.txt", "mine"}},
         "",
         [](const fs::path& d, const fs::path& o) {
             fs::create_symlink(o / "victim.txt", d / "victim.txt");
         }},
        {"planted link deeper",
         {{"a/b/victim.txt", "owned"}},
         "Could not unpack a/b/victim.txt from test.zip",
         [](const fs::path& d, const fs::path& o) {
             fs::create_directories(d / "a");
             fs::create_directory_symlink(o, d / "a" / "b");
         }},
        {"planted link as a folder entry",
         {{"sub/", "", Kind::Folder}},
         "Could not create ",
         [](const fs::path& d, const fs::path& o) { fs::create_directory_symlink(o, d / "sub"); }},
        {"file where a folder should be",
         {{"a/b.txt", "new"}},
         "Could not unpack a/b.txt from test.zip",
         [](const fs::path& d, const fs::path&) { zvtest::writeFile(d / "a", "a file"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dest);
        fs::create_directories(dest);
        if (c.plant) c.plant(dest, outside);
        const auto before = zvtest::snapshotTree(dir.path(), "dest");
        std::string error;
        const bool ok = unpack(c.entries, error);
        EXPECT_EQ(ok, c.message.empty()) << error;
        if (!c.message.empty()) {
            EXPECT_TRUE(error.starts_with(c.message)) << error;
        }
        auto after = zvtest::snapshotTree(dir.path(), "dest");
        after.erase("test.zip");
        auto expected = before;
        expected.erase("test.zip");
        EXPECT_EQ(after, expected);
        EXPECT_FALSE(fs::exists("/tmp/zv-owned.txt"));
        // Only regular files and folders are ever created: no link comes from an archive.
        for (const auto& [path, kind] : zvtest::snapshotTree(dest))
            if (kind.starts_with("link:")) {
                EXPECT_TRUE(c.plant != nullptr) << path;
            }
    }
}

TEST_F(UnpackFixture, PlantedFileLinkIsReplacedNotFollowed) {
    fs::create_symlink(outside / "victim.txt", dest / "victim.txt");
    std::string error;
    ASSERT_TRUE(unpack({{"victim.txt", "mine"}}, error)) << error;
    EXPECT_FALSE(fs::is_symlink(dest / "victim.txt"));
    EXPECT_EQ(zvtest::readFile(dest / "victim.txt"), "mine");
    EXPECT_EQ(zvtest::readFile(outside / "victim.txt"), "precious");
}

TEST_F(UnpackFixture, OrdinaryArchiveUnpacksWithItsTreeAndModes) {
    std::string error;
    ASSERT_TRUE(unpack({{"Factory/", "", Kind::Folder},
                        {"Factory/Bass/Sub.ovpreset", "sub"},
                        {"bare/", ""}, // a name ending in '/' is a folder whatever its flags
                        {"__MACOSX/Factory/._Sub.ovpreset", "junk"},
                        {"Factory/.DS_Store", "junk"},
                        {"tool", "#!/bin/sh\n", Kind::File, true},
                        {"a/..b", "dots"}},
                       error))
        << error;
    EXPECT_EQ(zvtest::readFile(dest / "Factory/Bass/Sub.ovpreset"), "sub");
    EXPECT_TRUE(fs::is_directory(dest / "bare"));
    EXPECT_FALSE(fs::exists(dest / "__MACOSX"));
    EXPECT_FALSE(fs::exists(dest / "Factory/.DS_Store"));
    EXPECT_EQ(zvtest::readFile(dest / "a/..b"), "dots");
    const auto perms = fs::status(dest / "tool").permissions();
    EXPECT_NE(perms & fs::perms::owner_exec, fs::perms::none);
    EXPECT_EQ(fs::status(dest / "Factory/Bass/Sub.ovpreset").permissions() & fs::perms::owner_exec,
              fs::perms::none);
    // No temporary file is left beside what was written.
    for (const auto& [path, kind] : zvtest::snapshotTree(dest))
        EXPECT_EQ(path.find(".zv-install-"), std::string::npos) << path;
}

TEST_F(UnpackFixture, FolderWhereAFileShouldBeIsReplacedByTheFile) {
    zvtest::writeFile(dest / "item" / "old.txt", "old");
    std::string error;
    ASSERT_TRUE(unpack({{"item", "new"}}, error)) << error;
    EXPECT_EQ(zvtest::readFile(dest / "item"), "new");
}

TEST_F(UnpackFixture, KeptFilesAreNotOverwrittenWhenTheyExist) {
    zvtest::writeFile(dest / "User/Default.ovpreset", "the user's own");
    zvtest::writeFile(dest / "User/Mine.ovpreset", "mine");
    zvtest::writeFile(dest / "Factory/Bass/Sub.ovpreset", "edited factory preset");
    std::string error;
    ASSERT_TRUE(unpack(
        {{"User/Default.ovpreset", "factory default"}, {"Factory/Bass/Sub.ovpreset", "factory"}},
        error, {"User/Default.ovpreset"}))
        << error;
    EXPECT_EQ(zvtest::readFile(dest / "User/Default.ovpreset"), "the user's own");
    EXPECT_EQ(zvtest::readFile(dest / "User/Mine.ovpreset"), "mine");
    EXPECT_EQ(zvtest::readFile(dest / "Factory/Bass/Sub.ovpreset"), "factory");

    // Without one, the kept file is installed.
    fs::remove(dest / "User/Default.ovpreset");
    ASSERT_TRUE(
        unpack({{"User/Default.ovpreset", "factory default"}}, error, {"User/Default.ovpreset"}));
    EXPECT_EQ(zvtest::readFile(dest / "User/Default.ovpreset"), "factory default");
}

TEST_F(UnpackFixture, BrokenArchivesReportTheirFile) {
    std::string error;
    EXPECT_FALSE(unpackArchive(dir.path() / "missing.zip", dest, error));
    EXPECT_EQ(error, "Could not open missing.zip");
    zvtest::writeFile(archive, "not a zip archive at all");
    EXPECT_FALSE(unpackArchive(archive, dest, error));
    EXPECT_TRUE(error.starts_with("Could not open test.zip: ")) << error;
    // A damaged entry (checksum mismatch) fails its unpack and leaves no file.
    zvtest::writeZip(archive, {{"data.bin", std::string(4096, 'x') + "tail"}});
    std::string bytes = zvtest::readFile(archive);
    const size_t at = bytes.find("data.bin");
    ASSERT_NE(at, std::string::npos);
    bytes[at + 8 + 10] ^= 0x55; // inside the compressed data after the local header's name
    zvtest::writeFile(archive, bytes);
    EXPECT_FALSE(unpackArchive(archive, dest, error));
    EXPECT_EQ(error, "Could not unpack data.bin from test.zip");
    EXPECT_FALSE(fs::exists(dest / "data.bin"));
    EXPECT_TRUE(zvtest::snapshotTree(dest).empty());
}

// An entry larger than the free space: the unpack fails with its message, the old file of that
// name stays whole and no partial or temporary file is left.
TEST(UnpackLimits, EntryLargerThanTheFreeSpaceLeavesTheOldFileWhole) {
    constexpr std::size_t kRoom = 256 * 1024;
    zvtest::TempDir work;
    zvtest::SmallFolder small(kRoom);
    const fs::path archive = work.path() / "big.zip";
    zvtest::writeZip(archive, {{"keep.txt", "small"}, {"big.bin", std::string(4 * kRoom, 'z')}});
    zvtest::writeFile(small.path() / "big.bin", "old contents");
    const int code = zvtest::runLimited(!small.limitedByMount(), kRoom, [&] {
        std::string error;
        if (unpackArchive(archive, small.path(), error)) return 1;
        return error == "Could not unpack big.bin from big.zip" ? 0 : 2;
    });
    EXPECT_EQ(code, 0) << (small.limitedByMount() ? "tmpfs" : "RLIMIT_FSIZE");
    EXPECT_EQ(zvtest::readFile(small.path() / "big.bin"), "old contents");
    EXPECT_EQ(zvtest::readFile(small.path() / "keep.txt"), "small");
    const auto left = zvtest::snapshotTree(small.path());
    EXPECT_EQ(left.size(), 2u);
}

} // namespace
} // namespace ovinstaller
