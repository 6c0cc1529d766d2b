// Preset metadata: reading the four pieces and editing them in place, every other byte kept.

#include "presets/PresetMeta.h"
#include "core/ParameterRig.h"
#include "presets/PresetFile.h"
#include "support/PresetFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

namespace {

using ovclap::getPresetMeta;
using ovclap::PresetMeta;
using zvtest::readFile;
using zvtest::writeFile;

// What the writer says of an edit from what the file holds: empty once the file holds the
// metadata, else why not.
std::string writeMeta(const std::filesystem::path& file, const PresetMeta& meta) {
    // The metadata read just before the edit serves as its starting point, so the edit never
    // conflicts with the file; the message, or an empty string on success, is returned so that
    // tests can compare wording.
    const std::error_code error = ovclap::writePresetMeta(file, getPresetMeta(file), meta);
    return error ? error.message() : std::string();
}

// Fixture with a temporary folder and one preset path inside it; edit writes a text, applies
// metadata through writeMeta, expects no error and returns the file's new contents.
class PresetMetaFile : public ::testing::Test {
protected:
    std::string edit(const std::string& before, const PresetMeta& meta) {
        writeFile(file, before);
        EXPECT_EQ(writeMeta(file, meta), "");
        return readFile(file);
    }

    zvtest::TempDir dir;
    // Built from dir, which is declared first; members are initialized in declaration order, so
    // dir exists by the time file is built.
    std::filesystem::path file = dir.path() / "Pad.ovpreset";
};

TEST_F(PresetMetaFile, ReadsTheFourPiecesUnescaped) {
    // Entities are unescaped in all four pieces, empty and repeated tags are kept in their order,
    // and the unclosed Tag after the group adds nothing.
    writeFile(file, "<UnitSettings PresetName=\"Pad &quot;1&quot;\" Version=\"65536\" "
                    "Author=\"A &amp; B\">\n  <Notes>x &lt;\ny</Notes>\n  <Tags>\n"
                    "    <Tag name=\"Warm\"/>\n    <Tag name=\"\"/>\n    <Tag name=\"Warm\"/>\n"
                    "  </Tags>\n  <Tag name=\"unclosed");
    const PresetMeta meta = getPresetMeta(file);
    EXPECT_EQ(meta.name, "Pad \"1\"");
    EXPECT_EQ(meta.author, "A & B");
    EXPECT_EQ(meta.notes, "x <\ny");
    EXPECT_EQ(meta.tags, (std::vector<std::string>{"Warm", "", "Warm"}));

    // A path that does not exist gives four empty pieces.
    const PresetMeta none = getPresetMeta(dir.path() / "missing.ovpreset");
    EXPECT_TRUE(none.name.empty() && none.author.empty() && none.notes.empty() &&
                none.tags.empty());
}

// Pieces the file holds are replaced where they stand. Missing pieces are inserted: Author as the
// last attribute of the start tag, Notes right after that tag, and Tags after the notes. An empty
// piece the file lacks is not added, an unclosed Notes or PresetName stays untouched while other
// pieces still change, and an empty tag list writes a self-closed Tags element.
TEST_F(PresetMetaFile, EditsInPlaceAndInsertsWhatIsMissing) {
    struct Case {
        const char* what;
        std::string before;
        PresetMeta meta;
        std::string after;
    };
    const std::string body = "  <Parameters>\n  </Parameters>\n</UnitSettings>\n";
    const Case cases[] = {
        {"replaces all four",
         "<UnitSettings PresetName=\"Old\" Version=\"65536\" Author=\"Me\">\n  <Notes>n</Notes>\n"
         "  <Tags/>\n" +
             body,
         {"New \"q\"", "You", "a\nb", {"A", "B"}},
         "<UnitSettings PresetName=\"New &quot;q&quot;\" Version=\"65536\" Author=\"You\">\n"
         "  <Notes>a\nb</Notes>\n  <Tags>\n    <Tag name=\"A\"/>\n    <Tag name=\"B\"/>\n"
         "  </Tags>\n" +
             body},
        {"an empty tag list turns the group back",
         "<UnitSettings PresetName=\"P\" Author=\"\">\n  <Notes></Notes>\n  <Tags>\n"
         "    <Tag name=\"A\"/>\n  </Tags>\n" +
             body,
         {"", "", "", {}},
         "<UnitSettings PresetName=\"P\" Author=\"\">\n  <Notes></Notes>\n  <Tags/>\n" + body},
        {"inserts author last and notes after the start tag, tags after the notes",
         "<UnitSettings PresetName=\"P\" Version=\"65536\">\n" + body,
         {"", "A", "n", {"T"}},
         "<UnitSettings PresetName=\"P\" Version=\"65536\" Author=\"A\">\n  <Notes>n</Notes>\n"
         "  <Tags>\n    <Tag name=\"T\"/>\n  </Tags>\n" +
             body},
        {"tags alone after the start tag",
         "<UnitSettings PresetName=\"P\">\n" + body,
         {"", "", "", {"T"}},
         "<UnitSettings PresetName=\"P\">\n  <Tags>\n    <Tag name=\"T\"/>\n  </Tags>\n" + body},
        {"an unclosed Notes stays as it is",
         "<UnitSettings PresetName=\"P\" Author=\"x\">\n  <Notes>open\n  <Tags/>\n" + body,
         {"", "y", "ignored", {}},
         "<UnitSettings PresetName=\"P\" Author=\"y\">\n  <Notes>open\n  <Tags/>\n" + body},
        {"an unclosed name stays as it is",
         "<UnitSettings Author=\"x\" PresetName=\"P>\n" + body,
         {"Q", "y", "", {}},
         "<UnitSettings Author=\"y\" PresetName=\"P>\n" + body},
        {"a Tags start without an end",
         "<UnitSettings PresetName=\"P\" Author=\"\">\n  <Notes></Notes>\n  <Tags>\n" + body,
         {"", "", "", {"T"}},
         "<UnitSettings PresetName=\"P\" Author=\"\">\n  <Notes></Notes>\n  <Tags>\n"
         "    <Tag name=\"T\"/>\n  </Tags>\n" +
             body},
    };
    // Each case writes its own starting text, so nothing carries over from one case to the next.
    for (const Case& c : cases)
        EXPECT_EQ(edit(c.before, c.meta), c.after) << c.what;
}

TEST_F(PresetMetaFile, LeavesTheSoundByteForByteAndReloadsTheSame) {
    zorvalinth::ParameterRig rig;
    rig.find(3002)->setPlain(440.0);
    ASSERT_TRUE(rig.addRouting(1, 3002));
    // Writes a full preset with a routing and a changed value, so the sound's body is more than
    // the defaults.
    ASSERT_TRUE(zvtest::writePreset(file, {"Pad", "", "", {}}, rig, nullptr));
    const std::string body = zorvalinth::writePresetBody(rig, nullptr);

    ASSERT_EQ(writeMeta(file, {"Pad 2", "Me & you", "line\n<two>", {"Warm", "Soft"}}), "");
    const std::string text = readFile(file);
    // The body must appear intact in the edited file, and the whole file must match what the
    // writer gives for the new metadata.
    EXPECT_NE(text.find(body), std::string::npos);
    EXPECT_EQ(text, zorvalinth::presetFileText(
                        {"Pad 2", "Me & you", "line\n<two>", {"Warm", "Soft"}}, rig, nullptr))
        << "the writer's own layout";
    const PresetMeta back = getPresetMeta(file);
    EXPECT_EQ(back.author, "Me & you");
    EXPECT_EQ(back.tags, (std::vector<std::string>{"Warm", "Soft"}));
}

TEST_F(PresetMetaFile, RewritesNothingWhenTheTextIsUnchanged) {
    const std::string text = "<UnitSettings PresetName=\"P\" Author=\"A\">\n  <Notes>n</Notes>\n"
                             "  <Tags/>\n  <Parameters>\n  </Parameters>\n</UnitSettings>\n";
    writeFile(file, text);
    // The inode identifies the file itself; a save through a new file renamed over this one would
    // give a different inode.
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    // The metadata already in the file is passed again, so an unchanged text leads to no write.
    EXPECT_EQ(writeMeta(file, {"P", "A", "n", {}}), "");
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "not replaced";
}

// A file the loader cannot use is not written, and the writer says why in the loader's words:
// one failure, one wording, whether the preset is loaded or its words are committed.
TEST_F(PresetMetaFile, AFileThatIsNoPresetIsWordedAsTheLoaderWordsIt) {
    // Each case turns the path into something that is not a preset, or leaves nothing there at
    // all.
    const struct {
        const char* what;
        std::function<void()> make;
        const char* reason;
    } cases[] = {
        {"empty", [&] { writeFile(file, ""); }, "Not a Zorvalinth preset"},
        {"cut short", [&] { writeFile(file, "<UnitSettings PresetName=\"P\" Author=\"A\">"); },
         "Not a Zorvalinth preset"},
        {"another's text", [&] { writeFile(file, "Author=\"A\" <Notes>n</Notes>"); },
         "Not a Zorvalinth preset"},
        {"a folder", [&] { std::filesystem::create_directory(file); }, "Is a folder"},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0); }, "Not a regular file"},
        {"gone", [] {}, "Renamed or deleted elsewhere"}, // the loader: "No such file..."
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        // The file's bytes are kept beforehand, so the check can show that the failed edit wrote
        // nothing.
        const std::string text = std::filesystem::is_regular_file(file) ? readFile(file) : "";
        zorvalinth::ParameterRig rig;
        const std::error_code loaded = zorvalinth::applyPresetFile(rig, file, nullptr);
        const PresetMeta read = getPresetMeta(file);
        PresetMeta edited = read;
        edited.author = "Bo";
        edited.notes = "typed";
        // The edit changes the author and notes, so a writer that ignored the bad file would have
        // something to write.
        const std::error_code written = ovclap::writePresetMeta(file, read, edited);
        EXPECT_EQ(written.message(), c.reason);
        // For a missing path the writer uses its own Gone wording, so only the other cases must
        // equal the loader's error code.
        if (written != ovclap::MetaEditProblem::Gone) {
            EXPECT_EQ(written, loaded);
        }
        if (std::filesystem::is_regular_file(file)) {
            EXPECT_EQ(readFile(file), text);
        }
        // Removes whatever the case put at the path, whether a file, a FIFO or an empty folder,
        // before the next case builds its own.
        std::filesystem::remove(file);
    }
}

