// Where the per-user data lives, and replacing files safely.

#include "platform/os/Folders.h"
#include "platform/os/AtomicFile.h"
#include "support/TempDir.h"

#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <vector>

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
        env.set("XDG_DATA_HOME", nullptr);
        env.set("HOME", "/home/u");
        env.set("XDG_DATA_DIRS", c.dirs);
        EXPECT_EQ(ovos::sharedDataFolders(), c.expected) << (c.dirs ? c.dirs : "(unset)");
    }
    Environment env;
    env.set("XDG_DATA_DIRS", "/opt/share");
    EXPECT_EQ(ovos::sharedProductDataFolders("Zorvalinth"),
              std::vector<std::filesystem::path>{"/opt/share/Ostrova/Zorvalinth"});
}

TEST(Folders, UnusableHomeFallsBackToTheAccountsHome) {
    Environment env;
    env.set("XDG_DATA_HOME", nullptr);
    env.set("HOME", "not/absolute");
    const std::filesystem::path home = ovos::userDataHome();
    EXPECT_TRUE(home.is_absolute());
    EXPECT_EQ(home.filename(), "share");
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

} // namespace
