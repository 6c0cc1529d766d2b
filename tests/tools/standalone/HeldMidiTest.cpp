// What a MIDI source that goes leaves behind: the messages that release its keys and return the
// values it set last (controllers, pedal, bend, pressures) to another source's or to rest, and
// nothing of any other source's.
#include "tools/standalone/HeldMidi.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace zvstandalone {
namespace {

using Bytes = std::vector<HeldMidi::Message>;

// Formats each message as its status byte in hex followed by its two data bytes in decimal,
// separated by commas, so that {0x80, 62, 0} reads "80 62 0"; the longest entry, ", XX 127 127",
// fits in the 16 bytes.
std::string text(const Bytes& messages) {
    std::string out;
    for (const auto& m : messages) {
        char one[16];
        std::snprintf(one, sizeof one, "%s%02X %d %d", out.empty() ? "" : ", ", m[0], m[1], m[2]);
        out += one;
    }
    return out;
}

// Drains the release in pieces of at most `room` messages until releasing() reports nothing left;
// a piece of 0 stops the loop even if releasing() stays true. `room` must not exceed the
// 512-message buffer.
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

// Each case plays its messages from source 3 and one key from source 4, then drops source 3.
// Dropping source 3 a second time must release nothing, and dropping source 4 must release only
// its key 72.
TEST(HeldMidi, ASourceThatGoesReleasesWhatItLeftSetAndNothingElse) {
    struct Case {
        const char* what;
        Bytes played; // by source 3
        std::string released;
    };
    // Released keys come out as note-offs with velocity 0, and bend returns to its centre with MSB
    // 64 (0x40). In the pressures case the note-off comes first, then channel pressure, then key
    // pressure, then bend.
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
         "82 70 0, D2 0 0, A2 70 0, E2 0 64"},
        {"bend back at centre", {{0xE0, 0, 0x60}, {0xE0, 0, 0x40}}, ""},
        {"all notes off clears every channel", {{0x90, 60, 1}, {0x93, 61, 1}, {0xB5, 123, 0}}, ""},
        {"other controllers too, each to its rest: slide (CC 74) to its centre",
         {{0xB0, 74, 100}, {0xB0, 1, 90}, {0xB0, 7, 100}},
         "B0 1 0, B0 7 0, B0 74 64"},
        {"slide from below its centre", {{0xB0, 74, 0}}, "B0 74 64"},
        {"slide back at its centre", {{0xB0, 74, 100}, {0xB0, 74, 64}}, ""},
        {"channel mode messages are no values", {{0xB0, 121, 5}, {0xB0, 127, 1}}, ""},
    };
    for (const Case& c : cases) {
        // A fresh instance for each case, so nothing held by one case carries into the next.
        const auto owned = std::make_unique<HeldMidi>();
        HeldMidi& held = *owned;
        for (const auto& m : c.played)
            held.played(3, m.data());
        const HeldMidi::Message other{0x90, 72, 100};
        held.played(4, other.data());
        // Playing alone never starts a release; only sourceGone does.
        EXPECT_FALSE(held.releasing()) << c.what;
        held.sourceGone(3);
        EXPECT_EQ(text(releaseAll(held)), c.released) << c.what;
        held.sourceGone(3);
        EXPECT_EQ(text(releaseAll(held)), "") << c.what << ": released once";
        held.sourceGone(4);
        EXPECT_EQ(text(releaseAll(held)), "80 72 0") << c.what << ": the other source's own";
    }
}

