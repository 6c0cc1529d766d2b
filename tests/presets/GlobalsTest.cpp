// The settings store: its file bytes, its tolerant reader, numbers, escaping and safe saving.

#include "presets/Globals.h"
#include "support/TempDir.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

namespace {

using ovclap::Globals;
using zvtest::readFile;
using zvtest::writeFile;

class GlobalsFile : public ::testing::Test {
protected:
    std::filesystem::path file() const { return home.productFolder() / "Zorvalinth_globals.txt"; }
    std::unique_ptr<Globals> loadWith(const std::string& content) {
        writeFile(file(), content);
        auto g = std::make_unique<Globals>();
        EXPECT_FALSE(g->load("Zorvalinth"));
        return g;
    }
    zvtest::ScopedDataHome home;
};

TEST_F(GlobalsFile, LivesInTheProductDataFolder) {
    Globals g;
    ASSERT_FALSE(g.load("Zorvalinth"));
    EXPECT_EQ(g.path(), file());
    EXPECT_TRUE(g.values().empty()) << "no file yet";
    EXPECT_EQ(ovclap::presetsFolder("Zorvalinth"), home.productFolder() / "Presets");
}

TEST_F(GlobalsFile, WritesTheExactBytesInKeyOrder) {
    Globals g;
    ASSERT_FALSE(g.load("Zorvalinth"));
    ASSERT_FALSE(g.setString("tunFile", "/home/a \"b\" & <c>.tun"));
    ASSERT_FALSE(g.setInt("midiChannel", 3));
    ASSERT_FALSE(g.setUiSize(1200, 750, 150));
    EXPECT_EQ(readFile(file()), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<ZorvalinthGlobals"
                                " midiChannel=\"3\""
                                " tunFile=\"/home/a &quot;b&quot; &amp; &lt;c&gt;.tun\""
                                " uiHeight=\"750\" uiScale=\"150\" uiWidth=\"1200\"/>\n");
    Globals back;
    ASSERT_FALSE(back.load("Zorvalinth"));
    EXPECT_EQ(back.values(), g.values());
}

TEST_F(GlobalsFile, ReadsPairsTolerantly) {
    struct Case {
        const char* content;
        std::map<std::string, std::string> values;
    };
    const Case cases[] = {
        {"<?xml version=\"1.0\"?>\n<G a=\"1\" b = \"x &amp;lt; y\"/>\n",
         {{"a", "1"}, {"b", "x &lt; y"}}},
        {"<G a=\"1\" a=\"2\"/>", {{"a", "2"}}},                                   // later pair wins
        {"<?xml version=\"1.0\" <G k=\"v\"/>", {{"version", "1.0"}, {"k", "v"}}}, // no "?>"
        {"junk k=\"v\"", {}},                                                     // no "<" at all
        {"<G k=\"v\" broken=\"unterminated", {{"k", "v"}}},
        {"<=\"orphan\" k=\"v\"/>", {{"k", "v"}}}, // empty key skipped
        // A key ends at the previous pair: a run without spaces never becomes one long key.
        {"<G a=\"1\"b=\"2\"=\"3\"/>", {{"a", "1"}, {"b", "2"}}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(loadWith(c.content)->values(), c.values) << c.content;
}

// Read while the host creates the plug-in: what is no small regular file must neither block
// nor fill memory, and gives the defaults with a reason.
TEST_F(GlobalsFile, RefusesWhatIsNoSmallRegularFile) {
    using ovclap::SettingsFileProblem;
    const struct {
        const char* what;
        std::function<void(const std::filesystem::path&)> make;
        SettingsFileProblem problem;
        const char* said;
    } cases[] = {
        {"a FIFO", [](const auto& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
         SettingsFileProblem::NotRegular, "is not a regular file"},
        {"a link to an endless device",
         [](const auto& path) { std::filesystem::create_symlink("/dev/zero", path); },
         SettingsFileProblem::NotRegular, "is not a regular file"},
        {"a folder", [](const auto& path) { std::filesystem::create_directory(path); },
         SettingsFileProblem::Folder, "is a folder"},
        {"a large file",
         [](const auto& path) {
             writeFile(path, "<G a=\"1\"/>" + std::string(Globals::kMaxFileBytes, ' '));
         },
         SettingsFileProblem::TooLarge, "is too large"},
    };
    std::filesystem::create_directories(home.productFolder());
    for (const auto& c : cases) {
        std::filesystem::remove_all(file());
        c.make(file());
        Globals g;
        const std::error_code problem = g.load("Zorvalinth");
        EXPECT_EQ(problem, c.problem) << c.what;
        EXPECT_EQ(g.unread(), problem) << c.what << ": kept for the settings page";
        EXPECT_TRUE(g.values().empty()) << c.what;
        EXPECT_EQ(ovclap::settingsFileWords(g.path(), problem),
                  "The settings file " + file().string() + " " + c.said +
                      "; the default settings are used.")
            << c.what;
    }
    // What the user set is in there, unread: no change writes over it, and each says why.
    const std::string large = readFile(file());
    Globals kept;
    ASSERT_EQ(kept.load("Zorvalinth"), SettingsFileProblem::TooLarge);
    EXPECT_EQ(kept.setString("a", "2"), SettingsFileProblem::TooLarge);
    EXPECT_EQ(kept.setUiSize(1200, 750, 100), SettingsFileProblem::TooLarge);
    EXPECT_EQ(kept.lastChange(), SettingsFileProblem::TooLarge);
    EXPECT_EQ(kept.getString("a", ""), "") << "what was not saved is not shown as saved";
    EXPECT_EQ(readFile(file()), large);
    std::filesystem::remove_all(file());
    EXPECT_EQ(loadWith("<G a=\"1\"/>")->getString("a", ""), "1");
    std::filesystem::remove_all(file());
    Globals none;
    EXPECT_FALSE(none.load("Zorvalinth")) << "no file yet is no problem";
}

TEST_F(GlobalsFile, NumbersReadLikeStoi) {
    const std::unique_ptr<Globals> loaded =
        loadWith("<G a=\"12abc\" b=\"abc\" c=\"99999999999\" d=\"  -7\" e=\"\"/>");
    const Globals& g = *loaded;
    EXPECT_EQ(g.getInt("a", -1), 12);
    EXPECT_EQ(g.getInt("b", -1), -1);
    EXPECT_EQ(g.getInt("c", -1), -1);
    EXPECT_EQ(g.getInt("d", 0), -7);
    EXPECT_EQ(g.getInt("e", 5), 5);
    EXPECT_EQ(g.getInt("missing", 9), 9);
    EXPECT_EQ(g.getString("missing", "def"), "def");
}

TEST_F(GlobalsFile, UnchangedValuesAndHalfSizesWriteNothing) {
    Globals g;
    ASSERT_FALSE(g.load("Zorvalinth"));
    ASSERT_FALSE(g.setString("eyeCandy", "2"));
    struct stat before {};
    ASSERT_EQ(stat(file().c_str(), &before), 0);
    EXPECT_FALSE(g.setString("eyeCandy", "2"));
    EXPECT_FALSE(g.setUiSize(0, 750, 100));
    struct stat after {};
    ASSERT_EQ(stat(file().c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino) << "the file was not replaced";
    EXPECT_EQ(g.getString("uiHeight", "none"), "none");
}

TEST_F(GlobalsFile, AFailedSaveIsReportedAndLeavesWhatWasThere) {
    Globals g;
    ASSERT_FALSE(g.load("Zorvalinth"));
    // What is no file in the file's place is refused in the words its read gives, one wording
    // for one failure (a FIFO is never opened: with no reader the write would say "No such
    // device or address"). Permissions would not stop a test running as root.
    std::filesystem::create_directories(home.productFolder());
    ASSERT_EQ(mkfifo(file().c_str(), 0600), 0);
    EXPECT_EQ(g.setString("a", "1"), ovclap::SettingsFileProblem::NotRegular);
    std::filesystem::remove(file());
    std::filesystem::create_directories(file() / "kept");
    EXPECT_EQ(g.setString("a", "2"), ovclap::SettingsFileProblem::Folder);
    EXPECT_EQ(g.lastChange(), ovclap::SettingsFileProblem::Folder) << "the file lacks a value";
    EXPECT_TRUE(std::filesystem::is_directory(file() / "kept"));
    for (const auto& entry : std::filesystem::directory_iterator(home.productFolder()))
        EXPECT_EQ(entry.path().filename().string().find(".zv-staged-"), std::string::npos)
            << "no temporary file left behind";
    EXPECT_EQ(g.getString("a", ""), "") << "what was not saved is not shown as saved";

    // The user was told those were not saved: no later write brings them back over what the
    // file holds by then.
    std::filesystem::remove_all(file());
    EXPECT_FALSE(g.setUiSize(900, 625, 100));
    EXPECT_FALSE(g.lastChange());
    Globals back;
    ASSERT_FALSE(back.load("Zorvalinth"));
    EXPECT_EQ(back.getString("a", "none"), "none");
    EXPECT_EQ(back.getString("uiWidth", ""), "900");
}

TEST(XmlValue, EscapesAndUnescapes) {
    EXPECT_EQ(ovclap::escapeXmlValue("a\"b&c<d>e'f"), "a&quot;b&amp;c&lt;d&gt;e'f");
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"&quot;&apos;&lt;&gt;&amp;", "\"'<>&"},
        {"x &amp;lt; y", "x &lt; y"},
        {"&amp;amp;", "&amp;"},
        {"&bogus; &", "&bogus; &"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ovclap::unescapeXmlValue(c.in), c.out) << c.in;
    for (const char* text : {"a \"quoted\" & <tag>", "&amp;", "plain"})
        EXPECT_EQ(ovclap::unescapeXmlValue(ovclap::escapeXmlValue(text)), text);
}

} // namespace
