// Where the per-user data lives, and replacing files safely.

#include "platform/os/Folders.h"
#include "platform/os/AtomicFile.h"
#include "support/TempDir.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <sys/stat.h>

namespace {

// Sets or clears environment variables for one test and restores them afterwards.
class Environment {
public:
    ~Environment() {
        for (const auto& [name, value] : saved_)
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
    }
    void set(const char* name, const char* value) {
        if (!saved_.count(name)) {
            const char* old = std::getenv(name);
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        value ? setenv(name, value, 1) : unsetenv(name);
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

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
        Environment env;
        env.set("XDG_DATA_HOME", c.xdg);
        env.set("HOME", c.home);
        EXPECT_EQ(ovos::userDataHome(), c.expected) << (c.xdg ? c.xdg : "(unset)");
        EXPECT_EQ(ovos::productDataFolder("Zorvalinth"),
                  std::filesystem::path(c.expected) / "Ostrova" / "Zorvalinth");
    }
}

TEST(Folders, UnusableHomeFallsBackToTheAccountsHome) {
    Environment env;
    env.set("XDG_DATA_HOME", nullptr);
    env.set("HOME", "not/absolute");
    const std::filesystem::path home = ovos::userDataHome();
    EXPECT_TRUE(home.is_absolute());
    EXPECT_EQ(home.filename(), "share");
}

// The account's home comes from the password database alone, whatever HOME says: what a program
// running as root uses so as not to take a home that sudo carried over.
TEST(Folders, AccountHomeIgnoresTheEnvironment) {
    Environment env;
    env.set("HOME", "/home/someone-else");
    EXPECT_EQ(ovos::homeFolder(), "/home/someone-else");
    const std::filesystem::path account = ovos::accountHomeFolder();
    EXPECT_TRUE(account.is_absolute());
    EXPECT_NE(account, "/home/someone-else");
}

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
}

} // namespace
