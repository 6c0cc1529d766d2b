/*
 * Tests drawing of decoded images, SVG pictures and per-pixel shader quads onto a 100x100 bitmap
 * through a Canvas, then reads back colour or alpha at chosen points. The fixture binds the canvas
 * to the bitmap and makes white the current colour, so a test starts from a cleared surface. Image
 * tests build PNG bytes either by encoding a Bitmap or by hand through pngHeader and crc32. SVG
 * tests parse kPicture afresh each time. Shader tests install a ManualClock through ScopedClock,
 * so time passes only when a shader callback advances it.
 */
#include "platform/gui/graphics/canvas.h"
#include "platform/gui/graphics/clock.h"
#include "platform/gui/graphics/image.h"
#include "platform/gui/graphics/shader.h"
#include "platform/gui/graphics/svg.h"
#include "tests/platform/gui/pixel_probes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kit {
namespace {

using test::alphaAt;
using test::channelAt;

class MediaTest : public ::testing::Test {
protected:
    // Points the canvas at the whole bitmap and makes white the current colour; the shader tests
    // depend on this because the canvas colour multiplies the shader's output.
    void SetUp() override {
        canvas.setRegion({0, 0}, 100, 100, {0, 0, 100, 100});
        canvas.setColor(0xffffffffu);
    }
    // Masks off the top byte, the alpha, so a fully opaque red pixel 0xffff0000 compares as
    // 0xff0000.
    std::uint32_t rgb(int x, int y) const { return bitmap.pixel(x, y) & 0xffffffu; }

    // Declared before canvas on purpose: members are built in declaration order, and canvas takes
    // the bitmap when it is constructed.
    Bitmap bitmap{100, 100};
    Canvas canvas{bitmap};
};

// ---- Images ----

std::uint32_t crc32(const unsigned char* data, std::size_t size) {
    // The register starts as all ones and is inverted on return, as in the CRC-32 that PNG chunks
    // carry.
    std::uint32_t crc = 0xffffffffu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // Each byte is consumed one bit at a time; 0u - (crc & 1u) gives all ones when the low bit
        // is set and zero otherwise, so the polynomial is XORed in only for a set bit, with no
        // branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG signature and header chunk claiming `width` x `height`, with a valid checksum.
std::vector<unsigned char> pngHeader(std::uint32_t width, std::uint32_t height) {
    // The 8-byte signature is followed by the chunk's big-endian length of 13 and its type, IHDR.
    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n',
                                      0,    0,   0,   13,  'I',  'H',  'D',  'R'};
    // Appends the value big-endian, most significant byte first, as PNG requires.
    const auto putWord = [&png](std::uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            png.push_back(static_cast<unsigned char>(value >> shift));
    };
    putWord(width);
    putWord(height);
    for (unsigned char byte : {8, 6, 0, 0, 0}) // 8-bit RGBA, no interlace
        png.push_back(byte);
    // The first 12 bytes are the signature and the length field. After the two words and five
    // bytes the vector holds 29 bytes, so 17 bytes are checksummed: the 4 type bytes and 13 data
    // bytes.
    const std::size_t chunkStart = 12; // the checksum covers the chunk type and data
    putWord(crc32(png.data() + chunkStart, png.size() - chunkStart));
    return png;
}

// A 2x1 red-then-blue source is stretched into a 100x50 box. Each source pixel covers half the
// width, and the lower half of the bitmap is never painted.
TEST_F(MediaTest, ImageIsDecodedOnceAndStretchedOverTheBox) {
    Bitmap source(2, 1);
    source.pixels()[0] = 0xffff0000u;
    source.pixels()[1] = 0xff0000ffu;
    // The source is run through the PNG encoder first, so this checks a round trip through both
    // encode and decode.
    const std::vector<unsigned char> png = source.encodePng();
    const Image image(png.data(), png.size());
    ASSERT_TRUE(image.isValid());
    EXPECT_EQ(image.width(), 2);
    EXPECT_EQ(image.height(), 1);
    canvas.image(image, 0, 0, 100, 50);
    EXPECT_EQ(rgb(5, 25), 0xff0000u);
    EXPECT_EQ(rgb(95, 25), 0x0000ffu);
    EXPECT_EQ(alphaAt(bitmap, 50, 75), 0);
}

// Four inputs must all fail: bytes that are not a PNG, a valid header claiming 100000x100000, a
// valid 64x64 header with no pixel data after it, and no bytes at all. Drawing an invalid image
// must leave every pixel at alpha 0.
TEST_F(MediaTest, BadImagesAreRejectedBeforeDecoding) {
    // sizeof counts the terminating zero byte, so it is fed in as well.
    const unsigned char junk[] = "definitely not a picture";
    const auto huge = pngHeader(100000, 100000);
    const auto fine = pngHeader(64, 64); // header only: no pixel data follows
    for (const auto& [name, bytes] :
         std::vector<std::pair<std::string, std::vector<unsigned char>>>{
             {"junk", {junk, junk + sizeof junk}},
             {"too large", huge},
             {"truncated", fine},
             {"empty", {}}}) {
        SCOPED_TRACE(name);
        const Image image(bytes.data(), bytes.size());
        EXPECT_FALSE(image.isValid());
        canvas.image(image, 0, 0, 100, 100);
        EXPECT_FALSE(test::inkBox(bitmap));
    }
}

// ---- SVG ----

// A red square on the left half, a blue vertical stroke on the right, a currentColor dot.
const std::string kPicture = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 50">
  <rect x="0" y="0" width="40" height="50" fill="#ff0000"/>
  <path d="M75 0 L75 50" stroke="#0000ff" stroke-width="10" fill="none"/>
  <circle cx="55" cy="25" r="4" style="fill: currentColor"/>
</svg>)";

