// The files and folders of a run, checked before its work: inputs that cannot be read, outputs
// that are inputs (however named, those read by default and those written into a folder among
// them), outputs that cannot be written; each comes back as a value, and what is written goes
// through what the check proved.
#include "platform/commandline/RunFiles.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ovcli::Role;

constexpr std::string_view kPictures[] = {"a.png"};
constexpr ovcli::Option kRunOptions[] = {
    {.name = "--midi", .role = Role::FileRead, .value = "FILE.mid"},
    {.name = "--load", .role = Role::FileRead, .value = "FILE"},
    {.name = "--layer", .role = Role::FilesRead, .value = "PRESET=FILE.mid", .repeats = true},
    {.name = "--out", .role = Role::FileWritten, .value = "FILE.wav", .opened = true},
    {.name = "--save", .role = Role::FileWritten, .value = "FILE", .mayReplace = "--load"},
    {.name = "--tree", .role = Role::FolderRead, .value = "DIR"},
    {.name = "--manifest",
     .role = Role::FileUpdated,
     .value = "FILE",
     .within = "--tree",
     .readOnlyWith = "--propose"},
    {.name = "--propose"},
    {.name = "--shots", .role = Role::FolderWritten, .value = "DIR", .files = kPictures},
};

// A folder of the test's own as the current folder, holding a song, a link and a hard link to it,
// a tree with a preset, a plain file, a FIFO and a dangling link.
class RunFilesTest : public testing::Test {
protected:
    void SetUp() override {
        previous_ = fs::current_path();
        fs::current_path(dir_.path());
        zvtest::writeFile(dir_.path() / "song.mid", "MThd");
        fs::create_symlink("song.mid", "link.mid");
        fs::create_hard_link("song.mid", "hard.mid");
        fs::create_directories("tree/Fold");
        zvtest::writeFile(dir_.path() / "tree/Fold/Dark.ovpreset", "<UnitSettings/>");
        zvtest::writeFile(dir_.path() / "plain", "text");
        ASSERT_EQ(::mkfifo("fifo", 0600), 0);
        fs::create_symlink("nowhere", "dangling");
    }
    void TearDown() override { fs::current_path(previous_); }

    // What check() says of the command line `args` and the files `more` adds by default: none
    // when the run may go on, else the status and the first line.
    struct Added {
        std::string label, path;
        Role role;
    };
    std::string checked(std::vector<std::string> args, const std::vector<Added>& more = {}) {
        std::vector<char*> argv{const_cast<char*>("prog")};
        for (std::string& a : args)
            argv.push_back(a.data());
        const ovcli::CommandLine line(int(argv.size()), argv.data(), "prog", kRunOptions, {""});
        if (line.stop()) return "command line: " + line.stop()->words;
        ovcli::RunFiles files(line);
        for (const Added& a : more)
            files.add(a.label, a.path, a.role, {.byDefault = true});
        const auto stop = files.check();
        if (!stop) return "none";
        return std::to_string(stop->status) + " " + stop->words.substr(0, stop->words.find('\n'));
    }

private:
    zvtest::TempDir dir_;
    fs::path previous_;
};

