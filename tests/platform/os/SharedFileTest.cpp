// A file that several programs change at once: each change is the user's, put into the file as
// it is then under a lock that excludes the others and that a killed program lets go of; a change
// that finds the lock held waits in the program, visibly, and is put in once it comes free,
// unless another changed the same key since; a file that cannot be read is not written over.

#include "platform/os/SharedFile.h"
#include "support/ChildProcess.h"
#include "support/HeldLock.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ovos::KeyChange;
using ovos::SharedFileProblem;
using zvtest::HeldLock;

std::error_code readNotes(const fs::path& file, std::string& bytes) {
    return ovos::readSmallFile(file, 1 << 16, bytes);
}

// "key=value" lines, the test's own format.
std::optional<std::string> noteOf(std::string_view bytes, const std::string& key) {
    const std::string prefix = key + "=";
    for (size_t start = 0; start < bytes.size();) {
        const size_t end = std::min(bytes.find('\n', start), bytes.size());
        const std::string_view line = bytes.substr(start, end - start);
        if (line.starts_with(prefix)) return std::string(line.substr(prefix.size()));
        start = end + 1;
    }
    return std::nullopt;
}

void setNote(std::string& bytes, const std::string& key, const std::optional<std::string>& value) {
    std::string out;
    for (size_t start = 0; start < bytes.size();) {
        const size_t end = std::min(bytes.find('\n', start), bytes.size());
        const std::string line = bytes.substr(start, end - start);
        if (!line.starts_with(key + "=")) out += line + "\n";
        start = end + 1;
    }
    if (value) out += key + "=" + *value + "\n";
    bytes = out;
}

const ovos::SharedFileKind notesKind{"test notes", &readNotes, {&noteOf, &setNote}};

ino_t inode(const fs::path& file) {
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 ? info.st_ino : 0;
}

// What a view hears of its changes that waited.
struct Heard {
    ovos::SharedChangeListener listener;
    std::vector<std::error_code> results;
    Heard() {
        listener.onSettled = [this](const fs::path&, const std::vector<std::string>&,
                                    const std::error_code& result) { results.push_back(result); };
    }
};

class SharedFileTest : public ::testing::Test {
protected:
    ~SharedFileTest() override { ovos::dropWaitingChanges(); }
    zvtest::TempDir dir;
    const ovos::SharedFile notes{notesKind, dir.path() / "notes.txt"};
};

TEST_F(SharedFileTest, EachChangeIsPutIntoTheFileAsItIsThen) {
    const ovos::SharedFile sub(notesKind, dir.path() / "sub" / "notes.txt");
    ASSERT_FALSE(sub.apply({KeyChange::set("a", "1")})) << "made where missing, its folder too";
    zvtest::writeFile(notes.path(), "from=another program\n");
    ASSERT_FALSE(notes.apply({KeyChange::set("b", "2")}));
    EXPECT_EQ(zvtest::readFile(notes.path()), "from=another program\nb=2\n");

    const ino_t before = inode(notes.path());
    EXPECT_FALSE(notes.apply({KeyChange::set("b", "2")}));
    EXPECT_EQ(inode(notes.path()), before) << "a change the file holds already writes nothing";
    const ovos::SharedFile elsewhere(notesKind, dir.path() / "none.txt");
    EXPECT_FALSE(elsewhere.apply({KeyChange::takeOut("b")}));
    EXPECT_FALSE(fs::exists(elsewhere.path())) << "nor makes an empty file";
    EXPECT_EQ(ovos::SharedFile(notesKind).apply({KeyChange::set("c", "3")}),
              std::errc::no_such_file_or_directory);
}

// A change made from what the file held stands only while it holds that: another's later
// value is kept, the user told, and the other keys of the same act go in.
TEST_F(SharedFileTest, AChangeSinceWhatTheUserSawKeepsAnothersLaterValue) {
    zvtest::writeFile(notes.path(), "author=Ann\n");
    const std::optional<std::string> seen = notes.value("author");
    zvtest::writeFile(notes.path(), "author=Bea\n"); // another editor, meanwhile
    EXPECT_EQ(notes.apply({KeyChange::set("author", "Cy").since(seen), KeyChange::set("x", "1")}),
              SharedFileProblem::Overtaken);
    EXPECT_EQ(zvtest::readFile(notes.path()), "author=Bea\nx=1\n");
    EXPECT_FALSE(notes.apply({KeyChange::set("author", "Bea").since(seen)}))
        << "what the file holds already is no refusal";
    EXPECT_FALSE(notes.apply({KeyChange::set("author", "Di")})) << "without what was seen";
    EXPECT_EQ(notes.value("author"), "Di");
}

