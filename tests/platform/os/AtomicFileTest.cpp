// Replacing files safely, and writing where a path leads: through links, into devices, FIFOs
// and sockets as they are.

#include "platform/os/AtomicFile.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <initializer_list>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <set>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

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

// The names in `folder`, hidden ones included.
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// The one temporary in `folder` beside `kept`.
std::string temporaryIn(const fs::path& folder, const std::set<std::string>& kept = {}) {
    std::string found;
    for (const std::string& name : namesIn(folder))
        if (!kept.contains(name)) found += name;
    return found;
}

// Half an hour: older than any clean-up by age would have taken for a write under way.
constexpr int kLongAgo = 1800;

// A write whose temporary is held by its writer is under way, however old the temporary is and
// whichever program writes it: the clean-up leaves it. Once the writer is killed its temporary
// is removed at once, and a temporary nobody holds never stays.
TEST(AtomicFile, TheCleanUpLeavesTemporariesOfRunningWritesWhateverTheirAge) {
    zvtest::TempDir dir;
    const auto at = [&](const std::string& name) { return dir.path() / name; };
    zvtest::ChildProcess writer([&] {
        ovos::StagedFile file(at("long.tsv"));
        (void)file.write("a table written over many minutes");
        zvtest::tellParentReady();
        ::pause();
        return std::string("not killed");
    });
    ASSERT_TRUE(writer.awaitReady());
    const std::string held = temporaryIn(dir.path());
    ASSERT_EQ(held.rfind(".long.tsv.zv-staged-", 0), 0u) << held;
    age(at(held), kLongAgo);
    ovos::StagedFile own(at("own.tsv")); // this program's, as long
    ASSERT_TRUE(own.write("begun"));
    const std::string ownTemporary = temporaryIn(dir.path(), {held});
    age(at(ownTemporary), kLongAgo);

    ASSERT_TRUE(ovos::replaceFileAtomically(at("other.wav"), "another write in the folder"));
    EXPECT_EQ(ovos::removeStaleTemporaries(dir.path()), 0);
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{held, ownTemporary, "other.wav"}));
    ASSERT_TRUE(own.commit());
    EXPECT_EQ(zvtest::readFile(at("own.tsv")), "begun");

    writer.signal(SIGKILL);
    EXPECT_EQ(writer.outcome(), zvtest::endedBy(SIGKILL));
    EXPECT_EQ(ovos::removeStaleTemporaries(dir.path()), 1) << "the killed writer's, at once";
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"other.wav", "own.tsv"}));
}