// Three sources share the plug-in; one goes, or two go in turn. A value the gone source set
// last returns, on its channel, to what a source still there set last, or to rest; the kind's
// latest over every channel is sent last, as a plug-in that merges channels keeps it.
TEST(HeldMidi, AValueReturnsToWhatASourceStillThereSetLastOrToRest) {
    struct Step {
        std::size_t source;
        // The source number, and either the three bytes it plays or all zeros for a departure.
        HeldMidi::Message bytes; // {0, 0, 0}: the source went
    };
    constexpr std::size_t A = 1, B = 2, C = 3;
    const auto gone = [](std::size_t source) { return Step{source, {0, 0, 0}}; };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::string released;
    };
    // As an example, "both gone, the last first": B leaves while A's 0x50 is still set, so the
    // bend returns to 80; when A leaves, the bend returns to rest at 64.
    const Case cases[] = {
        {"bend, B's last", {{A, {0xE0, 0, 0x50}}, {B, {0xE0, 0, 0x30}}, gone(A)}, ""},
        {"bend, A's last after B's",
         {{B, {0xE0, 0, 0x30}}, {A, {0xE0, 0, 0x50}}, gone(A)},
         "E0 0 48"},
        {"bend, A's last after B's and C's",
         {{B, {0xE0, 0, 0x30}}, {C, {0xE0, 0, 0x38}}, {A, {0xE0, 0, 0x50}}, gone(A)},
         "E0 0 56"},
        {"bend, both gone",
         {{A, {0xE0, 0, 0x50}}, {B, {0xE0, 0, 0x30}}, gone(A), gone(B)},
         "E0 0 64"},
        {"bend, both gone, the last first",
         {{A, {0xE0, 0, 0x50}}, {B, {0xE0, 0, 0x30}}, gone(B), gone(A)},
         "E0 0 80, E0 0 64"},
        {"bend on two channels, B's last",
         {{A, {0xE0, 0, 0x50}}, {B, {0xE1, 0, 0x30}}, gone(A)},
         "E0 0 64, E1 0 48"},
        {"bend on two channels, A's last",
         {{B, {0xE1, 0, 0x30}}, {A, {0xE0, 0, 0x50}}, gone(A)},
         "E0 0 64, E1 0 48"},
        {"bend on two channels, A's last and at rest",
         {{B, {0xE1, 0, 0x30}}, {A, {0xE0, 0, 0x40}}, gone(A)},
         "E1 0 48"},
        {"bend on two channels, both gone",
         {{A, {0xE0, 0, 0x50}}, {B, {0xE1, 0, 0x30}}, gone(A), gone(B)},
         "E0 0 64, E1 0 48, E1 0 64"},
        {"channel pressure, B's last", {{A, {0xD0, 40, 0}}, {B, {0xD0, 20, 0}}, gone(A)}, ""},
        {"channel pressure, A's last",
         {{B, {0xD0, 20, 0}}, {A, {0xD0, 40, 0}}, gone(A)},
         "D0 20 0"},
        {"key pressure, A's last", {{B, {0xA0, 60, 20}}, {A, {0xA0, 60, 40}}, gone(A)}, "A0 60 20"},
        {"key and channel pressure are one pressure",
         {{A, {0xA0, 60, 40}}, {B, {0xD1, 20, 0}}, gone(A)},
         "A0 60 0, D1 20 0"},
        {"mod wheel on two channels, B's last",
         {{A, {0xB0, 1, 90}}, {B, {0xB1, 1, 30}}, gone(A)},
         "B0 1 0, B1 1 30"},
        {"mod wheel, A's last", {{B, {0xB0, 1, 30}}, {A, {0xB0, 1, 90}}, gone(A)}, "B0 1 30"},
        {"sustain, B's last", {{A, {0xB0, 64, 127}}, {B, {0xB0, 64, 127}}, gone(A)}, ""},
        {"sustain, A's last", {{B, {0xB0, 64, 64}}, {A, {0xB0, 64, 127}}, gone(A)}, "B0 64 64"},
        {"sustain on two channels",
         {{A, {0xB0, 64, 127}}, {B, {0xB1, 64, 127}}, gone(A)},
         "B0 64 0, B1 64 127"},
        {"another controller, A's last",
         {{B, {0xB0, 74, 20}}, {A, {0xB0, 74, 100}}, gone(A)},
         "B0 74 20"},
        {"another controller, A and B gone, C's stays",
         {{C, {0xB0, 74, 10}}, {B, {0xB0, 74, 20}}, {A, {0xB0, 74, 100}}, gone(A), gone(B)},
         "B0 74 20, B0 74 10"},
        {"each controller on its own",
         {{B, {0xB0, 7, 100}}, {A, {0xB0, 74, 100}}, gone(A)},
         "B0 74 64"},
    };
    for (const Case& c : cases) {
        // Every case also runs with room 1, so a release handed out one message at a time must
        // give the same sequence as one taken in a single piece.
        for (const std::uint32_t room : {512u, 1u}) {
            const auto owned = std::make_unique<HeldMidi>();
            HeldMidi& held = *owned;
            Bytes released;
            for (const Step& step : c.steps) {
                // A zero status byte marks a departure; every other step is played by its source.
                if (step.bytes[0] != 0) {
                    held.played(step.source, step.bytes.data());
                    continue;
                }
                held.sourceGone(step.source);
                const Bytes some = releaseAll(held, room);
                released.insert(released.end(), some.begin(), some.end());
            }
            EXPECT_EQ(text(released), c.released) << c.what << ", room " << room;
        }
    }
}

TEST(HeldMidi, AReleaseLongerThanTheRoomComesInPiecesAndANewSourceStartsClean) {
    const auto owned = std::make_unique<HeldMidi>();
    HeldMidi& held = *owned;
    // Source 7 holds keys 0 to 99, more than the 30-message buffer below can take at once.
    for (std::uint8_t key = 0; key < 100; ++key) {
        const HeldMidi::Message on{0x90, key, 64};
        held.played(7, on.data());
    }
    held.sourceGone(7);
    // The number comes back into use before the release is through: what the new source plays
    // is its own, and stays held.
    const HeldMidi::Message fresh{0x90, 127, 64};
    // Source 7's number is reused before its release is drained; key 127 belongs to the new source
    // and must not appear among the 100 note-offs.
    held.played(7, fresh.data());
    HeldMidi::Message buffer[30];
    std::uint32_t total = 0;
    // Four pieces (30, 30, 30 and 10) empty the release. Because keys come out in ascending order,
    // each message's key equals the running total plus its index in the piece.
    for (int piece = 0; piece < 10 && held.releasing(); ++piece) {
        const std::uint32_t n = held.release(buffer, 30);
        EXPECT_LE(n, 30u);
        for (std::uint32_t i = 0; i < n; ++i)
            EXPECT_EQ(buffer[i][1], total + i) << "in key order";
        total += n;
    }
    EXPECT_EQ(total, 100u);
    EXPECT_FALSE(held.releasing());
    // Once the old release is through, dropping 7 again releases only the key the new source
    // played.
    held.sourceGone(7);
    EXPECT_EQ(text(releaseAll(held)), "80 127 0");

    const HeldMidi::Message key{0x90, 1, 1};
    const HeldMidi::Message bend{0xE0, 0, 0x60};
    held.played(7, key.data());
    held.played(7, bend.data());
    // kSources lies beyond the tracked source numbers, so this message is ignored.
    held.played(HeldMidi::kSources, key.data()); // beyond the numbers: not tracked
    // clear drops everything held and every value set, so the departure that follows releases
    // nothing.
    held.clear();
    held.sourceGone(7);
    EXPECT_EQ(text(releaseAll(held)), "") << "a fresh activation holds nothing";
}

} // namespace
} // namespace zvstandalone
