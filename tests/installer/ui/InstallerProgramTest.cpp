// The installer program started as a user starts it, without a window to open: asked for help it
// says what it is; otherwise it ends with its reason and has written nothing, neither its
// settings nor its payload nor a folder. Run as root, the program is started as an unprivileged
// user (a root run would write the machine's own folders), with a home of its own.
#include "installer/InstallerTestSupport.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

struct Outcome {
    std::string ended; // how the program ended: "" when it succeeded
    std::string out, err;
};

// Runs the program with `args` and an environment of the home's folders alone (no DISPLAY).
Outcome runInstaller(const std::vector<std::string>& args, const fs::path& home,
                     const fs::path& logs) {
    std::vector<std::string> words = {ZV_INSTALLER_PROGRAM};
    words.insert(words.end(), args.begin(), args.end());
    const std::vector<std::string> env = {
        "HOME=" + home.string(), "XDG_DATA_HOME=" + (home / "data").string(),
        "TMPDIR=" + (home / "tmp").string(), "PATH=/usr/bin:/bin"};
    std::vector<char*> argv, envp;
    for (const std::string& w : words)
        argv.push_back(const_cast<char*>(w.c_str()));
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    const std::string outFile = (logs / "out").string(), errFile = (logs / "err").string();

    const auto redirect = [&] {
        const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        return out >= 0 && err >= 0 && ::dup2(out, 1) >= 0 && ::dup2(err, 2) >= 0 &&
               zvtest::becomePlainUser();
    };
    Outcome outcome;
    outcome.ended = zvtest::inChild(redirect, [&] {
        ::execve(argv[0], argv.data(), envp.data());
        return std::string("could not start ") + argv[0];
    });
    outcome.out = zvtest::readFile(logs / "out");
    outcome.err = zvtest::readFile(logs / "err");
    return outcome;
}

TEST(InstallerProgram, WithoutAWindowItWritesNothing) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string out; // what the output must hold
        std::string err;
    };
    const Case cases[] = {
        {{"--help"}, 0, "the Zorvalinth 1.0.0 installer", ""},
        {{"-h"}, 0, "usage: zv-installer\n       zv-installer --help\n", ""},
        {{}, 1, "", "Zorvalinth Installer: no X display to open the window on\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "no arguments" : c.args[0]);
        const zvtest::TempDir home, logs;
        fs::create_directories(home.path() / "tmp");
        if (::geteuid() == 0) {
            for (const fs::path& p : {home.path(), home.path() / "tmp"}) {
                ASSERT_EQ(::chown(p.c_str(), kNobody, kNobody), 0);
            }
        }
        const Outcome outcome = runInstaller(c.args, home.path(), logs.path());
        EXPECT_EQ(outcome.ended, c.exitCode == 0 ? "" : zvtest::exitedWith(c.exitCode))
            << outcome.err;
        EXPECT_NE(outcome.out.find(c.out), std::string::npos) << outcome.out;
        EXPECT_EQ(outcome.err, c.err);
        EXPECT_EQ(zvtest::snapshotTree(home.path()),
                  (std::map<std::string, std::string>{{"tmp", "folder"}}));
    }
}

} // namespace