// Writes killed between creating and renaming their temporary leave it behind; the next write
// into the folder removes those of ours, and never a user's own file, however much its name
// looks like a temporary.
TEST(AtomicFile, AWriteClearsOnlyItsOwnLeftTemporaries) {
    zvtest::TempDir dir;
    const auto at = [&](const std::string& name) { return dir.path() / name; };
    // A write killed outright, where no clean-up can run.
    EXPECT_EQ(zvtest::inChild([&] {
                  ovos::StagedFile file(at("killed.wav"));
                  (void)file.write("half a render");
                  ::raise(SIGKILL);
                  return std::string("not killed");
              }),
              zvtest::endedBy(SIGKILL));
    const std::string killed = temporaryIn(dir.path());
    EXPECT_EQ(killed.rfind(".killed.wav.zv-staged-", 0), 0u) << killed;

    const struct {
        const char* name;
        bool removed;
    } files[] = {
        {".settings.txt.zv-staged-a1B2c3", true},
        {".Bass.ovpreset.zv-staged-XYZ789", true},
        // A user's own files.
        {"notes.tmp-abc123", false},
        {"settings.txt.tmp-a1B2c3", false},
        {"notes.zv-staged-abc123", false},
        {".zv-staged-abcdef", false},
        {".short.txt.zv-staged-abcde", false},
        {".long.txt.zv-staged-abcdefg", false},
        {".other.txt.zv-staged-ab_def", false},
        {"plain.txt", false},
    };
    for (const auto& f : files) {
        zvtest::writeFile(at(f.name), "x");
        age(at(f.name), kLongAgo);
    }
    // A link named like a temporary, to a file elsewhere: neither is touched.
    zvtest::TempDir elsewhere;
    zvtest::writeFile(elsewhere.path() / "target", "keep");
    fs::create_symlink(elsewhere.path() / "target", at(".link.txt.zv-staged-qwerty"));
    fs::create_directory(at(".folder.zv-staged-fold3r"));
    ASSERT_EQ(::mkfifo(at(".fifo.txt.zv-staged-f1f0f1").c_str(), 0600), 0);

    ASSERT_TRUE(ovos::replaceFileAtomically(at("other.wav"), "new"));
    EXPECT_FALSE(fs::exists(at(killed)));
    for (const auto& f : files)
        EXPECT_EQ(fs::exists(at(f.name)), !f.removed) << f.name;
    EXPECT_TRUE(fs::is_symlink(at(".link.txt.zv-staged-qwerty")));
    EXPECT_EQ(zvtest::readFile(elsewhere.path() / "target"), "keep");
    EXPECT_TRUE(fs::is_directory(at(".folder.zv-staged-fold3r")));
    EXPECT_TRUE(fs::is_fifo(at(".fifo.txt.zv-staged-f1f0f1")));

    // Through a folder that is a link, nothing is removed.
    fs::create_symlink(dir.path(), elsewhere.path() / "linked");
    zvtest::writeFile(at(".again.txt.zv-staged-zzzzzz"), "x");
    EXPECT_EQ(ovos::removeStaleTemporaries(elsewhere.path() / "linked"), 0);
    EXPECT_EQ(ovos::removeStaleTemporaries(dir.path()), 1);
}

// A write stopped by Ctrl-C, SIGTERM, a closed terminal or the file size limit removes its
// temporaries, the staged files moved about included, and the program still ends by that
// signal. The file replaced stays as it was.
TEST(AtomicFile, ATerminatingSignalRemovesTheTemporariesOfWritesUnderWay) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ}) {
        SCOPED_TRACE(strsignal(signal));
        zvtest::TempDir dir;
        zvtest::writeFile(dir.path() / "song.wav", "the old song");
        zvtest::ChildProcess child([&] {
            ::signal(signal, SIG_DFL); // as a program starts
            const rlimit noCore{0, 0}; // SIGXFSZ would leave one
            ::setrlimit(RLIMIT_CORE, &noCore);
            ovos::removeTemporariesOnTermination();
            std::vector<ovos::StagedFile> staged;
            for (const char* name : {"song.wav", "a.state", "b.state"}) {
                staged.emplace_back(dir.path() / name); // moves the earlier ones
                (void)staged.back().write("part of it");
            }
            zvtest::tellParentReady();
            for (;;)
                ::pause();
            return std::string();
        });
        ASSERT_TRUE(child.awaitReady());
        EXPECT_EQ(namesIn(dir.path()).size(), 4u) << "the song and three temporaries";
        child.signal(signal);
        EXPECT_EQ(child.outcome(), zvtest::endedBy(signal));
        EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"song.wav"});
        EXPECT_EQ(zvtest::readFile(dir.path() / "song.wav"), "the old song");
    }
}

volatile std::sig_atomic_t gStopAsked = 0;

