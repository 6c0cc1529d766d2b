// The headless host's MIDI reader on files that are legal but extreme, or damaged in ways a
// reader can pass over: many tracks, gaps longer than the MIDI library's numbers, events whose
// length runs past their track, a tempo of 0.

#include "tools/headless/MidiFile.h"
#include "MidiBytes.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;
using zvtest::smf;
using zvtest::variableBytes;

const std::string kEnd = "\x00\xFF\x2F\x00"s;

struct Reading {
    bool read = false;
    std::vector<zvhost::ScoreEvent> score;
    std::vector<std::string> warnings;
    std::string error;
};

Reading readBytes(const zvtest::TempDir& dir, const std::string& bytes) {
    const std::string path = (dir.path() / "song.mid").string();
    zvtest::writeFile(path, bytes);
    Reading r;
    r.read = zvhost::readMidiFile(path, r.score, r.warnings, r.error);
    return r;
}

// The header of what the library is given: format, tracks and division.
std::string headerOf(const std::string& normalised) {
    return normalised.substr(8, 6);
}

// The MIDI library finds each next event by looking at every track: a file of 65,535 tracks it
// read for minutes. The reader hands it one track with every track's events merged, in time
// order and, at one time, in the order of the tracks.
TEST(MidiFile, MergesEveryTrackIntoOneInTimeAndTrackOrder) {
    constexpr int kTracks = 65535;
    std::string normalised;
    std::vector<std::string> warnings;
    std::string error;
    ASSERT_TRUE(zvhost::normaliseMidiFile(smf(std::vector<std::string>(kTracks, kEnd), 1),
                                          normalised, warnings, error))
        << error;
    ASSERT_EQ(headerOf(normalised), "\0\0\0\1\0\x60"s) << "format 0, one track";
    EXPECT_EQ(normalised.substr(14), "MTrk\0\0\0\4"s + kEnd);

    // Each track a pitch bend that carries its number, at one of a thousand times, and a tempo
    // track that doubles the tempo at tick 500.
    std::vector<std::string> tracks{"\x00\xFF\x51\x03\x07\xA1\x20"s + variableBytes(500) +
                                    "\xFF\x51\x03\x03\xD0\x90"s + kEnd};
    for (int k = 0; k < kTracks - 1; ++k)
        tracks.push_back(variableBytes(std::uint32_t(k * 7919 % 1000)) + char(0xE0 | k >> 14) +
                         char(k & 0x7F) + char(k >> 7 & 0x7F) + kEnd);
    zvtest::TempDir dir;
    const Reading r = readBytes(dir, smf(tracks, 1));
    ASSERT_TRUE(r.read) << r.error;
    ASSERT_EQ(r.score.size(), std::size_t(kTracks - 1));
    const auto trackOf = [](const zvhost::ScoreEvent& e) {
        return (e.bytes[0] & 0xF) << 14 | e.bytes[2] << 7 | e.bytes[1];
    };
    for (std::size_t i = 1; i < r.score.size(); ++i) {
        const zvhost::ScoreEvent& a = r.score[i - 1];
        const zvhost::ScoreEvent& b = r.score[i];
        ASSERT_TRUE(a.seconds < b.seconds || (a.seconds == b.seconds && trackOf(a) < trackOf(b)))
            << "events " << i - 1 << " and " << i;
    }
    // Tick 999 at 480 ticks a second after tick 500 (96 a quarter, 0.25 s a quarter).
    EXPECT_DOUBLE_EQ(r.score.back().seconds, 500.0 / 192.0 + 499.0 / 384.0);
}