// Every program says an input that cannot be read in the same words, naming its option and why,
// with status 1.
TEST_F(RunFilesTest, AnInputThatCannotBeReadIsNamedWithItsOptionAndWhy) {
    const struct {
        std::vector<std::string> args;
        const char* said;
    } cases[] = {
        {{"--midi", "nosuch.mid"}, "1 prog: --midi nosuch.mid does not exist"},
        {{"--midi", "tree"}, "1 prog: --midi tree is a folder, not a file"},
        {{"--load", "fifo"}, "1 prog: --load fifo is not a regular file"},
        {{"--load", "dangling"},
         "1 prog: --load dangling is a link to nowhere, which does not exist"},
        {{"--layer", "tree/Fold/Dark.ovpreset=nosuch.mid"},
         "1 prog: --layer nosuch.mid does not exist"},
        {{"--tree", "plain"}, "1 prog: --tree plain is a file, not a folder"},
        {{"--shots", "dangling"},
         "1 prog: --shots dangling is a link to nowhere, which does not exist"},
        // Read when it is there: none yet is no fault.
        {{"--manifest", "new.tsv"}, "none"},
        {{"--midi", "song.mid", "--layer", "tree/Fold/Dark.ovpreset=link.mid"}, "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        EXPECT_EQ(checked(c.args), c.said);
    }
    ASSERT_EQ(::chmod("song.mid", 0), 0);
    EXPECT_EQ(zvtest::inChild(zvtest::becomePlainUser,
                              [&] {
                                  return checked({"--midi", "song.mid"});
                              }),
              "1 prog: --midi song.mid cannot be read: Permission denied");
}

// An output that is an input of the run, or another output, is refused with status 2 and a line
// saying the fix, however it is named; the files a run reads by default count as any other, also
// when they are not there yet, and so do the files written into a folder.
TEST_F(RunFilesTest, AnOutputThatIsAnInputIsRefusedSayingTheFix) {
    fs::create_directories("data/Presets/Factory");
    fs::create_directories("shots");
    fs::create_symlink("../tree/Fold/Dark.ovpreset", "shots/a.png");
    fs::create_symlink("tree", "treelink");
    fs::create_directories("shots2");
    fs::create_symlink("../treelink/Fold/Dark.ovpreset", "shots2/a.png");
    const Added settings{"the plug-in", "data/settings.txt", Role::FileRead};
    const Added library{"the browser", "data/Presets", Role::FolderRead};
    const struct {
        std::vector<std::string> args;
        std::vector<Added> more;
        const char* said;
    } cases[] = {
        {{"--midi", "link.mid", "--out", "hard.mid"},
         {},
         "2 --out hard.mid is the file --midi reads; give another file"},
        {{"--layer", "tree/Fold/Dark.ovpreset=song.mid", "--out", "nope/../link.mid"},
         {},
         "2 --out nope/../link.mid is the file --layer reads; give another file"},
        {{"--out", "a.wav", "--save", "./a.wav"},
         {},
         "2 --save ./a.wav is the file --out writes; give each its own file"},
        {{"--tree", "tree", "--out", "tree/Fold/new.wav"},
         {},
         "2 --out tree/Fold/new.wav is inside the folder --tree reads; give one outside it"},
        {{"--tree", "treelink", "--shots", "tree/Fold"},
         {},
         "2 --shots tree/Fold is inside the folder --tree reads; give one outside it"},
        {{"--tree", "tree", "--shots", "shots"},
         {},
         "2 --shots shots/a.png is inside the folder --tree reads; give one outside it"},
        {{"--tree", "treelink", "--shots", "shots2"},
         {},
         "2 --shots shots2/a.png is inside the folder --tree reads; give one outside it"},
        {{"--out", "data/settings.txt"},
         {settings},
         "2 --out data/settings.txt is the file the plug-in reads; give another file"},
        {{"--shots", "data/Presets/Factory/Pads"},
         {library},
         "2 --shots data/Presets/Factory/Pads is inside the folder the browser reads; give one "
         "outside it"},
        {{"--manifest", "m.tsv", "--propose", "--out", "m.tsv"},
         {},
         "2 --out m.tsv is the file --manifest reads; give another file"},
        // A state loaded and saved in place; a manifest rewritten inside the tree it fills.
        {{"--load", "song.mid", "--save", "link.mid"}, {}, "none"},
        {{"--tree", "tree", "--manifest", "tree/bred.tsv"}, {}, "none"},
        {{"--out", "/dev/null", "--save", "/dev/null"}, {}, "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        EXPECT_EQ(checked(c.args, c.more), c.said);
    }
    EXPECT_EQ(zvtest::readFile("song.mid"), "MThd");
    EXPECT_TRUE(fs::is_symlink("shots/a.png"));
}

// Outputs are tried before the work, a FIFO by opening it (its reader is there now or never),
// and what is written goes through the file the check proved: a FIFO's stream opened then, a
// file staged at the place the check judged, `m/../x` as `x` without an `m` made.
TEST_F(RunFilesTest, OutputsAreProvedBeforeTheWorkAndWrittenThroughIt) {
    EXPECT_EQ(checked({"--out", "fifo"}),
              "1 prog: cannot write fifo: no program reads from this FIFO");
    EXPECT_EQ(checked({"--out", "nofolder/x.wav"}),
              "1 prog: cannot write nofolder/x.wav: the folder nofolder does not exist");

    std::vector<std::string> args{"prog",       "--save",  "fifo",         "--out",
                                  "m/../x.wav", "--shots", "n/../pictures"};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    const ovcli::CommandLine line(int(argv.size()), argv.data(), "prog", kRunOptions, {""});
    ASSERT_FALSE(line.stop());
    const int reader = ::open("fifo", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    ovcli::RunFiles files(line);
    const auto stop = files.check();
    ASSERT_FALSE(stop) << stop->words;
    EXPECT_FALSE(fs::exists("m"));
    EXPECT_FALSE(fs::exists("n"));
    EXPECT_EQ(files.written("--shots"), fs::current_path() / "pictures");

    std::optional<ovos::StagedFile> song = files.take("--out");
    ASSERT_TRUE(song);
    ASSERT_TRUE(song->write("RIFF") && song->commit()) << song->problem();
    EXPECT_EQ(zvtest::readFile("x.wav"), "RIFF");

    std::optional<ovos::StagedFile> state = files.open("fifo");
    ASSERT_TRUE(state);
    ASSERT_TRUE(state->write("state")) << state->problem();
    char read[16] = {};
    EXPECT_EQ(::read(reader, read, sizeof read), 5);
    EXPECT_EQ(std::string(read), "state");
    ::close(reader);

    fs::create_directories(files.written("--shots"));
    std::optional<ovos::StagedFile> shot = files.open("n/../pictures/a.png");
    ASSERT_TRUE(shot);
    ASSERT_TRUE(shot->write("PNG") && shot->commit()) << shot->problem();
    EXPECT_EQ(zvtest::readFile("pictures/a.png"), "PNG");
    EXPECT_FALSE(fs::exists("m"));
    EXPECT_FALSE(fs::exists("n"));
    EXPECT_FALSE(files.open("elsewhere.png")) << "a file the check never proved";
}

} // namespace