// A program that handles SIGTERM itself, or ignores SIGINT (as a job started in the background
// does), keeps doing so: its own handler ends the write, whose temporary its clean-up removes.
TEST(AtomicFile, SignalsAProgramHandlesOrIgnoresStayItsOwn) {
    zvtest::TempDir dir;
    zvtest::ChildProcess child([&] {
        ::signal(SIGTERM, [](int) { gStopAsked = 1; });
        ::signal(SIGINT, SIG_IGN);
        ovos::removeTemporariesOnTermination();
        {
            ovos::StagedFile file(dir.path() / "settings.txt");
            (void)file.write("half");
            zvtest::tellParentReady();
            while (!gStopAsked)
                ::usleep(1000);
        }
        return std::string("ended by its own handler");
    });
    ASSERT_TRUE(child.awaitReady());
    child.signal(SIGINT);
    ::usleep(100 * 1000);
    EXPECT_TRUE(child.running()) << "SIGINT stays ignored";
    child.signal(SIGTERM);
    EXPECT_EQ(child.outcome(), "ended by its own handler");
    EXPECT_TRUE(namesIn(dir.path()).empty());
}

// The permission bits of `path`.
unsigned modeOf(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// A new file is as private as the user's umask says; a replaced one keeps its own bits, whatever
// the umask.
TEST(AtomicFile, NewFilesFollowTheUmaskAndReplacedOnesKeepTheirMode) {
    zvtest::TempDir dir;
    const mode_t before = ::umask(022);
    const struct {
        mode_t umask;
        unsigned mode;
    } cases[] = {{077, 0600}, {022, 0644}, {002, 0664}, {027, 0640}};
    for (const auto& c : cases) {
        ::umask(c.umask);
        const fs::path file = dir.path() / ("new-" + std::to_string(c.umask));
        ASSERT_TRUE(ovos::replaceFileAtomically(file, "x"));
        EXPECT_EQ(modeOf(file), c.mode) << std::oct << c.umask;
        ovos::StagedFile streamed(dir.path() / ("streamed-" + std::to_string(c.umask)));
        ASSERT_TRUE(streamed.write("x") && streamed.commit());
        EXPECT_EQ(modeOf(streamed.path()), c.mode) << std::oct << c.umask;
    }
    ::umask(077);
    const fs::path shared = dir.path() / "shared.txt";
    zvtest::writeFile(shared, "old");
    ::chmod(shared.c_str(), 0664);
    ASSERT_TRUE(ovos::replaceFileAtomically(shared, "new"));
    EXPECT_EQ(modeOf(shared), 0664u);
    ::umask(before);
}

// What root replaces of a user's (a `sudo` run over the user's render, say) stays the user's, with
// its group and mode, through a link too; root's new files are root's.
TEST(AtomicFile, RootReplacingAUsersFileKeepsItsOwnerAndGroup) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may hand a file to another user";
    zvtest::TempDir dir;
    constexpr uid_t kUser = 12345;
    constexpr gid_t kGroup = 23456;
    const fs::path file = dir.path() / "song.wav";
    zvtest::writeFile(file, "the user's");
    ASSERT_EQ(::chown(file.c_str(), kUser, kGroup), 0);
    ASSERT_EQ(::chmod(file.c_str(), 02640), 0);
    fs::create_symlink(file, dir.path() / "link.wav");
    for (const char* name : {"song.wav", "link.wav"}) {
        ASSERT_TRUE(ovos::replaceFileAtomically(dir.path() / name, name)) << name;
        struct stat info {};
        ASSERT_EQ(::stat(file.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, kUser) << name;
        EXPECT_EQ(info.st_gid, kGroup) << name;
        EXPECT_EQ(info.st_mode & 07777, 02640u) << name;
        EXPECT_EQ(zvtest::readFile(file), name);
    }
    ASSERT_TRUE(ovos::replaceFileAtomically(dir.path() / "new.wav", "root's"));
    struct stat info {};
    ASSERT_EQ(::stat((dir.path() / "new.wav").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 0u);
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

// Why a write failed, as the user is told: where the fault lies in a folder, the folder is
// named, the one a link leads into included.
TEST(AtomicFile, SaysWhyAWriteFailedNamingTheFolderAtFault) {
    zvtest::TempDir dir;
    const fs::path d = dir.path();
    zvtest::writeFile(d / "file", "x");
    fs::create_directory(d / "folder");
    fs::create_symlink("nodir/m", d / "ln3");
    ASSERT_EQ(::mkfifo((d / "fifo").c_str(), 0600), 0);
    const struct {
        fs::path path;
        std::string problem;
    } cases[] = {
        {d / "ln3", "the folder " + (d / "nodir").string() + " does not exist"},
        {d / "typo" / "x.wav", "the folder " + (d / "typo").string() + " does not exist"},
        {d / "file" / "x.wav", (d / "file").string() + " is not a folder"},
        {d / "folder", "Is a directory"},
        {d / "fifo", "no program reads from this FIFO"},
    };
    for (const auto& c : cases) {
        std::string problem;
        EXPECT_FALSE(ovos::writeGivenPath(c.path, "x", problem)) << c.path;
        EXPECT_EQ(problem, c.problem);
    }
    EXPECT_FALSE(fs::exists(d / "nodir"));
    EXPECT_FALSE(fs::exists(d / "typo"));
}

// A file the user may write, in a folder they may not, is refused (it is replaced through a new
// file made beside it), and the folder is said to be the cause; as for a new file there. A file
// the user may not write is the cause itself.
TEST(AtomicFile, AFolderTheUserMayNotWriteIsNamedAsTheCause) {
    zvtest::TempDir dir;
    const fs::path ro = dir.path() / "ro";
    fs::create_directory(ro);
    zvtest::writeFile(ro / "song.wav", "old");
    zvtest::writeFile(ro / "locked.wav", "old");
    ::chmod((ro / "locked.wav").c_str(), 0444);
    ::chmod(ro.c_str(), 0555);
    if (::geteuid() == 0) {
        for (const fs::path& p : {dir.path(), ro, ro / "song.wav", ro / "locked.wav"})
            ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0) << p;
    }
    const std::string outcome = zvtest::inChild(zvtest::becomePlainUser, [&] {
        const struct {
            const char* name;
            std::string problem;
        } cases[] = {
            {"song.wav", "the folder " + ro.string() +
                             " is not writable (the file is replaced by a new one made there): "
                             "Permission denied"},
            {"new.wav", "the folder " + ro.string() + " is not writable: Permission denied"},
            {"locked.wav", "Permission denied"},
        };
        std::string wrong;
        for (const auto& c : cases) {
            std::string problem;
            if (ovos::writeGivenPath(ro / c.name, "new", problem) || problem != c.problem)
                wrong += std::string(c.name) + " said \"" + problem + "\"\n";
        }
        return wrong;
    });
    EXPECT_EQ(outcome, "");
    EXPECT_EQ(zvtest::readFile(ro / "song.wav"), "old");
    EXPECT_EQ(namesIn(ro), (std::set<std::string>{"locked.wav", "song.wav"}));
    ::chmod(ro.c_str(), 0755);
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

// The ACL of `path` in getfacl's words, ids as numbers; empty when there is none to read.
std::string aclOf(const fs::path& path) {
    zvtest::TempDir scratch;
    const fs::path listing = scratch.path() / "acl";
    const std::string command = "getfacl --omit-header --numeric --absolute-names '" +
                                path.string() + "' >'" + listing.string() + "' 2>/dev/null";
    return std::system(command.c_str()) == 0 ? zvtest::readFile(listing) : "";
}

// Gives `path` the ACL entries by setfacl; false where the file system keeps no ACLs.
bool giveAcl(const fs::path& path, const std::string& entries) {
    const int status =
        std::system(("setfacl -m " + entries + " '" + path.string() + "' 2>/dev/null").c_str());
    if (WEXITSTATUS(status) == 127) ADD_FAILURE() << "setfacl (Debian's acl) is missing";
    return status == 0;
}

// The value of the extended attribute `name` of `path`; "(none)" when it has none.
std::string attributeOf(const fs::path& path, const char* name) {
    char value[256];
    const ssize_t size = ::getxattr(path.c_str(), name, value, sizeof value);
    return size < 0 ? "(none)" : std::string(value, size_t(size));
}

// A replaced file keeps who may use it: a named user's read-write and the group's read-only of
// its ACL stay as they were (the group gains no write through the mode), and so do its other
// extended attributes, through a link too. A new file in that folder is left what the folder
// makes it.
TEST(AtomicFile, AReplacedFileKeepsItsAclAndExtendedAttributes) {
    zvtest::TempDir dir;
    const fs::path file = dir.path() / "song.wav";
    zvtest::writeFile(file, "old");
    ::chmod(file.c_str(), 0640);
    if (!giveAcl(file, "u:65534:rw,g::r,o::-")) GTEST_SKIP() << "no ACLs on this file system";
    const std::string acl = aclOf(file);
    ASSERT_NE(acl.find("user:65534:rw-"), std::string::npos) << acl;
    ASSERT_NE(acl.find("group::r--"), std::string::npos) << acl;
    const bool userAttributes = ::setxattr(file.c_str(), "user.origin", "take 3", 6, 0) == 0;
    // Seen, and so kept, by root alone: a plain user's write cannot know they are there.
    const bool trustedAttributes =
        ::geteuid() == 0 && ::setxattr(file.c_str(), "trusted.origin", "take 4", 6, 0) == 0;
    fs::create_symlink(file, dir.path() / "link.wav");

    for (const char* name : {"song.wav", "link.wav"}) {
        SCOPED_TRACE(name);
        std::error_code error;
        ASSERT_TRUE(ovos::replaceFileAtomically(dir.path() / name, name, error)) << error.message();
        EXPECT_EQ(zvtest::readFile(file), name);
        EXPECT_EQ(aclOf(file), acl);
        EXPECT_EQ(modeOf(file), 0660u) << "the mode's group bits are the ACL's mask";
        if (userAttributes) {
            EXPECT_EQ(attributeOf(file, "user.origin"), "take 3");
        }
        if (trustedAttributes) {
            EXPECT_EQ(attributeOf(file, "trusted.origin"), "take 4");
        }
    }
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"link.wav", "song.wav"}));

    // A folder's default ACL gives new files their ACL; it does not widen a replaced file's.
    zvtest::writeFile(dir.path() / "plain.txt", "old");
    ::chmod((dir.path() / "plain.txt").c_str(), 0600);
    ASSERT_TRUE(giveAcl(dir.path(), "d:u:65534:rwx"));
    ASSERT_TRUE(ovos::replaceFileAtomically(dir.path() / "plain.txt", "new"));
    EXPECT_EQ(aclOf(dir.path() / "plain.txt"), "user::rw-\ngroup::---\nother::---\n\n");
    ASSERT_TRUE(ovos::replaceFileAtomically(dir.path() / "new.txt", "new"));
    EXPECT_NE(aclOf(dir.path() / "new.txt").find("user:65534:rwx"), std::string::npos);
}

