#include "core/MtsTuning.h"
#include "engine/EngineFixture.h"
#include "platform/mts/fake/FakeMasterControls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using zorvalinth::MtsTuning;

// Single note tuning change: key 60 to 61 and a half semitones.
constexpr std::uint8_t kKey60ToHalfAbove61[] = {0xF0, 0x7F, 0x7F, 0x08, 0x02, 0x00,
                                                0x01, 60,   61,   0x40, 0x00, 0xF7};

TEST(MtsTuning, WithoutTheLibraryKeysStayInEqualTemperament) {
    NoLibrary none;
    MtsTuning tuning;
    for (int channel : {-1, 0, 15}) {
        EXPECT_DOUBLE_EQ(tuning.semitones(60, channel), -9.0);
        EXPECT_TRUE(tuning.isPlayable(60, channel));
    }
    EXPECT_DOUBLE_EQ(tuning.semitones(0, 0), -69.0);
    EXPECT_FALSE(tuning.isActive());
    EXPECT_FALSE(tuning.hasMaster());
    EXPECT_EQ(tuning.scaleName(), "");
}

TEST(MtsTuning, SysexTuningMakesTheSourceActiveWithoutAMaster) {
    NoLibrary none;
    MtsTuning tuning;
    tuning.parseSysex(kKey60ToHalfAbove61, 0);
    tuning.parseSysex(nullptr, sizeof kKey60ToHalfAbove61);
    EXPECT_FALSE(tuning.received());
    EXPECT_FALSE(tuning.isActive());

    tuning.parseSysex(kKey60ToHalfAbove61, sizeof kKey60ToHalfAbove61);
    EXPECT_TRUE(tuning.received());
    EXPECT_TRUE(tuning.isActive());
    EXPECT_DOUBLE_EQ(tuning.semitones(60, 3), -7.5);
    EXPECT_DOUBLE_EQ(tuning.semitones(62, 3), -7.0);
    EXPECT_EQ(tuning.scaleName(), "") << "a name comes only from a master";
}

TEST(MtsTuning, ConnectedMasterRetunesFiltersAndNamesTheScale) {
    FakeMaster master(ZV_FAKE_MTS_FULL);
    MtsTuning tuning;
    master.setFrequency(60, 270.0);
    master.setFiltered(61, 0);
    master.setScaleName("Slendro");
    EXPECT_FALSE(tuning.isActive());
    EXPECT_DOUBLE_EQ(tuning.semitones(60, 0), -9.0);

    master.setMaster(true);
    EXPECT_TRUE(tuning.isActive());
    EXPECT_TRUE(tuning.hasMaster());
    EXPECT_NEAR(tuning.semitones(60, 0), 12.0 * std::log2(270.0 / 440.0), 1e-12);
    EXPECT_FALSE(tuning.isPlayable(61, 0));
    EXPECT_TRUE(tuning.isPlayable(61, 1));
    EXPECT_EQ(tuning.scaleName(), "Slendro");

    // A master frequency that is no number never reaches the voices.
    master.setFrequency(60, std::numeric_limits<double>::quiet_NaN());
    EXPECT_DOUBLE_EQ(tuning.semitones(60, 0), -9.0);

    master.setMaster(false);
    EXPECT_FALSE(tuning.isActive());
    EXPECT_EQ(tuning.scaleName(), "");
}

TEST(MtsTuning, MasterRetunesAPlayedKeyToTheMeasuredPitch) {
    FakeMaster master(ZV_FAKE_MTS_FULL);
    master.setMaster(true);
    master.setFrequency(60, 300.0);
    MtsTuning tuning;
    zorvalinth::dsp::test::EngineFixture fixture;
    fixture.engine->params.tuning = &tuning;
    fixture.engine->noteOn(1, 0, 0, 60, 1.0);
    fixture.render(9600);
    EXPECT_NEAR(zorvalinth::dsp::test::zeroCrossingHz(fixture.left, 2400, 9600, 48000.0), 300.0,
                0.3);
}

} // namespace