// Two editors of one preset: each writes only the pieces it changed, onto the file as it is when
// it writes, so what the other wrote since stays. A word both changed keeps the file's words
// (the first writer's) and the later writer is told so; a piece the file already holds as edited
// is no conflict, nor is any change of tags, which add to and remove from the file's.
TEST_F(PresetMetaFile, AnEditWritesOnlyItsChangesOntoTheFileAsItIsNow) {
    zorvalinth::ParameterRig rig;
    // The metadata the editor was shown; every edited value below starts from a copy of it.
    const PresetMeta read{"P", "Ann", "old", {"A"}};
    // Takes meta by value, applies the change to that copy and returns it, leaving read untouched.
    const auto with = [](PresetMeta meta, const std::function<void(PresetMeta&)>& change) {
        change(meta);
        return meta;
    };
    // The wording expected when the edit changed a piece that the file also changed after read was
    // taken.
    const std::string conflict = "Changed elsewhere since it was shown; the file keeps those words";
    const struct {
        const char* what;
        PresetMeta now;    // the file when the edit is written (another editor wrote it)
        PresetMeta edited; // from `read`
        PresetMeta after;
        std::string said;
    } cases[] = {
        {"another piece changed since",
         with(read, [](PresetMeta& m) { m.author = "Bo"; }),
         with(read, [](PresetMeta& m) { m.notes = "new"; }),
         {"P", "Bo", "new", {"A"}},
         ""},
        {"the same piece changed since",
         with(read, [](PresetMeta& m) { m.author = "Bo"; }),
         with(read, [](PresetMeta& m) { m.author = "Cy"; }),
         {"P", "Bo", "old", {"A"}},
         conflict},
        {"one piece kept, the other written",
         with(read, [](PresetMeta& m) { m.notes = "theirs"; }),
         with(read, [](PresetMeta& m) { m.author = "Cy", m.notes = "mine"; }),
         {"P", "Cy", "theirs", {"A"}},
         conflict},
        {"the file already holds the edit",
         with(read, [](PresetMeta& m) { m.author = "Cy"; }),
         with(read, [](PresetMeta& m) { m.author = "Cy"; }),
         {"P", "Cy", "old", {"A"}},
         ""},
        // Tags are a set: each added or removed is added to or removed from the file's tags.
        {"tags changed since",
         with(read,
              [](PresetMeta& m) {
                  // The other editor added B; this edit drops A and adds C, so the file ends with
                  // B and C.
                  m.tags = {"A", "B"};
              }),
         with(read, [](PresetMeta& m) { m.tags = {"C"}; }),
         {"P", "Ann", "old", {"B", "C"}},
         ""},
        {"a tag added by both",
         with(read,
              [](PresetMeta& m) {
                  // Both editors add B, and the file still holds B only once.
                  m.tags = {"A", "B"};
              }),
         with(read,
              [](PresetMeta& m) {
                  m.tags = {"A", "B"};
              }),
         {"P", "Ann", "old", {"A", "B"}},
         ""},
        {"a tag removed by both",
         with(read, [](PresetMeta& m) { m.tags = {"B"}; }),
         with(read, [](PresetMeta& m) { m.tags = {}; }),
         {"P", "Ann", "old", {"B"}},
         ""},
        {"a tag the file holds twice removed: the set no longer holds it",
         with(read,
              [](PresetMeta& m) {
                  // The file holds A twice; removing A takes out both copies.
                  m.tags = {"A", "B", "A"};
              }),
         with(read, [](PresetMeta& m) { m.tags = {}; }),
         {"P", "Ann", "old", {"B"}},
         ""},
        {"a piece cleared, the other unchanged",
         read,
         with(read, [](PresetMeta& m) { m.notes = ""; }),
         {"P", "Ann", "", {"A"}},
         ""},
    };
    // Each case writes the file as the other editor left it, then applies the edit from read; both
    // the message and the resulting file must match, with a conflicting piece keeping the file's
    // words while the other changed pieces still go in.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(file, zorvalinth::presetFileText(c.now, rig, nullptr));
        const std::error_code error = ovclap::writePresetMeta(file, read, c.edited);
        EXPECT_EQ(error ? error.message() : "", c.said);
        EXPECT_EQ(readFile(file), zorvalinth::presetFileText(c.after, rig, nullptr));
    }
}

} // namespace