TEST_F(SharedFileTest, AFileThatCannotBeReadIsNotWrittenOver) {
    const std::string large((1 << 16) + 1, 'x');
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
         SharedFileProblem::NotRegular},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(notes.path());
        c.make();
        EXPECT_EQ(notes.apply({KeyChange::set("a", "1")}), c.reason);
        EXPECT_FALSE(notes.waits()) << "refused, not kept for later";
        std::string bytes;
        EXPECT_EQ(notes.read(bytes), c.reason);
    }
    EXPECT_TRUE(fs::is_fifo(notes.path())) << "the FIFO stays one";
}

// A file with another name keeps the old bytes under it when replaced: it is not changed, and
// the user is told why.
TEST_F(SharedFileTest, AFileWithOtherNamesIsRefused) {
    zvtest::writeFile(notes.path(), "a=1\n");
    ASSERT_EQ(::link(notes.path().c_str(), (dir.path() / "other").c_str()), 0);
    EXPECT_EQ(notes.apply({KeyChange::set("a", "2")}), SharedFileProblem::OtherNames);
    EXPECT_EQ(zvtest::readFile(dir.path() / "other"), "a=1\n");
    EXPECT_EQ(inode(notes.path()), inode(dir.path() / "other"));
    EXPECT_FALSE(notes.apply({KeyChange::set("a", "1")})) << "nothing to write, nothing refused";
}

// While another program holds the lock the change waits in this program, which goes on; it is
// put in once the lock comes free, and the view that made it hears so.
TEST_F(SharedFileTest, AChangeWaitsForABusyLockAndGoesInOnceItIsFree) {
    zvtest::writeFile(notes.path(), "a=1\n");
    HeldLock other(notes.path());
    Heard heard;
    EXPECT_EQ(notes.apply({KeyChange::set("a", "2").since("1")}, &heard.listener),
              SharedFileProblem::Waiting);
    EXPECT_TRUE(notes.waits());
    EXPECT_EQ(notes.value("a"), "2") << "the program shows the user's choice while it waits";
    EXPECT_EQ(zvtest::readFile(notes.path()), "a=1\n");
    EXPECT_TRUE(ovos::retryWaitingChanges()) << "still held";
    const std::vector<std::string> lines = ovos::waitingChangeLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(
        lines[0].find(notes.path().string() + ": a (held by process " + std::to_string(::getpid())),
        std::string::npos)
        << lines[0];
    EXPECT_TRUE(heard.results.empty());

    other.release();
    EXPECT_FALSE(ovos::retryWaitingChanges());
    EXPECT_EQ(zvtest::readFile(notes.path()), "a=2\n");
    EXPECT_EQ(heard.results, std::vector<std::error_code>{std::error_code()});
    EXPECT_FALSE(notes.waits());
}

// Each key waits once, at the user's latest choice; a key another program changes while it
// waits keeps theirs (the later), and the user hears so. A change made later on the same file
// goes in after those that wait, never before them.
TEST_F(SharedFileTest, WaitingChangesKeepTheirOrderAndYieldToALaterChangeElsewhere) {
    zvtest::writeFile(notes.path(), "a=1\nb=1\n");
    {
        HeldLock other(notes.path());
        EXPECT_EQ(notes.apply({KeyChange::set("a", "2").since(notes.value("a"))}),
                  SharedFileProblem::Waiting);
        EXPECT_EQ(notes.apply({KeyChange::set("a", "3").since(notes.value("a"))}),
                  SharedFileProblem::Waiting);
        EXPECT_EQ(notes.apply({KeyChange::set("b", "2")}), SharedFileProblem::Waiting);
        ASSERT_EQ(notes.waiting().size(), 2u) << "one change a key";
    }
    // The lock is free: a change now goes in after those waiting.
    EXPECT_FALSE(notes.apply({KeyChange::set("b", "3")}));
    EXPECT_EQ(zvtest::readFile(notes.path()), "a=3\nb=3\n");

    Heard heard;
    {
        HeldLock other(notes.path());
        EXPECT_EQ(notes.apply({KeyChange::set("a", "4").since(notes.value("a"))}, &heard.listener),
                  SharedFileProblem::Waiting);
        zvtest::writeFile(notes.path(), "a=5\nb=3\n"); // another program's later choice
    }
    EXPECT_FALSE(ovos::retryWaitingChanges());
    EXPECT_EQ(zvtest::readFile(notes.path()), "a=5\nb=3\n");
    EXPECT_EQ(heard.results,
              std::vector<std::error_code>{make_error_code(SharedFileProblem::Overtaken)});
}