// A fresh Svg is parsed on every call, so tint, alignment or colour settings made in one test
// never carry into another.
Svg picture() {
    return Svg(reinterpret_cast<const unsigned char*>(kPicture.data()), kPicture.size());
}

// The 100x50 viewBox fits the 100-wide square at scale 1 and is centred between rows 25 and 75.
// Rows 20 and 80 therefore stay transparent, while row 50 crosses the red square and the blue
// stroke.
TEST_F(MediaTest, SvgKeepsItsAspectInTheBox) {
    Svg svg = picture();
    ASSERT_TRUE(svg.isValid());
    EXPECT_FLOAT_EQ(svg.intrinsicWidth(), 100);
    EXPECT_FLOAT_EQ(svg.intrinsicHeight(), 50);
    canvas.svg(svg, 0, 0, 100, 100); // 2:1 in a square: centred vertically
    EXPECT_EQ(rgb(10, 50), 0xff0000u);
    EXPECT_EQ(rgb(75, 50), 0x0000ffu);
    EXPECT_EQ(alphaAt(bitmap, 10, 20), 0);
    EXPECT_EQ(alphaAt(bitmap, 10, 80), 0);
}

// In a 100x25 box the picture scales by 0.5 to 50x25. Centred, it starts at (100-50)/2 = 25;
// left-aligned, it starts at 0. Its ink runs from the square's left edge to the stroke's right
// edge at 75+5 = 80, so it is 40 pixels wide either way.
TEST_F(MediaTest, SvgAlignsCentredOrLeft) {
    for (const auto& [alignment, inkLeft] :
         {std::pair{SvgAlignment::Center, 25}, {SvgAlignment::Left, 0}}) {
        // The bitmap is cleared each round; otherwise the first case's ink would widen the second
        // case's ink box.
        bitmap.fill(Color());
        Svg svg = picture();
        svg.setAlignment(alignment);
        canvas.svg(svg, 0, 0, 100, 25); // half height: 50 wide
        const auto ink = test::inkBox(bitmap);
        ASSERT_TRUE(ink);
        EXPECT_EQ(ink->left, inkLeft);
        EXPECT_EQ(ink->width(), 40); // the picture's ink ends at 80 % of its width
    }
}