// Writes `bytes` over `file` and says how it went: "written", or why not in the user's words.
std::string replaceSaying(const fs::path& file, std::string_view bytes,
                          ovos::ExistingFile existing = ovos::ExistingFile::Replace) {
    ovos::StagedFile staged(file, ovos::MissingFolder::Fail, existing);
    return staged.write(bytes) && staged.commit() ? "written" : staged.problem();
}

// An attribute that cannot be kept fails the write naming it, the old file staying as it was
// and no temporary left: one the writer may read but not set (a security attribute only root
// may set, on a file a plain user replaces), and file capabilities, which belong to the contents
// they were given for and go to no new ones, root's write included.
TEST(AtomicFile, AnAttributeThatCannotBeKeptFailsTheWrite) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file a security attribute";
    // Version 2 capabilities: CAP_NET_RAW, permitted and effective.
    std::string capability{'\x01', '\0', '\0', '\x02', '\0', '\x20'};
    capability.resize(20);
    const struct {
        const char* name;
        std::string value;
        bool plainUser;
    } cases[] = {
        {"security.zvtest", "label", true},
        {"security.capability", capability, true},
        {"security.capability", capability, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.plainUser ? " as a plain user" : " as root"));
        zvtest::TempDir dir;
        const fs::path file = dir.path() / "song.wav";
        zvtest::writeFile(file, "old");
        // Given after the change of owner, which takes capabilities away.
        for (const fs::path& p : {dir.path(), file})
            ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0);
        if (::setxattr(file.c_str(), c.name, c.value.data(), c.value.size(), 0) != 0)
            GTEST_SKIP() << "no " << c.name << " here: " << strerror(errno);
        const auto replace = [&] { return replaceSaying(file, "new"); };
        EXPECT_EQ(c.plainUser ? zvtest::inChild(zvtest::becomePlainUser, replace) : replace(),
                  "its extended attribute " + std::string(c.name) +
                      " cannot be kept: Operation not permitted");
        EXPECT_EQ(zvtest::readFile(file), "old");
        EXPECT_EQ(attributeOf(file, c.name), c.value);
        EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"song.wav"});
    }
}