// A view that went away hears nothing, and its change goes in all the same; a change that
// need not wait (tidying no one asked for) is dropped when the lock is held.
TEST_F(SharedFileTest, WaitingOutlivesItsViewAndTidyingDoesNotWait) {
    zvtest::writeFile(notes.path(), "a=1\n");
    {
        HeldLock other(notes.path());
        {
            Heard gone;
            EXPECT_EQ(notes.apply({KeyChange::set("a", "2")}, &gone.listener),
                      SharedFileProblem::Waiting);
        }
        EXPECT_EQ(notes.apply({KeyChange::takeOut("b")}, nullptr, ovos::Waits::No),
                  SharedFileProblem::Busy);
        EXPECT_EQ(notes.waiting().size(), 1u);
    }
    EXPECT_FALSE(ovos::retryWaitingChanges());
    EXPECT_EQ(zvtest::readFile(notes.path()), "a=2\n");
    EXPECT_FALSE(ovos::changesWait());
}

// A program that ends while a change waits says which and fails; one whose changes all went in
// says nothing.
TEST_F(SharedFileTest, AProgramEndingWhileAChangeWaitsSaysWhatWasNotSaved) {
    zvtest::writeFile(notes.path(), "a=1\n");
    HeldLock other(notes.path());
    EXPECT_EQ(notes.apply({KeyChange::set("a", "2")}), SharedFileProblem::Waiting);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(ovos::sayUnsavedChanges("zv-test"));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(
        said.rfind("zv-test: not saved: " + notes.path().string() + ": a (held by process ", 0), 0u)
        << said;
    EXPECT_FALSE(ovos::changesWait());
    other.release();
    EXPECT_EQ(zvtest::readFile(notes.path()), "a=1\n") << "forgotten, not written later";
    EXPECT_FALSE(ovos::sayUnsavedChanges("zv-test"));
}

// Four programs add twenty keys each at once: every key is in the file. Without the lock, or
// with a lock that stayed on a file another writer had replaced meanwhile, changes made between
// another's read and its write would be lost.
TEST_F(SharedFileTest, ChangesAtTheSameTimeAreAllKept) {
    std::vector<pid_t> writers;
    for (int w = 0; w < 4; ++w) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int i = 0; i < 20; ++i) {
                const std::string key = std::to_string(w) + "." + std::to_string(i);
                std::error_code result = notes.apply({KeyChange::set(key, "1")});
                while (result == SharedFileProblem::Waiting)
                    result = ovos::retryWaitingChanges() ? result : std::error_code();
                if (result) ::_exit(1);
            }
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
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(notes.value(std::to_string(w) + "." + std::to_string(i)), "1");
}

// A program killed while it holds the lock lets go of it: the next change goes in at once.
TEST_F(SharedFileTest, AWriterKilledWhileItHoldsTheLockLetsGo) {
    ASSERT_FALSE(notes.apply({KeyChange::set("a", "1")}));
    zvtest::ChildProcess holder([&] {
        HeldLock lock(notes.path());
        zvtest::tellParentReady();
        ::pause(); // until killed
        return std::string("not killed");
    });
    ASSERT_TRUE(holder.awaitReady());
    EXPECT_EQ(notes.apply({KeyChange::set("b", "1")}), SharedFileProblem::Waiting);
    holder.signal(SIGKILL);
    EXPECT_EQ(holder.outcome(), zvtest::endedBy(SIGKILL));
    EXPECT_FALSE(ovos::retryWaitingChanges());
    EXPECT_EQ(zvtest::readFile(notes.path()), "a=1\nb=1\n");
}

TEST(SharedFileKind, EveryKindIsListedWhileItExists) {
    const auto listed = [](const char* name) {
        int count = 0;
        for (const ovos::SharedFileKind* kind : ovos::SharedFileKind::all())
            count += std::string(kind->name()) == name;
        return count;
    };
    EXPECT_EQ(listed("test notes"), 1);
    {
        const ovos::SharedFileKind passing{"passing", &readNotes, {&noteOf, &setNote}};
        EXPECT_EQ(listed("passing"), 1);
    }
    EXPECT_EQ(listed("passing"), 0);
    EXPECT_EQ(listed("test notes"), 1);
}

} // namespace