// The probe at (20,25) falls inside the red square (a fill), and the one at (75,25) falls on the
// blue line (a stroke). Each tint may change only its own kind of paint, and an absent tint leaves
// the original colour.
TEST_F(MediaTest, SvgTintsRecolourFillsAndStrokesApart) {
    struct Case {
        const char* name;
        std::optional<Color> fill, stroke;
        std::uint32_t square, line;
    };
    const Case cases[] = {
        {"none", std::nullopt, std::nullopt, 0xff0000u, 0x0000ffu},
        {"stroke", std::nullopt, Color(0xff00ff00u), 0xff0000u, 0x00ff00u},
        {"fill", Color(0xffffff00u), std::nullopt, 0xffff00u, 0x0000ffu},
        {"both", Color(0xffffffffu), Color(0xff00ff00u), 0xffffffu, 0x00ff00u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared each case so no pixel left from the previous tint survives where the new drawing
        // leaves gaps.
        bitmap.fill(Color());
        Svg svg = picture();
        svg.setFillTint(c.fill);
        svg.setStrokeTint(c.stroke);
        canvas.svg(svg, 0, 0, 100, 50);
        EXPECT_EQ(rgb(20, 25), c.square);
        EXPECT_EQ(rgb(75, 25), c.line);
    }
}

// The dot at (55,25) is filled with currentColor. Drawing again after a second setCurrentColor
// must show the new colour, so a picture rendered for the earlier colour must not be reused.
TEST_F(MediaTest, SvgCurrentColorFollowsTheSetting) {
    Svg svg = picture();
    svg.setCurrentColor(0xff00ffffu);
    canvas.svg(svg, 0, 0, 100, 50);
    EXPECT_EQ(rgb(55, 25), 0x00ffffu);
    svg.setCurrentColor(0xffff00ffu); // a new look is rendered again
    canvas.svg(svg, 0, 0, 100, 50);
    EXPECT_EQ(rgb(55, 25), 0xff00ffu);
}

// The markup stops partway through a tag, so parsing fails; drawing the invalid Svg must not touch
// any pixel.
TEST_F(MediaTest, UnparsableSvgDrawsNothing) {
    const std::string broken = "<svg><rect";
    Svg svg(reinterpret_cast<const unsigned char*>(broken.data()), broken.size());
    EXPECT_FALSE(svg.isValid());
    canvas.svg(svg, 0, 0, 100, 100);
    EXPECT_FALSE(test::inkBox(bitmap));
}

// ---- Shader quads ----

TEST_F(MediaTest, ShaderRunsPerCellAcrossTheQuad) {
    // A clock that stands still: a slow machine must not push the frames over their budget.
    ManualClock clock;
    // The manual clock stays installed until useClock leaves scope at the end of the test.
    ScopedClock useClock(clock);
    // Cells with negative x take the colour stored in value slot 0, and the rest are opaque blue.
    // The expectations at x 10 and 90 therefore show that x is negative over the left half of the
    // quad.
    Shader shader([](const ShaderPixel& p) {
        const auto& v = p.values[0];
        return p.x < 0 ? Color(v[0], v[1], v[2], v[3]) : Color(0xff0000ffu);
    });
    // Slot 0 receives 1,0,0,1, read back as Color(1,0,0,1); the test expects this to come out as
    // red.
    shader.setValues(0, 1, 0, 0, 1);
    canvas.setColor(0xffffffffu);
    canvas.shader(shader, 0, 0, 100, 100);
    EXPECT_EQ(rgb(10, 50), 0xff0000u);
    EXPECT_EQ(rgb(90, 50), 0x0000ffu);
    EXPECT_EQ(alphaAt(bitmap, 50, 50), 255);

    // The red left half multiplied by a pure green colour has no channel left, so its colour bits
    // read 0.
    canvas.setColor(0xff00ff00u); // the current colour multiplies the result
    canvas.shader(shader, 0, 0, 100, 100);
    EXPECT_EQ(rgb(10, 50), 0x000000u);
}

// With divisor 4 the 100x100 quad is evaluated as 25x25 = 625 cells. At 100 us each that takes
// 62.5 ms, against a 4 ms budget, so the divisor doubles to 8. The next kMaxSkippedFrames draws
// reuse the picture. After that it is evaluated again at ceil(100/8) = 13 cells a side, which is
// 169 more calls.
TEST_F(MediaTest, ShaderOverBudgetCoarsensAndSkipsFrames) {
    ManualClock clock;
    ScopedClock useClock(clock);
    int calls = 0;
    // Each cell "costs" 100 us on the kit clock.
    Shader shader([&](const ShaderPixel&) {
        ++calls;
        clock.advanceNs(100'000);
        return Color(0xffffffffu);
    });
    shader.setResolutionDivisor(4);
    shader.setFrameBudgetMs(4);
    canvas.shader(shader, 0, 0, 100, 100);
    EXPECT_EQ(calls, 25 * 25); // 62.5 ms: far over budget
    EXPECT_EQ(shader.currentDivisor(), 8);
    for (int frame = 0; frame < Shader::kMaxSkippedFrames; ++frame)
        canvas.shader(shader, 0, 0, 100, 100);
    EXPECT_EQ(calls, 25 * 25); // the picture was reused
    EXPECT_EQ(shader.skippedFrames(), Shader::kMaxSkippedFrames);
    canvas.shader(shader, 0, 0, 100, 100);
    EXPECT_EQ(calls, 25 * 25 + 13 * 13); // evaluated again, coarser
    // Even the coarser, reused picture still covers the centre completely.
    EXPECT_EQ(alphaAt(bitmap, 50, 50), 255);
}

// At divisor 2 each frame costs 50x50 cells at 1 ms each, which pushes the divisor up. Once cells
// cost nothing, the 40 following frames (skipped ones included) must bring it back down to the
// requested 2 and no lower.
TEST_F(MediaTest, CheapShaderReturnsToTheFinestResolution) {
    ManualClock clock;
    ScopedClock useClock(clock);
    bool expensive = true;
    Shader shader([&](const ShaderPixel&) {
        clock.advanceNs(expensive ? 1'000'000 : 0);
        return Color(0xffffffffu);
    });
    shader.setResolutionDivisor(2);
    canvas.shader(shader, 0, 0, 100, 100);
    EXPECT_GT(shader.currentDivisor(), 2);
    expensive = false;
    for (int frame = 0; frame < 40; ++frame)
        canvas.shader(shader, 0, 0, 100, 100);
    EXPECT_EQ(shader.currentDivisor(), 2);
}

} // namespace
} // namespace kit
