#include "core/TuningFileLoader.h"

#include "core/CommaDecimalLocale.h"
#include "engine/EngineFixture.h"
#include "engine/TableTuning.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <clocale>
#include <cmath>

namespace {

namespace fs = std::filesystem;
using namespace zorvalinth;

class TuningFileLoaderTest : public testing::Test {
protected:
    fs::path write(const std::string& name, const std::string& content) {
        const fs::path path = dir_.path() / name;
        zvtest::writeFile(path, content);
        return path;
    }
    [[nodiscard]] const fs::path& folder() const { return dir_.path(); }

private:
    zvtest::TempDir dir_;
};

void expectFailure(const TuningLoadResult& result, const std::string& error) {
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, error);
    EXPECT_EQ(result.name, "");
    for (int key = 0; key < 128; ++key) {
        ASSERT_EQ(result.map.semitones[key], key - 69.0);
        ASSERT_EQ(result.map.valid[key], 1);
    }
}

// A tuning text padded with a comment to exactly `bytes` bytes.
std::string tuningOfSize(std::size_t bytes) {
    std::string text = "[Tuning]\nnote 69 = 6900\n;";
    text += std::string(bytes - text.size() - 1, 'x');
    return text + '\n';
}

TEST_F(TuningFileLoaderTest, ReadsFilesUpTo1MiBAndRefusesLargerOnes) {
    const TuningLoadResult largest = loadTuningFile(write("largest.tun", tuningOfSize(1048576)));
    EXPECT_TRUE(largest.ok) << largest.error;
    EXPECT_EQ(largest.name, "largest");

    const std::string tooLarge = tuningOfSize(1048577);
    expectFailure(loadTuningFile(write("large.tun", tooLarge)), "Too large to be a tuning file.");
    expectFailure(parseTuningText(tooLarge, "x"), "Too large to be a tuning file.");
}

// Paths come from settings files and state chunks: a folder, a device or a pipe is never opened
// (a pipe would block the host's main thread).
TEST_F(TuningFileLoaderTest, OpensOnlyRegularFiles) {
    const fs::path pipe = folder() / "pipe.tun";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    fs::create_directory(folder() / "folder.tun");
    for (const fs::path& path :
         {folder() / "missing.tun", folder() / "folder.tun", pipe, fs::path("/dev/zero")})
        expectFailure(loadTuningFile(path), "The file could not be opened.");
}

TEST_F(TuningFileLoaderTest, ReportsParserErrorsWithLinesCountedFromOne) {
    const TuningLoadResult empty = loadTuningFile(write("empty.tun", ""));
    EXPECT_FALSE(empty.ok);
    EXPECT_FALSE(empty.error.empty());

    const std::string text = "; comment\n\n[Tuning]\nnote 1 = 100\nnote 2 = two hundred";
    expectFailure(loadTuningFile(write("bad.tun", text)),
                  "Line 5: The note's value is not a number.");
}

TEST_F(TuningFileLoaderTest, TurnsFrequenciesIntoClampedSemitonesFromA4) {
    // Cents above MIDI key 0 (8.1758 Hz): key 60 at 261.6256 Hz, key 1 at +200 semitones,
    // key 2 at -200.5, key 3 at a frequency that underflows to 0, key 4 at one that overflows.
    const std::string text = "[Tuning]\nnote 60 = 6000\nnote 1 = 26900\nnote 2 = -13150\n"
                             "note 3 = -10000000\nnote 4 = 10000000\n";
    const TuningLoadResult result = loadTuningFile(write("clamps.tun", text));
    ASSERT_TRUE(result.ok) << result.error;
    struct Key {
        int key;
        double semitones;
        bool valid;
    };
    for (const Key k :
         {Key{60, -9.0, true}, Key{1, 128.0, true}, Key{2, -128.0, true}, Key{3, -66.0, false},
          Key{4, -65.0, false}, Key{69, 0.0, true}, Key{127, 58.0, true}}) {
        EXPECT_NEAR(result.map.semitones[k.key], k.semitones, 1e-9) << "key " << k.key;
        EXPECT_EQ(result.map.valid[k.key], k.valid ? 1 : 0) << "key " << k.key;
    }
}

