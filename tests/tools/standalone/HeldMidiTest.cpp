// What a MIDI source that goes leaves behind: the messages that release its keys and return its
// pedal, bend and pressures to rest, and nothing of any other source's.
#include "tools/standalone/HeldMidi.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace zvstandalone {
namespace {

using Bytes = std::vector<HeldMidi::Message>;

std::string text(const Bytes& messages) {
    std::string out;
    for (const auto& m : messages) {
        char one[16];
        std::snprintf(one, sizeof one, "%s%02X %d %d", out.empty() ? "" : ", ", m[0], m[1], m[2]);
        out += one;
    }
    return out;
}

Bytes releaseAll(HeldMidi& held, std::uint32_t room = 512) {
    Bytes out;
    HeldMidi::Message buffer[512];
    while (held.releasing()) {
        const std::uint32_t n = held.release(buffer, room);
        out.insert(out.end(), buffer, buffer + n);
        if (n == 0) break;
    }
    return out;
}

TEST(HeldMidi, ASourceThatGoesReleasesWhatItLeftSetAndNothingElse) {
    struct Case {
        const char* what;
        Bytes played; // by source 3
        std::string released;
    };
    const Case cases[] = {
        {"a key held", {{0x90, 62, 100}}, "80 62 0"},
        {"a key released", {{0x90, 62, 100}, {0x80, 62, 0}}, ""},
        {"note-on at velocity 0 releases", {{0x91, 60, 90}, {0x91, 60, 0}}, ""},
        {"keys on two channels, in key order",
         {{0x95, 64, 1}, {0x90, 67, 1}, {0x90, 60, 1}},
         "80 60 0, 80 67 0, 85 64 0"},
        {"pedal down, then its notes", {{0xB0, 64, 127}, {0x90, 50, 80}, {0x80, 50, 0}}, "B0 64 0"},
        {"pedal up again", {{0xB0, 64, 127}, {0xB0, 64, 0}}, ""},
        {"bend and pressures away from rest",
         {{0x92, 70, 80}, {0xA2, 70, 50}, {0xD2, 40, 0}, {0xE2, 0, 0x60}},
         "82 70 0, A2 70 0, E2 0 64, D2 0 0"},
        {"bend back at centre", {{0xE0, 0, 0x60}, {0xE0, 0, 0x40}}, ""},
        {"all notes off clears every channel", {{0x90, 60, 1}, {0x93, 61, 1}, {0xB5, 123, 0}}, ""},
        {"other controllers stay", {{0xB0, 74, 100}, {0xB0, 1, 90}}, ""},
    };
    for (const Case& c : cases) {
        HeldMidi held;
        for (const auto& m : c.played)
            held.played(3, m.data());
        const HeldMidi::Message other{0x90, 72, 100};
        held.played(4, other.data());
        EXPECT_FALSE(held.releasing()) << c.what;
        held.sourceGone(3);
        EXPECT_EQ(text(releaseAll(held)), c.released) << c.what;
        held.sourceGone(3);
        EXPECT_EQ(text(releaseAll(held)), "") << c.what << ": released once";
        held.sourceGone(4);
        EXPECT_EQ(text(releaseAll(held)), "80 72 0") << c.what << ": the other source's own";
    }
}

TEST(HeldMidi, AReleaseLongerThanTheRoomComesInPiecesAndANewSourceStartsClean) {
    HeldMidi held;
    for (std::uint8_t key = 0; key < 100; ++key) {
        const HeldMidi::Message on{0x90, key, 64};
        held.played(7, on.data());
    }
    held.sourceGone(7);
    // The number comes back into use before the release is through: what the new source plays
    // is its own, and stays held.
    const HeldMidi::Message fresh{0x90, 127, 64};
    held.played(7, fresh.data());
    HeldMidi::Message buffer[30];
    std::uint32_t total = 0;
    for (int piece = 0; piece < 10 && held.releasing(); ++piece) {
        const std::uint32_t n = held.release(buffer, 30);
        EXPECT_LE(n, 30u);
        for (std::uint32_t i = 0; i < n; ++i)
            EXPECT_EQ(buffer[i][1], total + i) << "in key order";
        total += n;
    }
    EXPECT_EQ(total, 100u);
    EXPECT_FALSE(held.releasing());
    held.sourceGone(7);
    EXPECT_EQ(text(releaseAll(held)), "80 127 0");

    const HeldMidi::Message key{0x90, 1, 1};
    held.played(7, key.data());
    held.played(HeldMidi::kSources, key.data()); // beyond the numbers: not tracked
    held.clear();
    held.sourceGone(7);
    EXPECT_EQ(text(releaseAll(held)), "") << "a fresh activation holds nothing";
}

} // namespace
} // namespace zvstandalone
