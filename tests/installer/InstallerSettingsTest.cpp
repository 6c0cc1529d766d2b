/*
 * Checks the shared settings file. changeSettings writes it as one XML element whose attributes
 * are the key/value pairs, and a failed write never leaves a damaged file or a temporary file
 * behind. readSettings parses foreign or broken files leniently. settingsFilePath places the file
 * according to the scope, destinationFromSetting accepts a destination only if it is a strictly
 * normal absolute path, and xmlEscape and xmlUnescape handle the entities.
 */
#include "installer/InstallerSettings.h"
#include "InstallerTestSupport.h"

#include <gtest/gtest.h>

namespace ovinstaller {
namespace {

namespace fs = std::filesystem;

struct SettingsFixture : ::testing::Test {
    zvtest::TempDir dir;
    // The Ostrova subfolder does not exist yet, so the first write must create the missing parent
    // folders itself.
    fs::path file = dir.path() / "Ostrova" / "PackwrightSettings.txt";
};

TEST_F(SettingsFixture, WritesTheSharedLayoutAndReadsItBack) {
    InstallerSettings settings;
    settings.filePath = file;
    // changeSettings returns false on success and true on failure, as the no-path case below
    // shows.
    ASSERT_FALSE(changeSettings(
        settings,
        {ovos::KeyChange::set("VST3_Path", "/home/u/.vst3"),
         ovos::KeyChange::set("CLAP_Path", "/home/u/My \"Plugins\" & <more>'s\nsecond line")}));
    // An XML declaration and a blank line come first. Later attributes are indented to line up
    // under the first one, a newline inside a value is written raw, and an apostrophe is left
    // unescaped.
    EXPECT_EQ(
        zvtest::readFile(file),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n"
        "<Packwright_Settings VST3_Path=\"/home/u/.vst3\"\n"
        "                     CLAP_Path=\"/home/u/My &quot;Plugins&quot; &amp; &lt;more&gt;'s\n"
        "second line\"/>\n");
    InstallerSettings read;
    ASSERT_TRUE(readSettings(read, file));
    EXPECT_EQ(read.pairs, settings.pairs);
    // A settings object that never named a root is written with the default root name.
    EXPECT_EQ(read.rootName, "Packwright_Settings");
    EXPECT_EQ(read.filePath, file);
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()),
              1);
    EXPECT_EQ(settings.pairs, read.pairs) << "what the file holds";
}

TEST_F(SettingsFixture, ReadsWhatOtherInstallersWrote) {
    // Covers spaces around '=', a repeated key, an attribute glued to the previous closing quote,
    // and a final value whose quote never closes.
    zvtest::writeFile(
        file, "<?xml version=\"1.0\"?>\n<Other_Root Unknown_Key=\"kept\" VST3_Path = \"/a\"\n"
              "  VST3_Path=\"/second\" Glued=\"x\"Next=\"y\" Broken=\"no end");
    InstallerSettings settings;
    ASSERT_TRUE(readSettings(settings, file));
    EXPECT_EQ(settings.rootName, "Other_Root");
    EXPECT_EQ(settings.get("Unknown_Key"), "kept");
    EXPECT_EQ(settings.get("VST3_Path"), "/second"); // a repeated key: the later value wins on read
    EXPECT_EQ(settings.get("Glued"), "x");
    EXPECT_EQ(settings.get("Glued=\"x\"Next"), "y"); // a glued key runs back to whitespace
    EXPECT_EQ(settings.get("Next"), "");
    EXPECT_EQ(settings.get("Broken"), "");
    // Writing back keeps the foreign root name and every unknown key: what is read again equals
    // the pairs held in memory.
    ASSERT_FALSE(changeSettings(settings, {ovos::KeyChange::set("CLAP_Path", "/c")}));
    InstallerSettings again;
    ASSERT_TRUE(readSettings(again, file));
    EXPECT_EQ(again.rootName, "Other_Root");
    EXPECT_EQ(again.pairs, settings.pairs);
    EXPECT_EQ(again.get("CLAP_Path"), "/c");
}

TEST_F(SettingsFixture, MissingOrEmptyFilesReadAsNothing) {
    InstallerSettings settings;
    // A failed read still records the path and drops stale pairs, so old values cannot survive
    // into a later write.
    settings.pairs = {{"stale", "pair"}};
    EXPECT_FALSE(readSettings(settings, file));
    EXPECT_EQ(settings.filePath, file);
    EXPECT_TRUE(settings.pairs.empty());
    for (const char* text : {"", "<?xml version=\"1.0\"?>", "no element here"}) {
        zvtest::writeFile(file, text);
        EXPECT_FALSE(readSettings(settings, file)) << text;
    }
    // An unterminated last attribute is dropped while the earlier ones are kept, so one pair
    // remains and the read counts as a success.
    zvtest::writeFile(file, "<Packwright_Settings A=\"1\" B=\"2");
    EXPECT_TRUE(readSettings(settings, file));
    EXPECT_EQ(settings.pairs.size(), 1u);
}

