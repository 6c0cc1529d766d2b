// Replacing files safely, and writing where a path leads: through links, into devices, FIFOs
// and sockets as they are.

#include "platform/os/AtomicFile.h"
#include "support/TempDir.h"

#include <ctime>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

TEST(AtomicFile, ReplacesWholeFilesAndKeepsPermissions) {
    zvtest::TempDir dir;
    const auto file = dir.path() / "sub" / "settings.txt";
    ASSERT_TRUE(ovos::replaceFileAtomically(file, "first"));
    EXPECT_EQ(zvtest::readFile(file), "first");
    chmod(file.c_str(), 0640);
    ASSERT_TRUE(ovos::replaceFileAtomically(file, "second, longer"));
    EXPECT_EQ(zvtest::readFile(file), "second, longer");
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_FALSE(ovos::replaceFileAtomically(dir.path() / "", "x")) << "a folder is no file";
    EXPECT_FALSE(ovos::replaceFileAtomically({}, "x"));

    // A path the user typed: its folder is not made.
    std::error_code error;
    EXPECT_FALSE(ovos::replaceFileAtomically(dir.path() / "typo" / "x.txt", "x", error,
                                             ovos::MissingFolder::Fail));
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "typo"));
}

// Backdates a file (not a link's target) by `seconds`.
void age(const std::filesystem::path& path, int seconds) {
    const timespec then[2] = {{time(nullptr) - seconds, 0}, {time(nullptr) - seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), then, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Writes killed between creating and renaming their temporary leave it behind; the next write
// into the folder removes ours that are old enough, and nothing else.
TEST(AtomicFile, AWriteClearsStaleTemporariesOfKilledWrites) {
    zvtest::TempDir dir;
    const auto at = [&](const char* name) { return dir.path() / name; };
    const int old = ovos::kStaleTemporarySeconds + 60;
    const struct {
        const char* name;
        bool removed;
    } files[] = {
        {"settings.txt.tmp-a1B2c3", true},
        {"Bass.ovpreset.tmp-XYZ789", true},
        {"fresh.txt.tmp-abcdef", false},
        {"short.txt.tmp-abcde", false},
        {"long.txt.tmp-abcdefg", false},
        {"other.txt.tmp-ab_def", false},
        {".tmp-abcdef", false},
        {"plain.txt", false},
    };
    for (const auto& f : files) {
        zvtest::writeFile(at(f.name), "x");
        if (std::string(f.name) != "fresh.txt.tmp-abcdef") age(at(f.name), old);
    }
    // A link named like a temporary, to an old file elsewhere: neither is touched.
    zvtest::TempDir elsewhere;
    zvtest::writeFile(elsewhere.path() / "target", "keep");
    age(elsewhere.path() / "target", old);
    std::filesystem::create_symlink(elsewhere.path() / "target", at("link.txt.tmp-qwerty"));
    age(at("link.txt.tmp-qwerty"), old);
    std::filesystem::create_directory(at("folder.tmp-fold3r"));

    ASSERT_TRUE(ovos::replaceFileAtomically(at("settings.txt"), "new"));
    for (const auto& f : files)
        EXPECT_EQ(std::filesystem::exists(at(f.name)), !f.removed) << f.name;
    EXPECT_TRUE(std::filesystem::is_symlink(at("link.txt.tmp-qwerty")));
    EXPECT_EQ(zvtest::readFile(elsewhere.path() / "target"), "keep");
    EXPECT_TRUE(std::filesystem::is_directory(at("folder.tmp-fold3r")));

    // Through a folder that is a link, nothing is removed.
    std::filesystem::create_symlink(dir.path(), elsewhere.path() / "linked");
    zvtest::writeFile(at("again.txt.tmp-zzzzzz"), "x");
    age(at("again.txt.tmp-zzzzzz"), old);
    EXPECT_EQ(ovos::removeStaleTemporaries(elsewhere.path() / "linked"), 0);
    EXPECT_EQ(ovos::removeStaleTemporaries(dir.path()), 1);
}

// What the path itself is, its links not followed.
mode_t kindOf(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & S_IFMT : 0;
}

// A link stays a link: the file it leads to is replaced in its own folder, where the temporary
// goes too. A link whose end does not exist makes the file there, as the shell does.
TEST(AtomicFile, WritesThroughALinkIntoTheFileItLeadsTo) {
    zvtest::TempDir dir;
    zvtest::TempDir synced;
    const fs::path kept = synced.path() / "Lead.ovpreset";
    zvtest::writeFile(kept, "old");
    ::chmod(kept.c_str(), 0640);
    fs::create_symlink(kept, dir.path() / "Lead.ovpreset");
    ASSERT_TRUE(ovos::replaceFileAtomically(dir.path() / "Lead.ovpreset", "new"));
    EXPECT_EQ(kindOf(dir.path() / "Lead.ovpreset"), S_IFLNK);
    EXPECT_EQ(zvtest::readFile(kept), "new");
    struct stat info {};
    ASSERT_EQ(::stat(kept.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(std::distance(fs::directory_iterator(synced.path()), fs::directory_iterator()), 1)
        << "no temporary left";

    // Relative links, one leading to the next, the last to nothing yet.
    fs::create_directory(dir.path() / "sub");
    fs::create_symlink("sub/b", dir.path() / "a");
    fs::create_symlink("c.txt", dir.path() / "sub" / "b");
    ASSERT_TRUE(ovos::replaceFileAtomically(dir.path() / "a", "made"));
    EXPECT_EQ(kindOf(dir.path() / "a"), S_IFLNK);
    EXPECT_EQ(kindOf(dir.path() / "sub" / "b"), S_IFLNK);
    EXPECT_EQ(zvtest::readFile(dir.path() / "sub" / "c.txt"), "made");

    fs::create_symlink("loop2", dir.path() / "loop1");
    fs::create_symlink("loop1", dir.path() / "loop2");
    std::error_code error;
    EXPECT_FALSE(ovos::replaceFileAtomically(dir.path() / "loop1", "x", error));
    EXPECT_EQ(error, std::errc::too_many_symbolic_link_levels);
}

// A folder, through a link too, and a file its user may not write are refused and left as
// they are.
TEST(AtomicFile, RefusesFoldersAndFilesTheUserMayNotWrite) {
    zvtest::TempDir dir;
    fs::create_directory(dir.path() / "folder");
    fs::create_directory_symlink(dir.path() / "folder", dir.path() / "link");
    for (const char* name : {"folder", "link"}) {
        std::error_code error;
        EXPECT_FALSE(ovos::replaceFileAtomically(dir.path() / name, "x", error)) << name;
        EXPECT_EQ(error, std::errc::is_a_directory) << name;
    }
    EXPECT_TRUE(fs::is_directory(dir.path() / "folder"));
    EXPECT_EQ(kindOf(dir.path() / "link"), S_IFLNK);

    if (::geteuid() == 0) return; // root writes any file
    const fs::path locked = dir.path() / "locked.txt";
    zvtest::writeFile(locked, "keep");
    ::chmod(locked.c_str(), 0444);
    std::error_code error;
    EXPECT_FALSE(ovos::replaceFileAtomically(locked, "x", error));
    EXPECT_EQ(error, std::errc::permission_denied);
    EXPECT_EQ(zvtest::readFile(locked), "keep");
}

// Everything that can be read from `fd` now, up to its end; closes it.
std::string drain(int fd) {
    std::string bytes;
    char buffer[4096];
    for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, size_t(n));
    if (fd >= 0) ::close(fd);
    return bytes;
}

// A FIFO and a socket are no files to replace: the bytes go to whoever reads them, and the node
// stays. The reading ends are open before the write and never wait; nor does a write into a
// FIFO that nobody reads.
TEST(AtomicFile, WritesIntoAFifoAndASocketAsTheyAre) {
    zvtest::TempDir dir;
    const fs::path fifo = dir.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int fifoReader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_TRUE(ovos::replaceFileAtomically(fifo, "through a FIFO"));
    EXPECT_EQ(drain(fifoReader), "through a FIFO");
    EXPECT_EQ(kindOf(fifo), S_IFIFO);
    std::error_code error;
    EXPECT_FALSE(ovos::replaceFileAtomically(fifo, "to nobody", error)) << "never waits";
    EXPECT_EQ(error, std::errc::no_such_device_or_address);
    EXPECT_EQ(kindOf(fifo), S_IFIFO);

    const fs::path socketPath = dir.path() / "socket";
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socketPath.native().copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    ASSERT_TRUE(ovos::replaceFileAtomically(socketPath, "through a socket"));
    EXPECT_EQ(drain(::accept(listener, nullptr, nullptr)), "through a socket");
    ::close(listener);
    EXPECT_EQ(kindOf(socketPath), S_IFSOCK);
}

// A device node of the test's own, which only root may make: written, never replaced.
TEST(AtomicFile, WritesIntoADeviceAsItIs) {
    zvtest::TempDir dir;
    const fs::path null = dir.path() / "null";
    if (::geteuid() != 0 || ::mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "making a device node needs root";
    ASSERT_TRUE(ovos::replaceFileAtomically(null, "into the device"));
    EXPECT_EQ(kindOf(null), S_IFCHR);
}

} // namespace