// The keyboard mapping decides which note a key plays; a key sent to a note the scale lacks
// refuses the whole file.
TEST_F(TuningFileLoaderTest, KeysPlayTheNotesTheMappingAssigns) {
    const TuningLoadResult mapped =
        parseTuningText("[Tuning]\nnote 69 = 6900\n[Mapping]\nLoop Size = 0\nKeyboard 60 = 69\n"
                        "Keyboard 61 = 0\n",
                        "m");
    ASSERT_TRUE(mapped.ok) << mapped.error;
    EXPECT_NEAR(mapped.map.semitones[60], 0.0, 1e-9) << "key 60 plays A4";
    EXPECT_NEAR(mapped.map.semitones[61], -69.0, 1e-9) << "key 61 plays note 0";
    EXPECT_NEAR(mapped.map.semitones[62], -7.0, 1e-9) << "unassigned keys play their own note";

    for (const char* missing : {"Keyboard 60 = 128", "Keyboard 0 = -1"})
        expectFailure(parseTuningText(std::string("[Tuning]\n[Mapping]\n") + missing + "\n", "m"),
                      "The tuning refers to a note that does not exist.");
}

TEST_F(TuningFileLoaderTest, NamesComeFromTheFileOrElseItsFileName) {
    struct Case {
        const char* file;
        std::string text;
        std::string name;
    };
    const Case cases[] = {
        {"Just 5-limit.tun", "[Info]\nName = \"  \"\n[Tuning]\n", "Just 5-limit"},
        {"no name.tun", "[Tuning]\n", "no name"},
        {"latin.tun", "[Info]\nName = \"Pythagor\xE4isch\"\n[Tuning]\n", "Pythagor\xC3\xA4isch"},
        {"control.tun", "[Info]\nName = \"\tWerck\x7Fmeister\"\n[Tuning]\n", "Werckmeister"},
        {"caf\xE9.tun", "[Tuning]\n", "caf\xC3\xA9"},
    };
    for (const Case& c : cases) {
        const TuningLoadResult result = loadTuningFile(write(c.file, c.text));
        EXPECT_TRUE(result.ok) << result.error;
        EXPECT_EQ(result.name, c.name) << c.file;
    }
}

TEST_F(TuningFileLoaderTest, RetunesARenderedNoteToTheMeasuredPitch) {
    // A4 a quarter tone sharp, written the older way: integer cents above 8.1758 Hz.
    const TuningLoadResult result =
        loadTuningFile(write("quarter.tun", "[Tuning]\r\nnote 69 = 6950\r\n"));
    ASSERT_TRUE(result.ok) << result.error;
    dsp::TableTuning table;
    table.map = result.map;
    table.active = true;
    dsp::test::EngineFixture fixture;
    fixture.engine->params.tuning = &table;
    fixture.engine->noteOn(1, 0, 0, 69, 1.0);
    fixture.render(9600);
    EXPECT_NEAR(dsp::test::zeroCrossingHz(fixture.left, 2400, 9600, 48000.0),
                440.0 * std::exp2(0.5 / 12.0), 0.3);
}

TEST(TuningFileLoader, ReadsDecimalPointsUnderACommaLocale) {
    CommaDecimalLocale german;
    if (!german.active()) GTEST_SKIP() << "could not build a comma-decimal locale with localedef";
    const TuningLoadResult result = parseTuningText("[Exact Tuning]\nnote 69 = 6901.5\n", "x");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_NEAR(result.map.semitones[69], 0.015, 1e-12);
    EXPECT_STREQ(std::localeconv()->decimal_point, ",");
}

} // namespace
