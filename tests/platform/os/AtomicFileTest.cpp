// Replacing files safely, and writing where a path leads: through links, into devices, FIFOs
// and sockets as they are.

#include "platform/os/AtomicFile.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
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

// Runs `body` in a child process: its exit code, or 128 and the signal that ended it.
int inChild(const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(body());
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

// The names in `folder`, hidden ones included.
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Writes killed between creating and renaming their temporary leave it behind; the next write
// into the folder removes those of ours that are old enough, and never a user's own file, however
// much its name looks like a temporary.
TEST(AtomicFile, AWriteClearsOnlyItsOwnStaleTemporaries) {
    zvtest::TempDir dir;
    const auto at = [&](const std::string& name) { return dir.path() / name; };
    const int old = ovos::kStaleTemporarySeconds + 60;
    // A write killed outright, where no clean-up can run.
    ASSERT_EQ(inChild([&] {
                  ovos::StagedFile file(at("killed.wav"));
                  (void)file.write("half a render");
                  ::raise(SIGKILL);
                  return 0;
              }),
              128 + SIGKILL);
    const std::set<std::string> left = namesIn(dir.path());
    ASSERT_EQ(left.size(), 1u) << "the killed write's temporary";
    const std::string killed = *left.begin();
    EXPECT_EQ(killed.rfind(".killed.wav.", 0), 0u) << killed;
    age(at(killed), old);

    const struct {
        const char* name;
        bool removed;
    } files[] = {
        {".settings.txt.zv-staged-a1B2c3", true},
        {".Bass.ovpreset.zv-staged-XYZ789", true},
        {".fresh.txt.zv-staged-abcdef", false}, // a write under way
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
        if (std::string(f.name) != ".fresh.txt.zv-staged-abcdef") age(at(f.name), old);
    }
    // A link named like a temporary, to an old file elsewhere: neither is touched.
    zvtest::TempDir elsewhere;
    zvtest::writeFile(elsewhere.path() / "target", "keep");
    age(elsewhere.path() / "target", old);
    fs::create_symlink(elsewhere.path() / "target", at(".link.txt.zv-staged-qwerty"));
    age(at(".link.txt.zv-staged-qwerty"), old);
    fs::create_directory(at(".folder.zv-staged-fold3r"));

    ASSERT_TRUE(ovos::replaceFileAtomically(at("other.wav"), "new"));
    EXPECT_FALSE(fs::exists(at(killed)));
    for (const auto& f : files)
        EXPECT_EQ(fs::exists(at(f.name)), !f.removed) << f.name;
    EXPECT_TRUE(fs::is_symlink(at(".link.txt.zv-staged-qwerty")));
    EXPECT_EQ(zvtest::readFile(elsewhere.path() / "target"), "keep");
    EXPECT_TRUE(fs::is_directory(at(".folder.zv-staged-fold3r")));

    // Through a folder that is a link, nothing is removed.
    fs::create_symlink(dir.path(), elsewhere.path() / "linked");
    zvtest::writeFile(at(".again.txt.zv-staged-zzzzzz"), "x");
    age(at(".again.txt.zv-staged-zzzzzz"), old);
    EXPECT_EQ(ovos::removeStaleTemporaries(elsewhere.path() / "linked"), 0);
    EXPECT_EQ(ovos::removeStaleTemporaries(dir.path()), 1);
}

// Blocks until the child writes a byte into `ready`.
void awaitReady(int ready) {
    char byte = 0;
    while (::read(ready, &byte, 1) < 0 && errno == EINTR) {
    }
}

// A write stopped by Ctrl-C, SIGTERM, a closed terminal or the file size limit removes its
// temporaries, the staged files moved about included, and the program still ends by that
// signal. The file replaced stays as it was.
TEST(AtomicFile, ATerminatingSignalRemovesTheTemporariesOfWritesUnderWay) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ}) {
        SCOPED_TRACE(strsignal(signal));
        zvtest::TempDir dir;
        zvtest::writeFile(dir.path() / "song.wav", "the old song");
        int pipeEnds[2];
        ASSERT_EQ(::pipe(pipeEnds), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::signal(signal, SIG_DFL); // as a program starts
            const rlimit noCore{0, 0}; // SIGXFSZ would leave one
            ::setrlimit(RLIMIT_CORE, &noCore);
            ovos::removeTemporariesOnTermination();
            std::vector<ovos::StagedFile> staged;
            for (const char* name : {"song.wav", "a.state", "b.state"}) {
                staged.emplace_back(dir.path() / name); // moves the earlier ones
                (void)staged.back().write("part of it");
            }
            (void)::write(pipeEnds[1], "1", 1);
            for (;;)
                ::pause();
        }
        ::close(pipeEnds[1]);
        awaitReady(pipeEnds[0]);
        ::close(pipeEnds[0]);
        EXPECT_EQ(namesIn(dir.path()).size(), 4u) << "the song and three temporaries";
        ::kill(child, signal);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"song.wav"});
        EXPECT_EQ(zvtest::readFile(dir.path() / "song.wav"), "the old song");
    }
}

volatile std::sig_atomic_t gStopAsked = 0;

// A program that handles SIGTERM itself, or ignores SIGINT (as a job started in the background
// does), keeps doing so: its own handler ends the write, whose temporary its clean-up removes.
TEST(AtomicFile, SignalsAProgramHandlesOrIgnoresStayItsOwn) {
    zvtest::TempDir dir;
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGTERM, [](int) { gStopAsked = 1; });
        ::signal(SIGINT, SIG_IGN);
        ovos::removeTemporariesOnTermination();
        {
            ovos::StagedFile file(dir.path() / "settings.txt");
            (void)file.write("half");
            (void)::write(pipeEnds[1], "1", 1);
            while (!gStopAsked)
                ::usleep(1000);
        }
        ::_exit(3);
    }
    ::close(pipeEnds[1]);
    awaitReady(pipeEnds[0]);
    ::close(pipeEnds[0]);
    ::kill(child, SIGINT);
    ::usleep(100 * 1000);
    EXPECT_EQ(::waitpid(child, nullptr, WNOHANG), 0) << "SIGINT stays ignored";
    ::kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << "ended by its own handler";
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

} // namespace
