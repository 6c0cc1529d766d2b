// A file that several programs change at once: each change is made on the file as it is then,
// under a lock that excludes the others and that a killed program lets go of; a file that
// cannot be read is not written over.

#include "platform/os/SharedFile.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::error_code readNotes(const fs::path& file, std::string& bytes) {
    return ovos::readSmallFile(file, 64, bytes);
}

// A list of lines, which the test's own kind changes.
const ovos::SharedFileKind notesKind{
    "test notes", &readNotes, {}, [] { return std::unique_ptr<ovos::SharedStoreProbe>(); }};

ovos::SharedFile::Change addLine(const std::string& line) {
    return [line](std::string& bytes) { bytes += line + "\n"; };
}

ino_t inode(const fs::path& file) {
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 ? info.st_ino : 0;
}

TEST(SharedFile, EachChangeIsMadeOnTheFileAsItIsThen) {
    zvtest::TempDir dir;
    const ovos::SharedFile notes(notesKind, dir.path() / "sub" / "notes.txt");
    ASSERT_FALSE(notes.update(addLine("a"))) << "made where missing, its folder too";
    zvtest::writeFile(notes.path(), "a\nfrom another program\n");
    ASSERT_FALSE(notes.update(addLine("b")));
    EXPECT_EQ(zvtest::readFile(notes.path()), "a\nfrom another program\nb\n");

    const ino_t before = inode(notes.path());
    EXPECT_FALSE(notes.update([](std::string&) {}));
    EXPECT_EQ(inode(notes.path()), before) << "a change that changes nothing writes nothing";
    const ovos::SharedFile elsewhere(notesKind, dir.path() / "none.txt");
    EXPECT_FALSE(elsewhere.update([](std::string&) {}));
    EXPECT_FALSE(fs::exists(elsewhere.path())) << "nor makes an empty file";
    EXPECT_EQ(ovos::SharedFile(notesKind).update(addLine("c")),
              std::errc::no_such_file_or_directory);
}

TEST(SharedFile, AFileThatCannotBeReadIsNotWrittenOver) {
    zvtest::TempDir dir;
    const ovos::SharedFile notes(notesKind, dir.path() / "notes.txt");
    const std::string large(65, 'x');
    const struct {
        const char* what;
        std::function<void()> make;
        std::error_code reason;
    } cases[] = {
        {"too large", [&] { zvtest::writeFile(notes.path(), large); },
         std::make_error_code(std::errc::file_too_large)},
        {"a folder", [&] { fs::create_directory(notes.path()); },
         std::make_error_code(std::errc::is_a_directory)},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(notes.path().c_str(), 0600), 0); },
         ovos::SharedFileProblem::NotRegular},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(notes.path());
        c.make();
        bool changed = false;
        EXPECT_EQ(notes.update([&](std::string&) { changed = true; }), c.reason);
        EXPECT_FALSE(changed);
        std::string bytes;
        EXPECT_EQ(notes.read(bytes), c.reason);
    }
    EXPECT_TRUE(fs::is_fifo(notes.path())) << "the FIFO stays one";
}

// Four programs add twenty lines each at once: every line is in the file. Without the lock, or
// with a lock that stayed on a file another writer had replaced meanwhile, changes made between
// another's read and its write would be lost.
TEST(SharedFile, ChangesAtTheSameTimeAreAllKept) {
    zvtest::TempDir dir;
    const ovos::SharedFile notes(notesKind, dir.path() / "notes.txt");
    const ovos::SharedFileKind bigger{"test list",
                                      [](const fs::path& file, std::string& bytes) {
                                          return ovos::readSmallFile(file, 1 << 16, bytes);
                                      },
                                      {},
                                      [] { return std::unique_ptr<ovos::SharedStoreProbe>(); }};
    const ovos::SharedFile list(bigger, notes.path());
    std::vector<pid_t> writers;
    for (int w = 0; w < 4; ++w) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int i = 0; i < 20; ++i)
                if (list.update(addLine(std::to_string(w) + "." + std::to_string(i)))) ::_exit(1);
            ::_exit(0);
        }
        writers.push_back(pid);
    }
    for (const pid_t pid : writers) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::string text = zvtest::readFile(notes.path());
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 80);
    for (int w = 0; w < 4; ++w)
        for (int i = 0; i < 20; ++i) {
            const std::string line = std::to_string(w) + "." + std::to_string(i) + "\n";
            EXPECT_NE(text.find(line), std::string::npos) << line;
        }
}

// A program killed in the middle of its change lets go of the lock: the next change is made at
// once, on the file as it was, with nothing of the killed one's.
TEST(SharedFile, AWriterKilledWhileItHoldsTheLockLetsGo) {
    zvtest::TempDir dir;
    const ovos::SharedFile notes(notesKind, dir.path() / "notes.txt");
    ASSERT_FALSE(notes.update(addLine("a")));
    zvtest::ChildProcess holder([&] {
        (void)notes.update([](std::string& bytes) {
            bytes += "half\n";
            zvtest::tellParentReady();
            ::pause(); // until killed
        });
        return std::string("not killed");
    });
    ASSERT_TRUE(holder.awaitReady());
    holder.signal(SIGKILL);
    EXPECT_EQ(holder.outcome(), zvtest::endedBy(SIGKILL));
    ASSERT_FALSE(notes.update(addLine("b")));
    EXPECT_EQ(zvtest::readFile(notes.path()), "a\nb\n");
}

TEST(SharedFile, EveryKindIsListedWhileItExists) {
    const auto listed = [](const char* name) {
        int count = 0;
        for (const ovos::SharedFileKind* kind : ovos::SharedFileKind::all())
            count += std::string(kind->name()) == name;
        return count;
    };
    EXPECT_EQ(listed("test notes"), 1);
    {
        const ovos::SharedFileKind passing{
            "passing", &readNotes, {}, [] { return std::unique_ptr<ovos::SharedStoreProbe>(); }};
        EXPECT_EQ(listed("passing"), 1);
    }
    EXPECT_EQ(listed("passing"), 0);
    EXPECT_EQ(listed("test notes"), 1);
}

} // namespace
