#include "core/TuningText.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

using namespace zorvalinth;
using Case = std::pair<std::string, std::string>;

TEST(TuningText, EnsureFinalNewlineRepeatsTheTextsOwnLineBreak) {
    const Case cases[] = {
        {"", ""},
        {"a", "a\n"},
        {"a\n", "a\n"},
        {"a\r", "a\r"},
        {"a\r\nb", "a\r\nb\r"},
        {"a\rb", "a\rb\r"},
        {"a\nb\rc", "a\nb\rc\n"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ensureFinalNewline(text), expected) << text;
}

TEST(TuningText, ToUtf8LenientKeepsValidUtf8AndConvertsEverythingElseAsLatin1) {
    const Case cases[] = {
        {"Plain", "Plain"},
        {"Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB9", "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB9"},
        {"Caf\xE9", "Caf\xC3\xA9"},
        {"\xC3", "\xC3\x83"},             // sequence cut short
        {"\xC0\x80", "\xC3\x80\xC2\x80"}, // overlong lead
        {"\xF5\x80\x80\x80", "\xC3\xB5\xC2\x80\xC2\x80\xC2\x80"},
        {"\xC3\xA9\xE9", "\xC3\x83\xC2\xA9\xC3\xA9"}, // one bad byte: all taken as Latin-1
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(toUtf8Lenient(text), expected) << text;
}

TEST(TuningText, StripControlCharsCleansAndCutsNamesOnACharacterBoundary) {
    const std::string a255(255, 'a');
    const Case cases[] = {
        {"\tBohlen\x7F-Pierce\x01\r\n", "Bohlen-Pierce"},
        {"   Werckmeister III  ", "Werckmeister III"},
        {"    ", ""},
        {"\x01\x02", ""},
        {"Pythagor\xE4isch", "Pythagor\xC3\xA4isch"},
        {std::string(300, 'x'), std::string(256, 'x')},
        // The 256th and 257th bytes form one character: the name keeps 255 bytes.
        {a255 + "\xC3\xA9tail", a255},
        // Control characters go before the cut, so they do not count against it.
        {std::string(10, '\x01') + std::string(256, 'y'), std::string(256, 'y')},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(stripControlChars(text), expected) << text;
}

TEST(TuningText, RewriteLineErrorCountsLinesFromOne) {
    const Case cases[] = {
        {"Line 4: The note's value is not a number.", "Line 5: The note's value is not a number."},
        {"Line 0: x", "Line 1: x"},
        {"Line 999999999: x", "Line 1000000000: x"},
        {"Line 0000000009:", "Line 0000000009:"}, // ten digits
        {"Line 1234567890: x", "Line 1234567890: x"},
        {"Line 4x: x", "Line 4x: x"},
        {"Line : x", "Line : x"},
        {"Line -4: x", "Line -4: x"},
        {"line 4: x", "line 4: x"},
        {"Line 4", "Line 4"},
        {"Not a tuning file.", "Not a tuning file."},
        {"", ""},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(rewriteLineError(text), expected) << text;
}

} // namespace