// An attribute the writer may not read (a user attribute of its owner's file that the owner may
// only write, mode 0200) is not dropped unsaid: the write fails naming it, and the old file
// stays with it.
TEST(AtomicFile, AnAttributeThatCannotBeReadFailsTheWrite) {
    zvtest::TempDir dir;
    const fs::path file = dir.path() / "song.wav";
    zvtest::writeFile(file, "old");
    if (::setxattr(file.c_str(), "user.origin", "take 3", 6, 0) != 0)
        GTEST_SKIP() << "no user attributes here: " << strerror(errno);
    ::chmod(file.c_str(), 0200);
    if (::geteuid() == 0) {
        for (const fs::path& p : {dir.path(), file})
            ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0);
    }
    EXPECT_EQ(zvtest::inChild(zvtest::becomePlainUser, [&] { return replaceSaying(file, "new"); }),
              "its extended attribute user.origin cannot be kept: Permission denied");
    // Known before a byte is written, and tried without a change to the folder.
    struct stat before {};
    ASSERT_EQ(::stat(dir.path().c_str(), &before), 0);
    EXPECT_EQ(zvtest::inChild(zvtest::becomePlainUser,
                              [&] { return ovos::StagedFile::tried(file).problem(); }),
              "its extended attribute user.origin cannot be kept: Permission denied");
    struct stat after {};
    ASSERT_EQ(::stat(dir.path().c_str(), &after), 0);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    ::chmod(file.c_str(), 0600);
    EXPECT_EQ(zvtest::readFile(file), "old");
    EXPECT_EQ(attributeOf(file, "user.origin"), "take 3");
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"song.wav"});
}