TEST_F(SettingsFixture, FailedWriteKeepsTheOldFile) {
    const auto setPath = [](const std::string& value) {
        return std::vector<ovos::KeyChange>{ovos::KeyChange::set("VST3_Path", value)};
    };
    InstallerSettings settings;
    EXPECT_TRUE(changeSettings(settings, setPath("/new"))); // no path
    // A regular file where the parent folder should be makes creating that folder fail.
    zvtest::writeFile(dir.path() / "blocker", "a file where the folder should be");
    settings.filePath = dir.path() / "blocker" / "PackwrightSettings.txt";
    EXPECT_TRUE(changeSettings(settings, setPath("/new")));

    zvtest::writeFile(file, "old");
    // Leaving the folder readable but not writable makes creating the temporary file fail for a
    // non-root user.
    fs::permissions(file.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
    settings.filePath = file;
    if (::geteuid() != 0) { // root writes anywhere
        EXPECT_TRUE(changeSettings(settings, setPath("/new")));
    }
    // Write access is restored before the next step and so that the temporary folder can be
    // removed.
    fs::permissions(file.parent_path(), fs::perms::owner_all);
    if (::geteuid() != 0) {
        EXPECT_EQ(zvtest::readFile(file), "old");
    }

    // A full disk (a file size limit, whoever runs the test): false, the old file whole and no
    // temporary beside it.
    EXPECT_EQ(
        zvtest::runLimited(
            true, 1024,
            [&] { return changeSettings(settings, setPath(std::string(4096, 'x'))) ? 0 : 1; }),
        0);
    EXPECT_EQ(zvtest::readFile(file), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()),
              1);
}

TEST(SettingsLocation, FollowsTheScope) {
    zvtest::TempDir home;
    zvtest::ScopedEnv dataVar("XDG_DATA_HOME", (home.path() / "data").string());
    EXPECT_EQ(settingsFilePath(InstallScope::User),
              home.path() / "data/Ostrova/PackwrightSettings.txt");
    // Run as root: the machine-wide data folder, never a home.
    EXPECT_EQ(settingsFilePath(InstallScope::System),
              "/usr/local/share/Ostrova/PackwrightSettings.txt");
    // The second argument is a root prefix placed in front of the machine-wide path.
    EXPECT_EQ(settingsFilePath(InstallScope::System, home.path() / "root"),
              home.path() / "root/usr/local/share/Ostrova/PackwrightSettings.txt");
}

// Destinations come from a file anyone can edit: only absolute, normal paths without ".." are
// taken; anything else falls back to the default.
TEST(SettingsValues, HostileDestinationsFallBackToTheDefault) {
    const fs::path fallback = "/home/u/.clap";
    // A trailing slash is kept as it is. "~" and "$HOME" are never expanded, and ".", "..", "//"
    // and an embedded NUL all count as not normal.
    const std::pair<std::string, fs::path> cases[] = {
        {"/opt/plugins/clap", "/opt/plugins/clap"},
        {"/opt/plugins/clap/", "/opt/plugins/clap/"},
        {"", fallback},
        {"relative/clap", fallback},
        {"~/.clap", fallback},
        {"/opt/../etc", fallback},
        {"/opt/plugins/..", fallback},
        {"/opt/./plugins", fallback},
        {"/opt//plugins", fallback},
        {std::string("/opt/a\0b", 8), fallback},
        {"$HOME/.clap", fallback},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(destinationFromSetting(value, fallback), expected) << value;
}

TEST(SettingsText, EntitiesAreUnescapedOnce) {
    // Entities are decoded in a single pass, so "&amp;lt;" becomes "&lt;", not "<"; escaping turns
    // quotes and the characters & < > into entities and leaves an apostrophe as it is.
    EXPECT_EQ(xmlUnescape("&amp;lt; &quot;&apos;&lt;&gt;&amp;"), "&lt; \"'<>&");
    EXPECT_EQ(xmlEscape("a\"b&c<d>e'f"), "a&quot;b&amp;c&lt;d&gt;e'f");
}

} // namespace
} // namespace ovinstaller
