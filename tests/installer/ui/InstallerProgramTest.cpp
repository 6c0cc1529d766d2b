// The installer program started as a user starts it, without a window to open: asked for help it
// says what it is; otherwise it ends with its reason and has written nothing, neither its
// settings nor its payload nor a folder. Run as root, the program is started as an unprivileged
// user (a root run would write the machine's own folders), with a home of its own.
#include "installer/InstallerTestSupport.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

struct Outcome {
    std::string ended; // how the program ended: "" when it succeeded
    std::string out, err;
};

// Runs the program with `args` and an environment of the home's folders alone (no DISPLAY).
Outcome runInstaller(const std::vector<std::string>& args, const fs::path& home,
                     const fs::path& logs) {
    Outcome outcome;
    outcome.ended = zvtest::startInstaller(ZV_INSTALLER_PROGRAM, args, home, logs)->outcome();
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