// Another user's file in a sticky folder (as /tmp) may be written into but only replaced by its
// owner: the write is refused before a byte is written, naming why, and tried() says so too.
TEST(AtomicFile, AnotherUsersFileInAStickyFolderIsRefusedFirst) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may make a file another user's";
    zvtest::TempDir dir;
    const fs::path file = dir.path() / "song.wav";
    zvtest::writeFile(file, "root's");
    ::chmod(file.c_str(), 0666);
    ::chmod(dir.path().c_str(), 01777);
    EXPECT_EQ(zvtest::inChild(zvtest::becomePlainUser,
                              [&] {
                                  if (ovos::StagedFile::tried(file).error() !=
                                      std::errc::operation_not_permitted)
                                      return std::string("tried() took it");
                                  const ovos::StagedFile staged(file);
                                  return staged.problem();
                              }),
              "the folder " + dir.path().string() +
                  " is sticky and the file is another user's, which only they may replace");
    EXPECT_EQ(zvtest::readFile(file), "root's");
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"song.wav"});
}

// A `prepare` for a child: the system calls `calls` fail with `error` from then on, as on a file
// system that lacks what they do.
bool failSystemCalls(std::initializer_list<long> calls, int error) {
    std::vector<sock_filter> filter{BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr))};
    for (const long call : calls) {
        filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, unsigned(call), 0, 1));
        filter.push_back(
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (unsigned(error) & SECCOMP_RET_DATA)));
    }
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// A file system without hard links (FAT, many network shares: link(2) fails with EPERM) still
// takes a new file, renamed to its name without replacing what is there; where it cannot rename
// so either, the write fails saying so, and nothing is left.
TEST(AtomicFile, ANewFileNeedsNoHardLinks) {
    zvtest::TempDir dir;
    const fs::path d = dir.path();
    zvtest::writeFile(d / "taken.ovpreset", "the user's");
    const auto noLinks = [] { return failSystemCalls({SYS_link, SYS_linkat}, EPERM); };
    const auto noLinksNorRenames = [] {
        return failSystemCalls({SYS_link, SYS_linkat}, EPERM) &&
               failSystemCalls({SYS_renameat2}, EINVAL);
    };
    const auto create = [&](const char* name) {
        return [&d, name] { return replaceSaying(d / name, "pasted", ovos::ExistingFile::Keep); };
    };
    EXPECT_EQ(zvtest::inChild(noLinks, create("new.ovpreset")), "written");
    EXPECT_EQ(zvtest::readFile(d / "new.ovpreset"), "pasted");
    EXPECT_EQ(zvtest::inChild(noLinks, create("taken.ovpreset")), "File exists");
    EXPECT_EQ(zvtest::readFile(d / "taken.ovpreset"), "the user's");
    EXPECT_EQ(zvtest::inChild(noLinksNorRenames, create("other.ovpreset")),
              "the file system makes no hard links and cannot rename without replacing, which a "
              "new file needs: Operation not permitted");
    EXPECT_EQ(namesIn(d), (std::set<std::string>{"new.ovpreset", "taken.ovpreset"}));
}

