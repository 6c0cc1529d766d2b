// Text and number helpers of the preset files: escaping, marker search, the size limit and the
// locale-proof number text.

#include "presets/PresetText.h"
#include "core/CommaDecimalLocale.h"
#include "core/LaneHex.h"
#include "presets/NumberText.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>

namespace {

using namespace zorvalinth;
using ovclap::escapeXml;
using ovclap::textBetween;
using ovclap::unescapeXml;

TEST(PresetText, EscapesTheFourCharactersAndKeepsApostrophes) {
    EXPECT_EQ(escapeXml("a \"b\" & <c>'s"), "a &quot;b&quot; &amp; &lt;c&gt;'s");
    struct Case {
        const char* text;
        const char* decoded;
    };
    const Case cases[] = {
        {"a &quot;b&quot; &amp; &lt;c&gt;'s", "a \"b\" & <c>'s"},
        {"&apos;", "'"},
        {"&amp;lt;", "&lt;"},           // decoded once, not twice
        {"&amp;amp;", "&amp;"},         // likewise
        {"&#34;&#x22;", "&#34;&#x22;"}, // numeric references stay
        {"&quot", "&quot"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(unescapeXml(c.text), c.decoded) << c.text;
}

TEST(PresetText, TextBetweenTakesFirstMarkersAndTellsMissingFromEmptyNot) {
    EXPECT_EQ(textBetween("a=\"1\" a=\"2\"", "a=\"", "\""), "1");
    EXPECT_EQ(textBetween("x=\"\"", "x=\"", "\""), "");
    EXPECT_EQ(textBetween("x=\"unclosed", "x=\"", "\""), "");
    EXPECT_EQ(textBetween("nothing", "x=\"", "\""), "");
    // The end marker is searched only after the start marker.
    EXPECT_EQ(textBetween("\"b=\"v\"", "b=\"", "\""), "v");
}

TEST(PresetText, ReadsWholeFilesUpToSixteenMebibytes) {
    zvtest::TempDir dir;
    const auto small = dir.path() / "small.ovpreset";
    zvtest::writeFile(small, std::string("a\0b\r\n", 5));
    EXPECT_EQ(ovclap::readWholeFile(small), std::string("a\0b\r\n", 5)) << "binary, unchanged";
    EXPECT_EQ(ovclap::readWholeFile(dir.path() / "missing"), "");
    EXPECT_EQ(ovclap::readWholeFile(dir.path()), "") << "a folder";
    const auto fifo = dir.path() / "fifo.ovpreset";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(ovclap::readWholeFile(fifo), "") << "returns at once instead of waiting for a writer";

    const auto sized = [&](const char* name, size_t bytes) {
        const auto path = dir.path() / name;
        std::ofstream(path).close();
        std::filesystem::resize_file(path, bytes);
        return path;
    };
    EXPECT_EQ(ovclap::readWholeFile(sized("limit", ovclap::kMaxPresetFileBytes)).size(),
              ovclap::kMaxPresetFileBytes);
    EXPECT_EQ(ovclap::readWholeFile(sized("over", ovclap::kMaxPresetFileBytes + 1)), "");
}

// The writer's numbers are C's "%.17g" and read back to the same double.
TEST(NumberText, DoublesAreWrittenAsPercent17gAndReadBackExactly) {
    const double values[] = {1.0,
                             0.3,
                             1e-5,
                             -0.0,
                             0.0,
                             20000.0,
                             632.4555320336759,
                             1e300,
                             -1e-300,
                             5e-324,
                             2.2250738585072014e-308,
                             123456789012345678.0,
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
    for (const double v : values) {
        char expected[64];
        std::snprintf(expected, sizeof expected, "%.17g", v);
        std::string written;
        appendDouble(written, v);
        EXPECT_EQ(written, expected);
        double back = 12345.0;
        ASSERT_TRUE(parseDouble(written, back)) << written;
        EXPECT_EQ(std::signbit(back), std::signbit(v)) << written;
        EXPECT_EQ(back, v) << written;
    }
    std::string s;
    appendDouble(s, 0.3);
    EXPECT_EQ(s, "0.29999999999999999");
}

TEST(NumberText, ParsesLikeTheCLibraryWithoutItsLocaleOrWraparound) {
    struct Case {
        const char* text;
        bool whole;
        double value;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case doubles[] = {
        {"0.3", true, 0.3},     {" \t+2.5", true, 2.5}, {"-1e3", true, -1000.0},
        {"inf", true, inf},     {"-INF", true, -inf},   {"1e999", true, inf},
        {"-1e999", true, -inf}, {"1e-999", true, 0.0},  {".5", true, 0.5},
        {"1.5x", false, 0},     {"", false, 0},         {"+-1", false, 0},
        {"0,5", false, 0},      {"0x10", false, 0},     {"1.5 ", false, 0},
    };
    for (const Case& c : doubles) {
        double v = -7.0;
        EXPECT_EQ(parseDouble(c.text, v), c.whole) << c.text;
        if (c.whole) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    double nan = 0.0;
    EXPECT_TRUE(parseDouble("nan", nan));
    EXPECT_TRUE(std::isnan(nan));

    uint64_t u = 0;
    EXPECT_FALSE(parseUnsigned("-1", u)) << "no wraparound to 2^64 - 1";
    EXPECT_TRUE(parseUnsigned("+4294967296", u));
    EXPECT_EQ(u, 4294967296u);
    EXPECT_TRUE(parseUnsigned("99999999999999999999999", u));
    EXPECT_EQ(u, std::numeric_limits<uint64_t>::max()) << "saturates";
    int64_t i = 0;
    EXPECT_EQ(readSigned("  -12abc", i), 5u);
    EXPECT_EQ(i, -12);
    EXPECT_EQ(readSigned("abc", i), 0u);
    EXPECT_EQ(i, -12) << "left alone";
}

TEST(NumberText, IgnoresADecimalCommaLocale) {
    CommaDecimalLocale comma;
    if (!comma.active()) GTEST_SKIP() << "no de_DE locale source on this machine";
    std::string s;
    appendDouble(s, 0.25);
    EXPECT_EQ(s, "0.25");
    double v = 0.0;
    EXPECT_TRUE(parseDouble("0.25", v));
    EXPECT_EQ(v, 0.25);
    EXPECT_FALSE(parseDouble("0,25", v));
}

TEST(LaneHex, EncodesFourLowerCaseDigitsPerPoint) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(encodeLaneHex({0.0f, 1.0f, nan, -1.0f, 2.0f, 0.5f, 1.0f / 65534.0f,
                             0.75f}), // 0.75: 49150.5 rounds up
              "0000fffeffff0000fffe7fff0001bfff");
    EXPECT_EQ(encodeLaneHex({}), "");
}

TEST(LaneHex, DecodesGroupsAndDiscardsALaneWithABadGroup) {
    const std::vector<float> points = decodeLaneHex("fffe0000ffff");
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0], 1.0f);
    EXPECT_EQ(points[1], 0.0f);
    EXPECT_TRUE(std::isnan(points[2]));
    ASSERT_EQ(decodeLaneHex("123456").size(), 1u) << "a short last group is ignored";
    EXPECT_EQ(decodeLaneHex("123456")[0], static_cast<float>(0x1234) / 65534.0f);
    EXPECT_EQ(decodeLaneHex("FFFE"), std::vector<float>{1.0f});
    for (const char* bad : {"zz00", "0000zz00", "fff", "", "+123", " 123", "0x12", "-001"})
        EXPECT_TRUE(decodeLaneHex(bad).empty()) << bad;

    // Every code survives encode and decode.
    std::vector<float> all;
    for (unsigned code = 0; code <= 0xfffe; ++code)
        all.push_back(static_cast<float>(code) / 65534.0f);
    const std::string hex = encodeLaneHex(all);
    EXPECT_EQ(encodeLaneHex(decodeLaneHex(hex)), hex);
}

} // namespace
