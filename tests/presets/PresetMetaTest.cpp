// Preset metadata: reading the four pieces and editing them in place, every other byte kept.

#include "presets/PresetMeta.h"
#include "core/ParameterRig.h"
#include "presets/PresetFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using ovclap::getPresetMeta;
using ovclap::PresetMeta;
using zvtest::readFile;
using zvtest::writeFile;

// What the writer says: empty once the file holds the metadata, else why not.
std::string writeMeta(const std::filesystem::path& file, const PresetMeta& meta) {
    const std::error_code error = ovclap::writePresetMeta(file, meta);
    return error ? error.message() : std::string();
}

class PresetMetaFile : public ::testing::Test {
protected:
    std::string edit(const std::string& before, const PresetMeta& meta) {
        writeFile(file, before);
        EXPECT_EQ(writeMeta(file, meta), "");
        return readFile(file);
    }

    zvtest::TempDir dir;
    std::filesystem::path file = dir.path() / "Pad.ovpreset";
};

TEST_F(PresetMetaFile, ReadsTheFourPiecesUnescaped) {
    writeFile(file, "<UnitSettings PresetName=\"Pad &quot;1&quot;\" Version=\"65536\" "
                    "Author=\"A &amp; B\">\n  <Notes>x &lt;\ny</Notes>\n  <Tags>\n"
                    "    <Tag name=\"Warm\"/>\n    <Tag name=\"\"/>\n    <Tag name=\"Warm\"/>\n"
                    "  </Tags>\n  <Tag name=\"unclosed");
    const PresetMeta meta = getPresetMeta(file);
    EXPECT_EQ(meta.name, "Pad \"1\"");
    EXPECT_EQ(meta.author, "A & B");
    EXPECT_EQ(meta.notes, "x <\ny");
    EXPECT_EQ(meta.tags, (std::vector<std::string>{"Warm", "", "Warm"}));

    const PresetMeta none = getPresetMeta(dir.path() / "missing.ovpreset");
    EXPECT_TRUE(none.name.empty() && none.author.empty() && none.notes.empty() &&
                none.tags.empty());
}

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
         {"", "", "", {"T"}},
         "<UnitSettings PresetName=\"P\" Version=\"65536\" Author=\"\">\n  <Notes></Notes>\n"
         "  <Tags>\n    <Tag name=\"T\"/>\n  </Tags>\n" +
             body},
        {"no tags without a Notes end",
         "<UnitSettings PresetName=\"P\" Author=\"x\">\n  <Notes>open\n" + body,
         {"", "y", "ignored", {"T"}},
         "<UnitSettings PresetName=\"P\" Author=\"y\">\n  <Notes>open\n" + body},
        {"an unclosed name stays as it is",
         "<UnitSettings Author=\"x\" PresetName=\"P>\n" + body,
         {"Q", "y", "", {}},
         "<UnitSettings Author=\"y\" PresetName=\"P>\n  <Notes></Notes>\n  <Tags/>\n" + body},
        {"a Tags start without an end",
         "<UnitSettings PresetName=\"P\" Author=\"\">\n  <Notes></Notes>\n  <Tags>\n" + body,
         {"", "", "", {}},
         "<UnitSettings PresetName=\"P\" Author=\"\">\n  <Notes></Notes>\n  <Tags/>\n" + body},
    };
    for (const Case& c : cases)
        EXPECT_EQ(edit(c.before, c.meta), c.after) << c.what;
}

TEST_F(PresetMetaFile, LeavesTheSoundByteForByteAndReloadsTheSame) {
    zorvalinth::ParameterRig rig;
    rig.find(3002)->setPlain(440.0);
    ASSERT_TRUE(rig.addRouting(1, 3002));
    ASSERT_FALSE(zorvalinth::writePresetFile(file, {"Pad", "", "", {}}, rig, nullptr));
    const std::string body = zorvalinth::writePresetBody(rig, nullptr);

    ASSERT_EQ(writeMeta(file, {"Pad 2", "Me & you", "line\n<two>", {"Warm", "Soft"}}), "");
    const std::string text = readFile(file);
    EXPECT_NE(text.find(body), std::string::npos);
    EXPECT_EQ(text, zorvalinth::presetFileText(
                        {"Pad 2", "Me & you", "line\n<two>", {"Warm", "Soft"}}, rig, nullptr))
        << "the writer's own layout";
    const PresetMeta back = getPresetMeta(file);
    EXPECT_EQ(back.author, "Me & you");
    EXPECT_EQ(back.tags, (std::vector<std::string>{"Warm", "Soft"}));
}

TEST_F(PresetMetaFile, RewritesNothingWhenTheTextIsUnchangedOrUnreadable) {
    const std::string text = "<UnitSettings PresetName=\"P\" Author=\"A\">\n  <Notes>n</Notes>\n"
                             "  <Tags/>\n  <Parameters>\n  </Parameters>\n</UnitSettings>\n";
    writeFile(file, text);
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    EXPECT_EQ(writeMeta(file, {"P", "A", "n", {}}), "");
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "not replaced";

    writeFile(file, "");
    EXPECT_EQ(writeMeta(file, {"P", "A", "n", {}}), "No data available");
    EXPECT_EQ(readFile(file), "");
    EXPECT_EQ(writeMeta(dir.path() / "missing.ovpreset", {"P", "", "", {}}),
              "No such file or directory");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing.ovpreset"));
}

} // namespace
