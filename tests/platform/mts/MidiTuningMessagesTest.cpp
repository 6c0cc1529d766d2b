/*
 * Checks mts::MidiTuningMessages, which takes MIDI Tuning Standard system-exclusive messages
 * through apply and answers retuning(key, channel) as an offset in semitones from equal
 * temperament. Each test builds messages byte by byte, applies them, then reads offsets back.
 * Tuning persists across apply calls on one object, so a later message that masks other channels
 * leaves earlier offsets in place. apply returns false for messages it does not take, and the
 * tests check that those leave the tested keys at zero.
 */
#include "platform/mts/MidiTuningMessages.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

bool applyMessage(mts::MidiTuningMessages& tuning, const Bytes& message) {
    return tuning.apply(message.data(), message.size());
}

// Frequency bytes for a pitch given as a key plus a fraction of a semitone in 1/16384 units.
void appendPitch(Bytes& out, int key, int fraction) {
    // Three 7-bit data bytes: the target key, then the 14-bit fraction split high then low, so
    // 0x2000 becomes 0x40, 0x00, half a semitone.
    out.push_back(static_cast<std::uint8_t>(key));
    out.push_back(static_cast<std::uint8_t>(fraction >> 7));
    out.push_back(static_cast<std::uint8_t>(fraction & 0x7F));
}

Bytes bulkDump(int fraction) {
    // Non-real-time bulk dump header (sub-ID 08, form 01, program 0), followed by a 16-byte name.
    Bytes m{0xF0, 0x7E, 0x7F, 0x08, 0x01, 0x00};
    m.insert(m.end(), 16, 'n');
    for (int key = 0; key < 127; ++key)
        appendPitch(m, key, fraction);
    // Keeps the dump at all 128 entries while the 7F 7F 7F no-change value leaves key 127 at its
    // old tuning.
    appendPitch(m, 0x7F, 0x3FFF); // key 127: no change
    // A fixed zero checksum byte; the full dump is still expected to apply.
    m.push_back(0x00);            // checksum
    m.push_back(0xF7);
    return m;
}

TEST(MidiTuningMessages, SingleNoteChangesRetuneOneKeyOnEveryChannel) {
    mts::MidiTuningMessages tuning;
    // Key 60 to a quarter tone above 61; key 62 left alone by 7F 7F 7F.
    Bytes plain{0xF0, 0x7F, 0x7F, 0x08, 0x02, 0x00, 0x02, 60};
    // 0x2000/16384 = 0.5, so key 60 sounds at 61.5 and its offset is 1.5 semitones.
    appendPitch(plain, 61, 0x2000);
    plain.push_back(62);
    appendPitch(plain, 0x7F, 0x3FFF);
    plain.push_back(0xF7);
    ASSERT_TRUE(applyMessage(tuning, plain));
    // The message names no channel, so the change shows on every channel, -1 included.
    for (int channel : {-1, 0, 9, 15})
        EXPECT_DOUBLE_EQ(tuning.retuning(60, channel), 1.5);
    EXPECT_DOUBLE_EQ(tuning.retuning(62, 0), 0.0);

    // The bank form, non-real-time, without the leading F0.
    Bytes banked{0x7E, 0x00, 0x08, 0x07, 0x01, 0x00, 0x01, 70};
    appendPitch(banked, 69, 0);
    // Key 70 mapped to exactly 69 reads -1.0; this message has no closing F7 either.
    ASSERT_TRUE(applyMessage(tuning, banked));
    EXPECT_DOUBLE_EQ(tuning.retuning(70, 3), -1.0);
}

TEST(MidiTuningMessages, BulkDumpRetunesAllKeysAndTruncatedDumpsChangeNothing) {
    mts::MidiTuningMessages tuning;
    Bytes dump = bulkDump(0x1000); // a quarter semitone up
    // Dropping the last 10 bytes loses F7, the checksum and the final entries, so the whole dump
    // must be refused and key 5 stays at 0.
    Bytes truncated(dump.begin(), dump.end() - 10);
    EXPECT_FALSE(applyMessage(tuning, truncated));
    EXPECT_DOUBLE_EQ(tuning.retuning(5, 0), 0.0);

    ASSERT_TRUE(applyMessage(tuning, dump));
    // 0x1000/16384 = 0.25 semitone on every key from 0 to 126, on any channel.
    EXPECT_DOUBLE_EQ(tuning.retuning(0, 0), 0.25);
    EXPECT_DOUBLE_EQ(tuning.retuning(126, 7), 0.25);
    EXPECT_DOUBLE_EQ(tuning.retuning(127, 7), 0.0);
}