// A file that must be new is written beside its name and given it only where nothing is: what is
// there (a file, a link whose end does not exist, or a file that appears while the bytes are
// written) is kept and the write fails with "File exists", leaving no temporary.
TEST(AtomicFile, ANewFileNeverTakesThePlaceOfAnother) {
    zvtest::TempDir dir;
    const fs::path d = dir.path();
    zvtest::writeFile(d / "taken.ovpreset", "the user's");
    fs::create_symlink("elsewhere.ovpreset", d / "dangling.ovpreset");
    for (const char* name : {"taken.ovpreset", "dangling.ovpreset"}) {
        std::error_code error;
        EXPECT_FALSE(ovos::createFileAtomically(d / name, "pasted", error)) << name;
        EXPECT_EQ(error, std::errc::file_exists) << name;
    }
    EXPECT_EQ(zvtest::readFile(d / "taken.ovpreset"), "the user's");
    EXPECT_EQ(kindOf(d / "dangling.ovpreset"), S_IFLNK);

    ovos::StagedFile late(d / "late.ovpreset", ovos::MissingFolder::Fail, ovos::ExistingFile::Keep);
    ASSERT_TRUE(late.write("pasted"));
    zvtest::writeFile(d / "late.ovpreset", "saved meanwhile");
    EXPECT_FALSE(late.commit());
    EXPECT_EQ(late.error(), std::errc::file_exists);
    EXPECT_EQ(zvtest::readFile(d / "late.ovpreset"), "saved meanwhile");

    const mode_t before = ::umask(027);
    std::error_code error;
    EXPECT_TRUE(ovos::createFileAtomically(d / "new.ovpreset", "pasted", error)) << error;
    ::umask(before);
    EXPECT_EQ(zvtest::readFile(d / "new.ovpreset"), "pasted");
    EXPECT_EQ(modeOf(d / "new.ovpreset"), 0640u);
    EXPECT_EQ(namesIn(d), (std::set<std::string>{"dangling.ovpreset", "late.ovpreset",
                                                 "new.ovpreset", "taken.ovpreset"}));
}

} // namespace
