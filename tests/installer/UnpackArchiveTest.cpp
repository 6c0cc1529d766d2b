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

const std::string kLinkAdvice =
    " is a symbolic link, which the installer never writes through: remove it, or put a real "
    "folder in its place, and install again";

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
         "{dest}/sub" + kLinkAdvice,
         [](const fs::path& d, const fs::path& o) { fs::create_directory_symlink(o, d / "sub"); }},
        {"planted file link",
         {{"victim.txt", "mine"}},
         "",
         [](const fs::path& d, const fs::path& o) {
             fs::create_symlink(o / "victim.txt", d / "victim.txt");
         }},
        {"planted link deeper",
         {{"a/b/victim.txt", "owned"}},
         "{dest}/a/b" + kLinkAdvice,
         [](const fs::path& d, const fs::path& o) {
             fs::create_directories(d / "a");
             fs::create_directory_symlink(o, d / "a" / "b");
         }},
        {"planted link as a folder entry",
         {{"sub/", "", Kind::Folder}},
         "{dest}/sub" + kLinkAdvice,
         [](const fs::path& d, const fs::path& o) { fs::create_directory_symlink(o, d / "sub"); }},
        {"file where a folder should be",
         {{"a/b.txt", "new"}},
         "Could not create {dest}/a: Not a directory",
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
        std::string message = c.message;
        for (size_t at; (at = message.find("{dest}")) != std::string::npos;)
            message.replace(at, 6, dest.string());
        if (!c.message.empty()) {
            EXPECT_EQ(error, message);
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

// Archives refused before anything is written: what is no archive, two entries for one place
// (of which the last would silently win), and more bytes than the payload's own copy declares
// or than the ceiling.
TEST_F(UnpackFixture, RefusedArchivesWriteNothing) {
    const std::string kilobyte(1024, 'k');
    struct Case {
        const char* what;
        std::vector<ZipEntry> entries; // empty: a file of no bytes
        std::uint64_t maxUnpackedBytes;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"no bytes", {}, 0, "Could not open test.zip: Not a zip archive"},
        {"a file and a folder of one name",
         {{"Factory/A", "x"}, {"Factory/A/", "", Kind::Folder}},
         0,
         "test.zip has two entries named Factory/A"},
        {"a file below a file",
         {{"Factory", "x"}, {"Factory/A.ovpreset", "y"}},
         0,
         "test.zip has two entries named Factory"},
        {"a folder then a file of its name",
         {{"Factory/Pads/A.ovpreset", "x"}, {"Factory/Pads", "y"}},
         0,
         "test.zip has two entries named Factory/Pads"},
        {"two spellings of one file",
         {{"Factory/A.ovpreset", "x"}, {"Factory/./A.ovpreset", "y"}},
         0,
         "test.zip has two entries named Factory/A.ovpreset"},
        {"more than the payload declares",
         {{"a.bin", kilobyte}, {"b.bin", kilobyte}, {"c.bin", kilobyte}},
         2048,
         "test.zip would unpack to more than 2.0 KB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.entries.empty())
            zvtest::writeFile(archive, "");
        else
            zvtest::writeZip(archive, c.entries);
        std::string error;
        EXPECT_FALSE(unpackArchive(archive, dest, error, {}, c.maxUnpackedBytes));
        EXPECT_EQ(error, c.message);
        EXPECT_TRUE(fs::is_empty(dest));
    }
    // A folder named by an entry and by the files in it is one folder, and what the archive
    // declares is enough.
    std::string error;
    zvtest::writeZip(archive,
                     {{"a/", "", Kind::Folder}, {"a/x.bin", kilobyte}, {"a/y.bin", kilobyte}});
    const std::string bytes = zvtest::readFile(archive);
    const std::uint64_t declared =
        declaredUnpackedBytes({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
    EXPECT_EQ(declared, 2048u);
    EXPECT_TRUE(unpackArchive(archive, dest, error, {}, declared)) << error;
    EXPECT_EQ(declaredUnpackedBytes({}), 0u);
}

// Names libzip keeps apart but that land on one file, and sizes the directory misstates, made by
// editing the bytes of an archive.
TEST_F(UnpackFixture, HandEditedArchivesAreRefused) {
    // Rewrites every occurrence of `from` (same length as `to`) in the archive.
    const auto edit = [&](const std::string& from, const std::string& to) {
        std::string bytes = zvtest::readFile(archive);
        for (size_t at; (at = bytes.find(from)) != std::string::npos;)
            bytes.replace(at, from.size(), to);
        zvtest::writeFile(archive, bytes);
    };
    // The uncompressed size in the central directory's record of the only entry.
    const auto declare = [&](std::uint32_t size) {
        std::string bytes = zvtest::readFile(archive);
        const size_t record = bytes.find("PK\x01\x02");
        ASSERT_NE(record, std::string::npos);
        for (int i = 0; i < 4; ++i)
            bytes[record + 24 + size_t(i)] = char((size >> (8 * i)) & 0xff);
        zvtest::writeFile(archive, bytes);
    };
    std::string error;
    zvtest::writeZip(archive, {{"Factory/A.ovpreset", "first"}, {"Factory/B.ovpreset", "last"}});
    edit("Factory/B.ovpreset", "Factory/A.ovpreset");
    EXPECT_FALSE(unpackArchive(archive, dest, error));
    EXPECT_EQ(error, "test.zip has two entries named Factory/A.ovpreset");
    EXPECT_TRUE(fs::is_empty(dest));

    zvtest::writeZip(archive, {{"bomb.bin", std::string(64 * 1024, 'z')}});
    declare(0xfffffff0u);
    EXPECT_FALSE(unpackArchive(archive, dest, error));
    EXPECT_EQ(error, "test.zip would unpack to more than 1.0 GB");
    declare(100);
    EXPECT_FALSE(unpackArchive(archive, dest, error));
    EXPECT_EQ(error,
              "Could not unpack bomb.bin from test.zip: it holds more than the archive declares");
    EXPECT_TRUE(fs::is_empty(dest));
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
        EXPECT_EQ(path.find(".zv-staged-"), std::string::npos) << path;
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
    EXPECT_EQ(error, "Could not unpack data.bin from test.zip: Zlib error: data error");
    EXPECT_FALSE(fs::exists(dest / "data.bin"));
    EXPECT_TRUE(zvtest::snapshotTree(dest).empty());
}

// An entry larger than the free space: the unpack fails with the system's reason, the old file
// of that name stays whole and no partial or temporary file is left.
TEST(UnpackLimits, EntryLargerThanTheFreeSpaceLeavesTheOldFileWhole) {
    constexpr std::size_t kRoom = 256 * 1024;
    zvtest::TempDir work;
    zvtest::SmallFolder small(kRoom);
    const fs::path archive = work.path() / "presets.zip";
    const std::string big = "Factory/Pads/Shimmer Pad.ovpreset";
    zvtest::writeZip(archive, {{"keep.txt", "small"}, {big, std::string(4 * kRoom, 'z')}});
    zvtest::writeFile(small.path() / big, "old contents");
    const fs::path message = work.path() / "message.txt";
    const int code = zvtest::runLimited(!small.limitedByMount(), kRoom, [&] {
        std::string error;
        const bool ok = unpackArchive(archive, small.path(), error);
        zvtest::writeFile(message, error);
        return ok ? 1 : 0;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(zvtest::readFile(message),
              "Could not unpack " + big + " from presets.zip: " +
                  (small.limitedByMount() ? "No space left on device" : "File too large"));
    EXPECT_EQ(zvtest::readFile(small.path() / big), "old contents");
    EXPECT_EQ(zvtest::readFile(small.path() / "keep.txt"), "small");
    EXPECT_EQ(zvtest::snapshotTree(small.path()).size(), 4u) << "keep.txt, big and its folders";
}

} // namespace
} // namespace ovinstaller