TEST(MidiTuningMessages, OctaveTuningAppliesToTheChannelsInItsMask) {
    mts::MidiTuningMessages tuning;
    // One-byte form: channels 1 and 16 (indices 0 and 15); C +10 cents, D -64 cents.
    Bytes oneByte{0xF0, 0x7F, 0x7F, 0x08, 0x08, 0x02, 0x00, 0x01};
    for (int pc = 0; pc < 12; ++pc)
        oneByte.push_back(pc == 0 ? 74 : pc == 2 ? 0 : 64);
    oneByte.push_back(0xF7);
    ASSERT_TRUE(applyMessage(tuning, oneByte));
    EXPECT_NEAR(tuning.retuning(60, 0), 0.10, 1e-12);
    // Key 38 is pitch class 2 (D), so channel index 15 takes -64 cents.
    EXPECT_NEAR(tuning.retuning(38, 15), -0.64, 1e-12);
    EXPECT_DOUBLE_EQ(tuning.retuning(60, 14), 0.0);
    EXPECT_DOUBLE_EQ(tuning.retuning(61, 0), 0.0);

    // Two-byte form on channel 8 (index 7): the extremes span -100..+100 cents.
    Bytes twoBytes{0xF0, 0x7E, 0x7F, 0x08, 0x09, 0x00, 0x01, 0x00};
    for (int pc = 0; pc < 12; ++pc) {
        // 14-bit values centred on 0x2000: 0 is -100 cents and 0x3FFF is 8191/8192 of +100, hence
        // the 1e-3 tolerance at key 49.
        const int v = pc == 0 ? 0 : pc == 1 ? 0x3FFF : 0x2000;
        twoBytes.push_back(static_cast<std::uint8_t>(v >> 7));
        twoBytes.push_back(static_cast<std::uint8_t>(v & 0x7F));
    }
    twoBytes.push_back(0xF7);
    ASSERT_TRUE(applyMessage(tuning, twoBytes));
    EXPECT_DOUBLE_EQ(tuning.retuning(48, 7), -1.0);
    EXPECT_NEAR(tuning.retuning(49, 7), 1.0, 1e-3);
    EXPECT_DOUBLE_EQ(tuning.retuning(50, 7), 0.0);
    // Channel 0 keeps +10 cents because the two-byte message masked only channel index 7.
    EXPECT_NEAR(tuning.retuning(60, 0), 0.10, 1e-12);
}

TEST(MidiTuningMessages, IgnoresOtherAndMalformedMessages) {
    const Bytes cases[] = {
        {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7},                             // general MIDI on
        {0xF0, 0x7F, 0x7F, 0x08},                                         // cut short
        {0xF0, 0x7F, 0x7F, 0x08, 0x02, 0x00, 0x02, 60, 61, 0, 0, 0xF7},   // count beyond data
        {0xF0, 0x7F, 0x7F, 0x08, 0x02, 0x00, 0x01, 60, 0x81, 0, 0, 0xF7}, // status byte inside
        {0xF0, 0x7F, 0x7F, 0x08, 0x08, 0x00, 0x00, 0x01, 64, 64, 0xF7},   // too few offsets
        {0xF0, 0x7E, 0x7F, 0x08, 0x03, 0x00, 0xF7},                       // dump request
        {0xF0, 0x43, 0x10, 0x08, 0x02, 0x00, 0x01, 60, 61, 0, 0, 0xF7},   // maker-specific
    };
    for (const Bytes& message : cases) {
        // A fresh object per case, so a zero at key 60 shows that this case alone changed nothing.
        mts::MidiTuningMessages tuning;
        EXPECT_FALSE(applyMessage(tuning, message)) << "message of " << message.size() << " bytes";
        EXPECT_DOUBLE_EQ(tuning.retuning(60, 0), 0.0);
    }
    mts::MidiTuningMessages tuning;
    // A null pointer is refused even with a nonzero size, and keys outside 0..127 read as 0.
    EXPECT_FALSE(tuning.apply(nullptr, 12));
    EXPECT_DOUBLE_EQ(tuning.retuning(-1, 0), 0.0);
    EXPECT_DOUBLE_EQ(tuning.retuning(128, 0), 0.0);
}

} // namespace