// A delta longer than the library's four-byte numbers: gaps of meta events the reader drops add
// up, and a track can last up to 2^31 ticks. The notes keep their times.
TEST(MidiFile, KeepsGapsLongerThanTheLibrarysNumbers) {
    zvtest::TempDir dir;
    for (const std::uint32_t gap : {0x0FFFFFFFu, 0x10000000u, 7u * 0x0FFFFFFFu, 0x7FFFFFFFu}) {
        SCOPED_TRACE(gap);
        // Empty texts as far apart as a delta goes, then the rest.
        std::string track = "\x00\x90\x3C\x64"s;
        std::uint32_t left = gap;
        for (; left > 0x0FFFFFFF; left -= 0x0FFFFFFF)
            track += variableBytes(0x0FFFFFFF) + "\xFF\x01\x00"s;
        track += variableBytes(left) + "\xFF\x01\x00"s + "\x00\x80\x3C\x40"s + kEnd;
        const Reading r = readBytes(dir, smf({track}));
        ASSERT_TRUE(r.read) << r.error;
        ASSERT_EQ(r.score.size(), 2u) << "the note ends";
        EXPECT_EQ(r.score[1].bytes[0], 0x80);
        EXPECT_DOUBLE_EQ(r.score[1].seconds, gap / 192.0);
        EXPECT_TRUE(r.warnings.empty());
    }
}

// An event whose length runs past its track cuts the track there, with one line that names the
// track and the byte, for however many tracks it happens to; the events before it play.
TEST(MidiFile, SaysWhereATrackIsCutByAnEventThatRunsPastIt) {
    const std::string note = "\x00\x90\x3C\x64\x60\x80\x3C\x40"s;
    const struct {
        const char* what;
        std::string event;
    } events[] = {
        {"a system-exclusive message", "\x00\xF0"s},
        {"an escaped packet (0xF7)", "\x00\xF7"s},
        {"a meta event", "\x00\xFF\x01"s},
        {"a meta event", "\x00\xFF\x51"s},
    };
    zvtest::TempDir dir;
    const std::string path = (dir.path() / "song.mid").string();
    for (const auto& e : events) {
        for (const std::uint32_t length : {0x7Fu, 0x0FFFFFFFu}) {
            SCOPED_TRACE(std::string(e.what) + ", " + std::to_string(length) + " bytes");
            const std::string rest = "\x07\xA1\x20"s + note + kEnd;
            const std::string cut = note + e.event + variableBytes(length) + rest;
            const Reading one = readBytes(dir, smf({cut}));
            ASSERT_TRUE(one.read) << one.error;
            EXPECT_EQ(one.score.size(), 2u) << "the note before the cut plays";
            ASSERT_EQ(one.warnings.size(), 1u);
            EXPECT_EQ(one.warnings[0], path + ": track 1 is cut at byte 9: " + e.what +
                                           " there declares " + std::to_string(length) +
                                           " bytes, but only " + std::to_string(rest.size()) +
                                           " follow");

            const Reading three = readBytes(dir, smf({note + kEnd, cut, cut, cut}, 1));
            ASSERT_TRUE(three.read) << three.error;
            EXPECT_EQ(three.score.size(), 8u);
            ASSERT_EQ(three.warnings.size(), 1u);
            EXPECT_EQ(three.warnings[0].find(path + ": track 2 is cut at byte 9: "), 0u);
            EXPECT_NE(three.warnings[0].find("follow (and 2 more)"), std::string::npos);

            const Reading nothing = readBytes(dir, smf({e.event + variableBytes(length) + rest}));
            EXPECT_FALSE(nothing.read) << "a cut before every note leaves only silence";
            EXPECT_EQ(nothing.error.find(path + ": track 1 is cut at byte 1: "), 0u)
                << nothing.error;
        }
    }
}

