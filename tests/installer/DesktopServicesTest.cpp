#include "installer/DesktopServices.h"
#include "InstallerTestSupport.h"

#include <chrono>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

namespace ovinstaller::platform {
namespace {

namespace fs = std::filesystem;

// A folder put first on PATH holding stand-ins for the desktop's programs.
struct DesktopFixture : ::testing::Test {
    zvtest::TempDir bin;
    zvtest::ScopedEnv path{"PATH", bin.path().string() + ":/usr/bin:/bin"};

    void program(const std::string& name, const std::string& script) {
        const fs::path file = bin.path() / name;
        zvtest::writeFile(file, "#!/bin/sh\n" + script);
        fs::permissions(file, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    }
    // Runs the event loop's timers until `done` or about five seconds have passed.
    static void runTimersUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 500 && !done(); ++i) {
            kit::runDueTimers();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
};

TEST_F(DesktopFixture, PickerReturnsTheChosenFolder) {
    const fs::path args = bin.path() / "args";
    program("zenity",
            "printf '%s\\n' \"$@\" > '" + args.string() + "'\necho '/home/u/Plug ins/ü'\n");
    std::optional<fs::path> chosen;
    FolderPicker::pick("/start/här", [&](fs::path p) { chosen = p; });
    EXPECT_FALSE(chosen); // nothing before the event loop runs
    runTimersUntil([&] { return chosen.has_value(); });
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, "/home/u/Plug ins/ü");
    EXPECT_EQ(zvtest::readFile(args), "--file-selection\n--directory\n--filename=/start/här/\n");
}

TEST_F(DesktopFixture, CancelFailureAndMissingDialogGiveAnEmptyPath) {
    const char* scripts[] = {"exit 1\n", "echo relative/path\n", "kill -9 $$\n"};
    for (const char* script : scripts) {
        program("zenity", script);
        std::optional<fs::path> chosen;
        FolderPicker::pick({}, [&](fs::path p) { chosen = p; });
        runTimersUntil([&] { return chosen.has_value(); });
        ASSERT_TRUE(chosen) << script;
        EXPECT_TRUE(chosen->empty()) << script;
    }
    fs::remove(bin.path() / "zenity");
    zvtest::ScopedEnv onlyBin("PATH", bin.path().string());
    std::optional<fs::path> chosen;
    std::vector<std::string> problems;
    FolderPicker::pick(
        {}, [&](fs::path p) { chosen = p; },
        [&](const std::string& problem) { problems.push_back(problem); });
    runTimersUntil([&] { return chosen.has_value(); });
    ASSERT_TRUE(chosen);
    EXPECT_TRUE(chosen->empty());
    // Without the dialog program the user is told so, as the plug-in's Settings page does.
    EXPECT_EQ(problems,
              std::vector<std::string>{"No file dialog: install zenity to choose a folder."});
}

TEST_F(DesktopFixture, ALaterPickReplacesAnEarlierOne) {
    const fs::path starts = bin.path() / "starts";
    // The dialog records where it started and answers only after a while.
    program("zenity", "echo \"$3\" >> '" + starts.string() + "'\nsleep 0.3\necho /chosen\n");
    int firstCalls = 0;
    std::optional<fs::path> second;
    FolderPicker::pick("/one", [&](fs::path) { ++firstCalls; });
    FolderPicker::pick("/two", [&](fs::path p) { second = p; });
    runTimersUntil([&] { return second.has_value(); });
    EXPECT_EQ(firstCalls, 0);
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, "/chosen");
    EXPECT_EQ(zvtest::readFile(starts), "--filename=/two/\n");

    // A pick while a dialog is open closes that dialog; only the new pick answers.
    FolderPicker::pick("/three", [&](fs::path) { ++firstCalls; });
    runTimersUntil([&] { return fs::file_size(starts) > 17; });
    second.reset();
    FolderPicker::pick("/four", [&](fs::path p) { second = p; });
    runTimersUntil([&] { return second.has_value(); });
    EXPECT_EQ(firstCalls, 0);
    EXPECT_EQ(*second, "/chosen");
}

// Links go to xdg-open as one argument; only web and mail links, and never as root. The
// unprivileged case runs in a child that drops to "nobody" when the tests run as root.
TEST_F(DesktopFixture, LinksOpenThroughXdgOpenUnprivileged) {
    const fs::path log = bin.path() / "opened";
    program("xdg-open", "printf '%s|%s\\n' \"$#\" \"$1\" >> '" + log.string() + "'\n");
    fs::permissions(bin.path(), fs::perms::all);
    const std::string hostile = "https://example.com/a b;$(touch /tmp/zv-owned)";
    zvtest::ScopedEnv sudo("SUDO_UID", ""), pkexec("PKEXEC_UID", "");
    if (::geteuid() == 0) {
        EXPECT_FALSE(shellOpen("https://example.com")) << "root, and nobody to open it for";
    }
    const int code = zvtest::runLimited(false, 0, [&] {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 10;
        if (!shellOpen(hostile) || !shellOpen("mailto:help@example.com?subject=a%20b")) return 11;
        if (shellOpen("file:///etc/passwd") || shellOpen("--help") || shellOpen("javascript:x"))
            return 12;
        for (int i = 0; i < 500 && !fs::exists(log); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return 0;
    });
    EXPECT_EQ(code, 0);
    const std::string opened = zvtest::readFile(log);
    EXPECT_NE(opened.find("1|" + hostile + "\n"), std::string::npos) << opened;
    EXPECT_NE(opened.find("1|mailto:help@example.com?subject=a%20b\n"), std::string::npos)
        << opened;
    EXPECT_EQ(opened.find("passwd"), std::string::npos);
    EXPECT_FALSE(fs::exists("/tmp/zv-owned"));
}

// Run as root through sudo or pkexec, a link opens as the user who started the installer: with
// that user's ids, groups and home, never as root; without such a user nothing is started.
TEST_F(DesktopFixture, LinksOfARootRunOpenAsTheUserWhoStartedIt) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root";
    const fs::path log = bin.path() / "opened";
    program("xdg-open",
            "echo \"$(id -u) $(id -g) $(id -G) $HOME $# $1\" >> '" + log.string() + "'\n");
    fs::permissions(bin.path(), fs::perms::all);
    struct Case {
        const char* sudo;
        const char* pkexec;
        bool opens;
    };
    const Case cases[] = {
        {"65534", "", true}, {"", "65534", true},   {"", "", false},
        {"0", "", false},    {"65534x", "", false}, {"4000000000", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sudo) + "/" + c.pkexec);
        zvtest::ScopedEnv sudo("SUDO_UID", c.sudo), pkexec("PKEXEC_UID", c.pkexec);
        fs::remove(log);
        EXPECT_EQ(shellOpen("https://example.com/a b"), c.opens);
        if (!c.opens) continue;
        for (int i = 0; i < 500 && zvtest::readFile(log).empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(zvtest::readFile(log),
                  "65534 65534 65534 /nonexistent 1 https://example.com/a b\n");
    }
}

TEST(DesktopText, PathsAreUtf8) {
    EXPECT_EQ(pathToUtf8("/home/ü/Ordner"), "/home/ü/Ordner");
    EXPECT_EQ(utf8ToPath("/home/ü/Ordner"), fs::path("/home/ü/Ordner"));
    EXPECT_STREQ(platformName(), "Linux");
}

} // namespace
} // namespace ovinstaller::platform
