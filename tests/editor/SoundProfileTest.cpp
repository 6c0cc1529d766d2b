// The sound profile behind the browser's name suggestions, read from a rig.

#include "editor/SoundProfile.h"
#include "core/ParameterIds.h"
#include "core/ParameterRig.h"

#include <gtest/gtest.h>

namespace {

namespace param = zorvalinth::param;

// A plain sound: filter off, no drive, every effect bypassed, a medium envelope.
struct Plain : ::testing::Test {
    // A fresh rig per test. SetUp overwrites only the values the profile reads here, and each test
    // changes a few of them.
    zorvalinth::ParameterRig rig;
    void SetUp() override {
        rig.setValue(param::kFilterType, 0);
        rig.setValue(param::kFilterDrive, 0);
        rig.setValue(param::kRegen, 0);
        rig.setValue(param::kFold, 0);
        rig.setValue(param::kXmod, 0);
        // Sets six ids, 32 apart from 5000, to 1.
        for (std::uint32_t slot = 0; slot < 6; ++slot)
            rig.setValue(5000 + 32 * slot, 1);
        rig.setValue(param::kEgAttack1, 5);
        rig.setValue(param::kEgDecay1, 200);
        rig.setValue(param::kEgSustain1, 100);
        rig.setValue(param::kEgRelease1, 200);
    }
};

TEST_F(Plain, FilterOffGivesBrightnessFromFoldAndCrossModulation) {
    // Fold 40 and cross-modulation 50 are read as 0.4 and 0.5. Brightness is 0.6 + 0.25 * 0.4 +
    // 0.2 * 0.5 = 0.8, and harshness takes the larger of 0.4 and 0.7 * 0.5 = 0.35.
    rig.setValue(param::kFold, 40);
    rig.setValue(param::kXmod, 50);
    const zorvalinth::SoundProfile p = zorvalinth::soundProfile(rig);
    EXPECT_NEAR(p.brightness, 0.6 + 0.25 * 0.4 + 0.2 * 0.5, 1e-6);
    EXPECT_NEAR(p.harshness, 0.4, 1e-6) << "fold beats 0.7 x cross-modulation";
    EXPECT_FLOAT_EQ(p.space, 0);
    // The fixture's medium envelope lands at 0.5.
    EXPECT_FLOAT_EQ(p.envelope, 0.5f);
}

TEST_F(Plain, EnvelopesAndEffectsShowWhereTheyAreInUse) {
    const struct {
        double attack, decay, sustain, release;
        float expected;
    } envelopes[] = {{5, 300, 10, 200, 0.1f},
                     {400, 300, 50, 200, 0.9f},
                     {5, 300, 50, 2000, 0.9f},
                     {5, 900, 10, 200, 0.5f}};
    for (const auto& e : envelopes) {
        rig.setValue(param::kEgAttack1, e.attack);
        rig.setValue(param::kEgDecay1, e.decay);
        rig.setValue(param::kEgSustain1, e.sustain);
        rig.setValue(param::kEgRelease1, e.release);
        EXPECT_FLOAT_EQ(zorvalinth::soundProfile(rig).envelope, e.expected) << e.attack;
    }
    // Mix 60 counts only once the reverb is switched in, and then reads as 0.6.
    rig.setValue(param::kHalvaneMix, 60);
    EXPECT_FLOAT_EQ(zorvalinth::soundProfile(rig).space, 0) << "a bypassed reverb adds no space";
    rig.setValue(param::kHalvaneBypass, 0);
    EXPECT_NEAR(zorvalinth::soundProfile(rig).space, 0.6, 1e-6);
    rig.setValue(param::kGrindelBypass, 0);
    rig.setValue(param::kGrindelMix, 90);
    // With Grindel switched in, a mix of 90 sets harshness to 0.9, above the fold's 0 from SetUp.
    EXPECT_NEAR(zorvalinth::soundProfile(rig).harshness, 0.9, 1e-6);
}

} // namespace
