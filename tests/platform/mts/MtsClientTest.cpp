/*
 * Checks mts::Client against fake libraries driven through FakeMaster. The client registers with a
 * loaded library for its lifetime and takes retuning, note filtering and the scale name from a
 * connected master. With no usable library or no connected master it reports 12-TET and zero
 * offsets, unless it has parsed a tuning sysex message, which serves until a master connects.
 * Offsets are in semitones from each key's equal-tempered pitch, with key 69 at 440 Hz.
 */
#include "platform/mts/MtsClient.h"
#include "platform/mts/fake/FakeMasterControls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Adding 69 - key turns this into an offset from that key's equal-tempered pitch; for example, 270
// Hz at key 60 gives about -8.45 + 9 = 0.55.
double semitonesFrom440(double hz) {
    return 12.0 * std::log2(hz / 440.0);
}

void expectEqualTemperament(const mts::Client& client) {
    EXPECT_FALSE(client.hasMaster());
    EXPECT_EQ(client.scaleName(), "12-TET");
    for (int key : {0, 60, 127}) {
        EXPECT_DOUBLE_EQ(client.retuningInSemitones(key, 0), 0.0);
        EXPECT_FALSE(client.shouldFilterNote(key, 0));
    }
}

TEST(MtsClient, WithoutAUsableLibraryEveryNoteStaysInEqualTemperament) {
    {
        NoLibrary none;
        mts::Client client;
        EXPECT_FALSE(client.hasLibrary());
        expectEqualTemperament(client);
    }
    // A library lacking an entry point is not used at all, so it is not registered with either.
    FakeMaster incomplete(ZV_FAKE_MTS_INCOMPLETE);
    incomplete.setMaster(true);
    mts::Client client;
    EXPECT_FALSE(client.hasLibrary());
    // Refusing the library must also mean no client was registered with it.
    EXPECT_EQ(incomplete.clientCount(), 0);
    expectEqualTemperament(client);
}

TEST(MtsClient, OnlyAbsoluteLibraryPathsAreAccepted) {
    // Relative paths, with or without ./, are refused, and the default path stays absolute.
    EXPECT_FALSE(mts::setLibraryPathForTesting("libMTS.so"));
    EXPECT_FALSE(mts::setLibraryPathForTesting("./libMTS.so"));
    EXPECT_STREQ(mts::kLibraryPath, "/usr/local/lib/libMTS.so");
}

TEST(MtsClient, RegistersForItsLifetime) {
    FakeMaster master(ZV_FAKE_MTS_FULL);
    {
        mts::Client first;
        mts::Client second;
        EXPECT_TRUE(first.hasLibrary());
        // Each live client counts as one registration, and leaving the scope must bring the count
        // back to zero.
        EXPECT_EQ(master.clientCount(), 2);
    }
    EXPECT_EQ(master.clientCount(), 0);
}

TEST(MtsClient, ConnectedMasterRetunesFiltersAndNamesTheScale) {
    FakeMaster master(ZV_FAKE_MTS_FULL);
    mts::Client client;
    master.setFrequency(60, 270.0);
    master.setFiltered(61, 2);
    master.setScaleName("Bohlen-Pierce");
    // Values set on the master are ignored until it reports itself connected.
    expectEqualTemperament(client); // library loaded, master not connected

    master.setMaster(true);
    EXPECT_TRUE(client.hasMaster());
    // Key 60 lies 9 semitones below key 69, so +9 makes the A440 offset relative to key 60;
    // channel -1 reads the same table.
    EXPECT_NEAR(client.retuningInSemitones(60, 0), semitonesFrom440(270.0) + 9.0, 1e-12);
    EXPECT_NEAR(client.retuningInSemitones(60, -1), semitonesFrom440(270.0) + 9.0, 1e-12);
    // Key 64 was never given a frequency, so it stays at 0.
    EXPECT_NEAR(client.retuningInSemitones(64, 0), 0.0, 1e-12);
    EXPECT_TRUE(client.shouldFilterNote(61, 2));
    EXPECT_FALSE(client.shouldFilterNote(61, 3));
    // Filtering is per channel: only channel 2 filters key 61, and channel -1 does not.
    EXPECT_FALSE(client.shouldFilterNote(61, -1));
    EXPECT_EQ(client.scaleName(), "Bohlen-Pierce");
    // Keys outside 0..127 read 0 and are not filtered, even with a master connected.
    for (int key : {-1, 128, 1000}) {
        EXPECT_DOUBLE_EQ(client.retuningInSemitones(key, 0), 0.0);
        EXPECT_FALSE(client.shouldFilterNote(key, 0));
    }
}

TEST(MtsClient, FrequenciesThatAreNotPositiveAndFiniteKeepEqualTemperament) {
    FakeMaster master(ZV_FAKE_MTS_FULL);
    mts::Client client;
    master.setMaster(true);
    // Zero and negative values give a log2 of minus infinity or NaN, and NaN or infinite ones no
    // usable ratio, so each must fall back to 0.
    const double bad[] = {0.0, -440.0, std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};
    for (double hz : bad) {
        master.setFrequency(60, hz);
        EXPECT_DOUBLE_EQ(client.retuningInSemitones(60, 0), 0.0) << hz;
    }
}

TEST(MtsClient, ChannelTablesServeTheirChannelWhenTheMasterHasThem) {
    struct Case {
        const char* library;
        bool perChannel;
    };
    // The FULL fake serves per-channel tables and the SINGLE one does not, so only the first gives
    // channel 3 its 430 Hz.
    for (const Case c : {Case{ZV_FAKE_MTS_FULL, true}, Case{ZV_FAKE_MTS_SINGLE, false}}) {
        FakeMaster master(c.library);
        mts::Client client;
        master.setMaster(true);
        master.setFrequency(69, 450.0);
        master.setChannelFrequency(3, 69, 430.0);
        const double global = semitonesFrom440(450.0);
        EXPECT_NEAR(client.retuningInSemitones(69, 3),
                    c.perChannel ? semitonesFrom440(430.0) : global, 1e-12)
            << c.library;
        // Other channels and -1 take the global 450 Hz table in both cases.
        EXPECT_NEAR(client.retuningInSemitones(69, 4), global, 1e-12);
        EXPECT_NEAR(client.retuningInSemitones(69, -1), global, 1e-12);
    }
}

TEST(MtsClient, SysexTuningServesWhileNoMasterIsConnected) {
    FakeMaster master(ZV_FAKE_MTS_FULL);
    mts::Client client;
    const std::vector<std::uint8_t> quarterToneUp{0xF0, 0x7F, 0x7F, 0x08, 0x02, 0x00,
                                                  0x01, 60,   60,   0x40, 0x00, 0xF7};
    const std::uint8_t notTuning[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    // A sysex that is not a tuning message must not count as received.
    client.parseMidiData(notTuning, sizeof notTuning);
    EXPECT_FALSE(client.hasReceivedSysex());

    // Single-note change of key 60 to 60 plus 0x40 0x00, that is 0x2000/16384 = 0.5 semitone,
    // served on any channel.
    client.parseMidiData(quarterToneUp.data(), quarterToneUp.size());
    EXPECT_TRUE(client.hasReceivedSysex());
    EXPECT_DOUBLE_EQ(client.retuningInSemitones(60, 5), 0.5);

    master.setMaster(true); // a master takes over
    // Once connected, the master's table answers instead of the sysex tuning, and it gives 0 for
    // key 60 here.
    EXPECT_NEAR(client.retuningInSemitones(60, 5), 0.0, 1e-12);
}

} // namespace