// An event the end of its track chunk cuts short (a file cut off, a track length one short) is
// said like one whose length runs past it: the events before it play, and a file with no note
// before the cut is refused rather than rendered as silence. A delta time cut short loses no
// event.
TEST(MidiFile, SaysWhereAnEventIsCutShortByTheEndOfItsTrack) {
    const std::string note = "\x00\x90\x3C\x64\x60\x80\x3C\x40"s;
    const struct {
        std::string event; // ends the track chunk: `whole` whole events, then the cut one at `at`
        std::size_t whole;
        std::size_t at;
        const char* what;
    } cases[] = {
        {"\x00\x90\x3C"s, 0, 1, "a note-on there ends before its last data byte"},
        {"\x00\x90"s, 0, 1, "a note-on there ends before its data"},
        {"\x00\x90\x3C\x00\x00\x3D"s, 1, 5, "a note-on there ends before its last data byte"},
        {"\x00\xE0\x00"s, 0, 1, "a pitch bend there ends before its last data byte"},
        {"\x00\xC5"s, 0, 1, "a program change there ends before its data"},
        {"\x00\xFF"s, 0, 1, "a meta event there ends before its type"},
        {"\x00\xFF\x51\x83"s, 0, 1, "a meta event there ends before its length"},
        {"\x00\xF0\x81"s, 0, 1, "a system-exclusive message there ends before its length"},
        {"\x00\xF7"s, 0, 1, "an escaped packet (0xF7) there ends before its length"},
    };
    zvtest::TempDir dir;
    const std::string path = (dir.path() / "song.mid").string();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Reading after = readBytes(dir, smf({note + c.event}));
        ASSERT_TRUE(after.read) << after.error;
        EXPECT_EQ(after.score.size(), 2 + c.whole) << "what came before plays";
        EXPECT_EQ(after.warnings,
                  std::vector<std::string>{path + ": track 1 is cut at byte " +
                                           std::to_string(8 + c.at) + ": " + c.what});

        const Reading alone = readBytes(dir, smf({c.event}));
        EXPECT_FALSE(alone.read) << "a cut before every note leaves only silence";
        EXPECT_EQ(alone.error, path + ": track 1 is cut at byte " + std::to_string(c.at) + ": " +
                                   c.what + ", and nothing else in the file plays");
    }
    const Reading delta = readBytes(dir, smf({note + "\x83"s}));
    ASSERT_TRUE(delta.read) << delta.error;
    EXPECT_EQ(delta.score.size(), 2u);
    EXPECT_TRUE(delta.warnings.empty()) << delta.warnings.front();
}

// A legal file without a note-on of a velocity above 0 renders silence: it plays, and is said
// to hold no notes.
TEST(MidiFile, SaysAFileHoldsNoNotes) {
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"only its End-of-Track", smf({kEnd})},
        {"only meta events", smf({"\x00\xFF\x51\x03\x07\xA1\x20\x00\xFF\x01\x02hi"s + kEnd})},
        {"only note-offs", smf({"\x00\x80\x3C\x40\x60\x3D\x40"s + kEnd})},
        {"only note-ons of velocity 0", smf({"\x00\x90\x3C\x00\x60\x3D\x00"s + kEnd})},
        {"controllers, a program, a bend, a sysex",
         smf({"\x00\xB0\x07\x64\x00\xC0\x05\x00\xE0\x00\x40\x00\xF0\x02\x01\xF7"s + kEnd, kEnd},
             1)},
    };
    zvtest::TempDir dir;
    const std::string path = (dir.path() / "song.mid").string();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Reading r = readBytes(dir, c.bytes);
        ASSERT_TRUE(r.read) << r.error;
        EXPECT_EQ(r.warnings,
                  std::vector<std::string>{path + ": holds no notes: it renders as silence"});
    }
    const Reading quiet = readBytes(dir, smf({"\x00\x90\x3C\x01"s + kEnd}));
    ASSERT_TRUE(quiet.read) << quiet.error;
    EXPECT_TRUE(quiet.warnings.empty()) << "a note of velocity 1 is a note";
}

