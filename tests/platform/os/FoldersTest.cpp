// Where the per-user data lives.

#include "platform/os/Folders.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <vector>

namespace {

// Sets or clears environment variables for one test and restores them afterwards.
class Environment {
public:
    // Restores each saved variable to its value from before the first `set`, and unsets any that
    // were absent then.
    ~Environment() {
        for (const auto& [name, value] : saved_)
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
    }
    void set(const char* name, const char* value) {
        // Only the first `set` of a name records it, so setting a name twice still restores the
        // value from before the test.
        if (!saved_.count(name)) {
            const char* old = std::getenv(name);
            // `nullopt` marks a variable that was absent, so the destructor removes it rather than
            // setting it empty.
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        value ? setenv(name, value, 1) : unsetenv(name);
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

// Only an absolute $XDG_DATA_HOME is used as it is; an unset, empty or relative one falls back to
// $HOME/.local/share.
TEST(Folders, DataHomeFollowsXdgOnlyWhenAbsolute) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"/data/xdg", "/home/u", "/data/xdg"},
        {nullptr, "/home/u", "/home/u/.local/share"},
        {"", "/home/u", "/home/u/.local/share"},
        {"relative/share", "/home/u", "/home/u/.local/share"},
    };
    for (const Case& c : cases) {
        // One `Environment` per case, so each case's variables are restored before the next case
        // sets its own.
        Environment env;
        env.set("XDG_DATA_HOME", c.xdg);
        env.set("HOME", c.home);
        EXPECT_EQ(ovos::userDataHome(), c.expected) << (c.xdg ? c.xdg : "(unset)");
        EXPECT_EQ(ovos::productDataFolder("Zorvalinth"),
                  std::filesystem::path(c.expected) / "Ostrova" / "Zorvalinth");
    }
}

// The machine-wide folders read beside the user's own: $XDG_DATA_DIRS's absolute entries in
// order, once each, without the user's own folder; its default when it names none.
TEST(Folders, SharedDataFoldersFollowXdgDataDirs) {
    struct Case {
        const char* dirs;
        std::vector<std::filesystem::path> expected;
    };
    const Case cases[] = {
        {nullptr, {"/usr/local/share", "/usr/share"}},
        {"", {"/usr/local/share", "/usr/share"}},
        {"relative:also/relative", {"/usr/local/share", "/usr/share"}},
        {"/opt/share/:relative:/usr/share::/opt//share", {"/opt/share", "/usr/share"}},
        {"/home/u/.local/share:/usr/share", {"/usr/share"}},
    };
    for (const Case& c : cases) {
        Environment env;
        // With XDG_DATA_HOME unset and HOME at /home/u, the user's own folder is
        // /home/u/.local/share, which the last case expects to be left out of the list.
        env.set("XDG_DATA_HOME", nullptr);
        env.set("HOME", "/home/u");
        env.set("XDG_DATA_DIRS", c.dirs);
        EXPECT_EQ(ovos::sharedDataFolders(), c.expected) << (c.dirs ? c.dirs : "(unset)");
    }
    // After the loop, /opt/share is the only entry, so the product folder is that entry with
    // Ostrova/Zorvalinth appended.
    Environment env;
    env.set("XDG_DATA_DIRS", "/opt/share");
    EXPECT_EQ(ovos::sharedProductDataFolders("Zorvalinth"),
              std::vector<std::filesystem::path>{"/opt/share/Ostrova/Zorvalinth"});
}

TEST(Folders, UnusableHomeFallsBackToTheAccountsHome) {
    Environment env;
    env.set("XDG_DATA_HOME", nullptr);
    env.set("HOME", "not/absolute");
    // A relative $HOME is not used, yet the result must still be an absolute path ending in
    // `share`.
    const std::filesystem::path home = ovos::userDataHome();
    EXPECT_TRUE(home.is_absolute());
    EXPECT_EQ(home.filename(), "share");
}

} // namespace