// A track chunk of no bytes lacks even its End-of-Track: said when others play, refused when
// nothing else does.
TEST(MidiFile, SaysATrackOfNoBytesAndRefusesAFileOfNothingElse) {
    zvtest::TempDir dir;
    const std::string path = (dir.path() / "song.mid").string();
    const Reading beside = readBytes(dir, smf({"\x00\x90\x3C\x64\x60\x80\x3C\x40"s + kEnd, ""}, 1));
    ASSERT_TRUE(beside.read) << beside.error;
    EXPECT_EQ(beside.score.size(), 2u);
    EXPECT_EQ(beside.warnings, std::vector<std::string>{
                                   path + ": track 2 declares 0 bytes, not even its End-of-Track"});

    const Reading alone = readBytes(dir, smf({""}));
    EXPECT_FALSE(alone.read);
    EXPECT_EQ(alone.error, path + ": track 1 declares 0 bytes, not even its End-of-Track, and "
                                  "nothing else in the file plays");
}

// A tempo of 0 (no time at all per quarter) is passed over with a line of ours, the tempo before
// it holding; the library's own message stays off stderr.
TEST(MidiFile, PassesOverATempoOfZeroWithAWarning) {
    zvtest::TempDir dir;
    const std::string path = (dir.path() / "song.mid").string();
    const Reading r = readBytes(
        dir, smf({"\x00\xFF\x51\x03\x0F\x42\x40"s + "\x60\xFF\x51\x03\x00\x00\x00"s +
                  "\x00\x90\x3C\x64\x60\x80\x3C\x40"s + "\x00\xFF\x51\x03\x00\x00\x00"s + kEnd}));
    ASSERT_TRUE(r.read) << r.error;
    ASSERT_EQ(r.score.size(), 2u);
    EXPECT_DOUBLE_EQ(r.score[0].seconds, 1.0) << "at one second a quarter";
    EXPECT_DOUBLE_EQ(r.score[1].seconds, 2.0);
    EXPECT_EQ(r.warnings,
              std::vector<std::string>{path + ": track 1 sets a tempo of 0 at byte 8; the "
                                              "tempo before it holds (and 1 more)"});
}

// Every cut of a small two-track file, and seeded damage to it: each is read or refused with a
// line that names the file, never read past its end (which the sanitizer build would catch).
TEST(MidiFile, ReadsOrRefusesEveryCutAndDamageOfASmallFile) {
    const std::string whole =
        smf({"\x00\xFF\x51\x03\x07\xA1\x20"s + kEnd,
             "\x00\x90\x3C\x64\x83\x60\x80\x3C\x40\x00\x90\x40\x64\x83\x60\x40\x00"s + kEnd},
            1, 480);
    zvtest::TempDir dir;
    const std::string path = (dir.path() / "song.mid").string();
    const auto check = [&](const std::string& bytes) {
        const Reading r = readBytes(dir, bytes);
        if (!r.read) {
            EXPECT_EQ(r.error.rfind(path + ": ", 0), 0u) << r.error;
            EXPECT_EQ(r.error.find('\n'), std::string::npos) << r.error;
        }
        for (const std::string& w : r.warnings)
            EXPECT_EQ(w.rfind(path + ": ", 0), 0u) << w;
    };
    for (std::size_t size = 0; size <= whole.size(); ++size) {
        SCOPED_TRACE("cut to " + std::to_string(size) + " bytes");
        check(whole.substr(0, size));
    }
    std::mt19937 random(1234);
    for (int i = 0; i < 300; ++i) {
        std::string damaged = whole;
        for (int n = 1 + int(random() % 6); n > 0; --n) {
            const std::size_t at = random() % damaged.size();
            switch (random() % 3) {
            case 0:
                damaged[at] = char(random());
                break;
            case 1:
                damaged.insert(at, 1 + random() % 8, char(random()));
                break;
            default:
                damaged.erase(at, 1 + random() % 6);
                break;
            }
            if (damaged.empty()) damaged = whole;
        }
        SCOPED_TRACE("damage " + std::to_string(i));
        check(damaged);
    }
    EXPECT_EQ(readBytes(dir, whole).score.size(), 4u);
}

} // namespace
