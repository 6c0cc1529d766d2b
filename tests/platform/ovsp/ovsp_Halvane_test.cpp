#include "platform/ovsp/ovsp_Halvane.h"
#include "signal_probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr float kRate = 48000.0f;
constexpr int kBlock = 16;

using probe::Stereo;

Stereo render(ovsp_Halvane& reverb, std::vector<float> left, std::vector<float> right) {
    return probe::renderStereo(reverb, std::move(left), std::move(right));
}

Stereo render(ovsp_Halvane& reverb, const std::vector<float>& mono) {
    return render(reverb, mono, mono);
}

std::unique_ptr<ovsp_Halvane> makeReverb(int algorithm, float decaySeconds = 2.0f) {
    auto reverb = std::make_unique<ovsp_Halvane>();
    reverb->setSampleRate(kRate);
    reverb->setParameter(ovsp_Halvane::kAlgorithm, static_cast<float>(algorithm));
    reverb->setParameter(ovsp_Halvane::kDecaySeconds, decaySeconds);
    return reverb;
}

std::vector<float> burstThenSilence(float seconds) {
    std::vector<float> signal(static_cast<std::size_t>(seconds * kRate), 0.0f);
    const auto burst = probe::noise(480, 0.5f);
    std::copy(burst.begin(), burst.end(), signal.begin());
    return signal;
}

std::vector<std::uint32_t> bitsOf(const std::vector<float>& v) {
    std::vector<std::uint32_t> out(v.size());
    std::transform(v.begin(), v.end(), out.begin(),
                   [](float x) { return std::bit_cast<std::uint32_t>(x); });
    return out;
}

// Reverberation time from the backward-integrated energy between -5 and -25 dB.
double reverbTime(const Stereo& out) {
    const std::size_t n = out.left.size();
    std::vector<double> energy(n + 1, 0.0);
    for (std::size_t i = n; i-- > 0;)
        energy[i] = energy[i + 1] + out.left[i] * out.left[i] + out.right[i] * out.right[i];
    const std::size_t start = static_cast<std::size_t>(0.05f * kRate);
    std::size_t at5 = 0, at25 = 0;
    for (std::size_t i = start; i < n && at25 == 0; ++i) {
        const double db = 10.0 * std::log10(energy[i] / energy[start]);
        if (at5 == 0 && db < -5.0) at5 = i;
        if (db < -25.0) at25 = i;
    }
    return static_cast<double>(at25 - at5) / kRate * 3.0;
}

TEST(Halvane, ModeNames) {
    EXPECT_STREQ(ovsp_Halvane::modeName(0), "Plate");
    EXPECT_STREQ(ovsp_Halvane::modeName(1), "Ambience");
    EXPECT_STREQ(ovsp_Halvane::modeName(2), "Hall");
    EXPECT_STREQ(ovsp_Halvane::modeName(3), "");
    EXPECT_STREQ(ovsp_Halvane::modeName(-1), "");
}

// The start settings at 44.1 kHz (size 50, plate scale 3.4): the decay diffusers refuse their
// scaled lengths and keep 60.48 and 89.2 ms while the taps that fit move.
TEST(Halvane, StartSettingsAt44k) {
    ovsp_Halvane reverb;
    EXPECT_FLOAT_EQ(reverb.plateDecay, 0.285f);
    EXPECT_FLOAT_EQ(reverb.decayDiffuser[0].coefficient, 0.435f);
    EXPECT_EQ(reverb.decayDiffuser[0].delay, 2667);
    EXPECT_EQ(reverb.decayDiffuser[1].delay, 3934);
    const auto tapDistance = [](const ovsp_Halvane::Diffuser& d, int tapIndex) {
        return ovsp_reverb_elements::wrap(d.writeIndex - tapIndex, d.delay);
    };
    EXPECT_EQ(tapDistance(reverb.decayDiffuser[0], reverb.decayDiffuser[0].tap1Index), 1883);
    EXPECT_EQ(tapDistance(reverb.decayDiffuser[0], reverb.decayDiffuser[0].tap2Index), 1821);
    EXPECT_EQ(tapDistance(reverb.decayDiffuser[1], reverb.decayDiffuser[1].tap1Index), 3389);
    EXPECT_EQ(tapDistance(reverb.decayDiffuser[1], reverb.decayDiffuser[1].tap2Index), 2836);
    EXPECT_EQ(reverb.mode, ovsp_Halvane::kPlate);
    EXPECT_EQ(reverb.dryLevel, 0.0f);
    EXPECT_EQ(reverb.wetLevel, 1.0f);
    EXPECT_EQ(reverb.ambience.stageCount, 2);
    EXPECT_EQ(reverb.tankAllpass[0].coefficient, 0.56f);
    EXPECT_EQ(reverb.damping[0].coefficient, 0.5f);
}

// Refused plate lengths keep their milliseconds, so the plate is the same at every rate.
TEST(Halvane, PlateLengthsFollowTheSampleRate) {
    ovsp_Halvane reverb;
    reverb.setSampleRate(96000.0f);
    reverb.setParameter(ovsp_Halvane::kSize, 50.0f);
    EXPECT_NEAR(reverb.decayDiffuser[0].delayMs, 60.48f, 0.01f);
    EXPECT_NEAR(reverb.decayDiffuser[1].delayMs, 89.2f, 0.01f);
    EXPECT_NEAR(reverb.decayDiffuser[0].tap2Ms, 41.3f, 0.01f);
    EXPECT_NEAR(reverb.tankDelay[0].delayMs, 0.8f * 3.4f * 149.6f, 0.01f);
}

TEST(Halvane, DecayAndSizeMappings) {
    ovsp_Halvane reverb;
    reverb.setParameter(ovsp_Halvane::kDecaySeconds, 0.1f);
    EXPECT_FLOAT_EQ(reverb.plateDecay, 0.0f);
    EXPECT_FLOAT_EQ(reverb.decayDiffuser[1].coefficient, 0.25f);
    reverb.setParameter(ovsp_Halvane::kDecaySeconds, 9.9f);
    EXPECT_FLOAT_EQ(reverb.plateDecay, 0.57f);
    EXPECT_FLOAT_EQ(reverb.decayDiffuser[1].coefficient, 0.5f);
    EXPECT_EQ(reverb.hall.decayTime, 9.9f);

    reverb.setParameter(ovsp_Halvane::kSize, 99.0f);                         // plate scale 6.1
    EXPECT_NEAR(reverb.tankAllpass[0].delayMs, 0.2f * 6.1f * 22.58f, 0.02f); // 27.5 ms
    EXPECT_NEAR(reverb.tankAllpass[1].delayMs, 0.2f * 6.1f * 30.51f, 0.02f); // 37.2 ms
    EXPECT_NEAR(reverb.tankDelay[0].delayMs, 730.0f, 0.1f);
    EXPECT_FLOAT_EQ(reverb.ambience.size, 2.0f);
    EXPECT_FLOAT_EQ(reverb.hall.size, 2.0f);
    reverb.setParameter(ovsp_Halvane::kSize, 1.0f);
    EXPECT_FLOAT_EQ(reverb.ambience.size, 0.6f);
    EXPECT_FLOAT_EQ(reverb.hall.size, 0.5f);
}

TEST(Halvane, ChoicesRoundAndClamp) {
    ovsp_Halvane reverb;
    reverb.setParameter(ovsp_Halvane::kDiffusion, 1.4f);
    EXPECT_EQ(reverb.ambience.stageCount, 3);
    EXPECT_FLOAT_EQ(reverb.tankAllpass[1].coefficient, 0.70f);
    reverb.setParameter(ovsp_Halvane::kDiffusion, 7.0f);
    EXPECT_EQ(reverb.ambience.stageCount, 4);
    EXPECT_FLOAT_EQ(reverb.hall.inputDiffuser[0].coefficient, 0.80f);
    reverb.setParameter(ovsp_Halvane::kLowContour, -3.0f);
    EXPECT_EQ(reverb.lowContour[1].gainDb, -6.0f);
    reverb.setParameter(ovsp_Halvane::kHighContour, 0.6f);
    EXPECT_EQ(reverb.highContour[0].gainDb, -6.0f);
    reverb.setParameter(ovsp_Halvane::kAlgorithm, 99.0f);
    EXPECT_EQ(reverb.mode, ovsp_Halvane::kHall);
    reverb.setParameter(12, 1.0f); // ignored
}

// Mix 0.5 is 0.75 of the dry signal plus 0.75 of the fully wet one; mix 0 is the dry input.
TEST(Halvane, MixBlendsDryAndWetWithEqualPowerLevels) {
    const auto input = probe::noise(9600, 0.5f, 3);
    auto wetOnly = makeReverb(ovsp_Halvane::kHall);
    auto half = makeReverb(ovsp_Halvane::kHall);
    auto dryOnly = makeReverb(ovsp_Halvane::kHall);
    half->setParameter(ovsp_Halvane::kMix, 0.5f);
    dryOnly->setParameter(ovsp_Halvane::kMix, 0.0f);
    dryOnly->setParameter(ovsp_Halvane::kInputLevelDb, -6.0f);
    const Stereo wet = render(*wetOnly, input);
    const Stereo mixed = render(*half, input);
    const Stereo dry = render(*dryOnly, input);
    const float inputLevel = std::pow(10.0f, -6.0f / 20.0f);
    for (std::size_t i = 4800; i < input.size(); ++i) {
        ASSERT_NEAR(mixed.left[i], 0.75f * input[i] + 0.75f * wet.left[i], 1e-5f) << i;
        ASSERT_NEAR(dry.right[i], inputLevel * input[i], 1e-5f) << i;
    }
}

// An input mute silences the dry path and the feed into the tank; the tail rings on.
TEST(Halvane, InputMuteLetsTheTailRingOut) {
    const auto noise = probe::noise(9600, 0.5f, 5);
    auto fed = makeReverb(ovsp_Halvane::kAmbience);
    auto starved = makeReverb(ovsp_Halvane::kAmbience);
    for (ovsp_Halvane* reverb : {fed.get(), starved.get()}) {
        reverb->setParameter(ovsp_Halvane::kMix, 0.5f);
        render(*reverb, noise);
        reverb->setParameter(ovsp_Halvane::kInputMute, 1.0f);
        render(*reverb, std::vector<float>(noise.begin(), noise.begin() + 4800)); // the 5 ms glide
    }
    const Stereo withInput = render(*fed, probe::noise(24000, 0.5f, 6));
    const Stereo silence = render(*starved, std::vector<float>(24000, 0.0f));
    double tailEnergy = 0.0;
    for (std::size_t i = 0; i < silence.left.size(); ++i) {
        ASSERT_NEAR(withInput.left[i], silence.left[i], 1e-6f) << i;
        tailEnergy += silence.left[i] * silence.left[i];
    }
    EXPECT_GT(tailEnergy, 1e-3);
}

// The networks are calibrated: their tails fall 60 dB over the decay time.
TEST(Halvane, NetworkTailsDecayAtTheSetTime) {
    for (int algorithm : {ovsp_Halvane::kAmbience, ovsp_Halvane::kHall}) {
        for (float seconds : {0.8f, 2.5f}) {
            auto reverb = makeReverb(algorithm, seconds);
            reverb->setParameter(ovsp_Halvane::kDamping, 2.0f); // least damping
            const double measured =
                reverbTime(render(*reverb, burstThenSilence(2.0f * seconds + 1)));
            EXPECT_NEAR(measured, seconds, 0.1 * seconds)
                << ovsp_Halvane::modeName(algorithm) << " at " << seconds << " s";
        }
    }
}

TEST(Halvane, PlateTailGrowsWithTheDecayTime) {
    double previous = 0.0;
    for (float seconds : {0.5f, 2.0f, 8.0f}) {
        auto reverb = makeReverb(ovsp_Halvane::kPlate, seconds);
        reverb->setParameter(ovsp_Halvane::kDamping, 2.0f);
        const double measured = reverbTime(render(*reverb, burstThenSilence(12.0f)));
        EXPECT_GT(measured, previous * 1.3) << seconds << " s";
        previous = measured;
    }
}

// At the shortest decay the plate's later elements empty and only the first tank delays' taps
// still speak: nothing re-enters the tank.
TEST(Halvane, ShortestPlateDecayStopsTheRecirculation) {
    auto reverb = makeReverb(ovsp_Halvane::kPlate, 0.1f);
    const Stereo out = render(*reverb, burstThenSilence(3.0f));
    double late = 0.0;
    for (std::size_t i = static_cast<std::size_t>(1.5f * kRate); i < out.left.size(); ++i)
        late += out.left[i] * out.left[i] + out.right[i] * out.right[i];
    EXPECT_LT(late, 1e-12);
}

TEST(Halvane, TailsStayFiniteAndOutOfSubnormals) {
    for (int algorithm : {ovsp_Halvane::kPlate, ovsp_Halvane::kAmbience, ovsp_Halvane::kHall}) {
        auto reverb = makeReverb(algorithm, 9.9f);
        reverb->setParameter(ovsp_Halvane::kSize, 99.0f);
        reverb->setParameter(ovsp_Halvane::kDamping, 2.0f);
        reverb->setParameter(ovsp_Halvane::kDiffusion, 2.0f);
        std::vector<float> loud = probe::noise(static_cast<std::size_t>(kRate), 4.0f);
        loud.resize(static_cast<std::size_t>(30 * kRate), 0.0f);
        const Stereo out = render(*reverb, loud);
        for (std::size_t i = 0; i < out.left.size(); ++i) {
            ASSERT_TRUE(std::isfinite(out.left[i]) && std::isfinite(out.right[i])) << i;
            ASSERT_FALSE(probe::isSubnormal(out.left[i]) || probe::isSubnormal(out.right[i]))
                << ovsp_Halvane::modeName(algorithm) << " frame " << i;
        }
        EXPECT_FALSE(probe::isSubnormal(reverb->feedbackIntoLeft));
    }
}

// A new algorithm starts from silence at the next block; the one left keeps its memory until
// it is selected again.
TEST(Halvane, AlgorithmSwitchClearsOnlyTheNewAlgorithmAtTheNextBlock) {
    auto reverb = makeReverb(ovsp_Halvane::kPlate);
    render(*reverb, probe::noise(48000));
    reverb->setParameter(ovsp_Halvane::kAlgorithm, ovsp_Halvane::kHall);
    EXPECT_TRUE(reverb->clearPending);
    reverb->hall.feedback[0] = 0.25f; // stale memory that the switch must clear
    reverb->processStereo(nullptr, nullptr, nullptr, nullptr, 0);
    EXPECT_FALSE(reverb->clearPending);
    EXPECT_EQ(reverb->hall.feedback[0], 0.0f);
    EXPECT_NE(reverb->feedbackIntoLeft, 0.0f) << "the plate keeps its state while not selected";

    render(*reverb, probe::noise(9600));
    reverb->setParameter(ovsp_Halvane::kAlgorithm, ovsp_Halvane::kPlate);
    reverb->processStereo(nullptr, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(reverb->feedbackIntoLeft, 0.0f);
    EXPECT_EQ(reverb->tankDelay[0].read(), 0.0f);
    EXPECT_NE(reverb->hall.feedback[0], 0.0f);
}

// After a reset a constant input fades in over the 5 ms ramps instead of starting at full level.
TEST(Halvane, ResetFadesTheOutputInAgain) {
    auto reverb = makeReverb(ovsp_Halvane::kAmbience);
    reverb->setParameter(ovsp_Halvane::kMix, 0.0f);
    render(*reverb, std::vector<float>(4800, 1.0f));
    reverb->reset();
    const Stereo out = render(*reverb, std::vector<float>(4800, 1.0f));
    EXPECT_LT(out.left[0], 0.01f);
    const float afterRampTime = 1.0f - std::exp(-1.0f);
    EXPECT_NEAR(out.left[240], afterRampTime * afterRampTime, 0.01f);
    EXPECT_NEAR(out.left[4799], 1.0f, 1e-4f);
}

TEST(Halvane, ResetClearsEveryTail) {
    for (int algorithm : {ovsp_Halvane::kPlate, ovsp_Halvane::kAmbience, ovsp_Halvane::kHall}) {
        auto reverb = makeReverb(algorithm, 9.9f);
        render(*reverb, probe::noise(9600));
        reverb->reset();
        const Stereo out = render(*reverb, std::vector<float>(48000, 0.0f));
        for (float y : out.left)
            ASSERT_LT(std::fabs(y), 1e-9f) << ovsp_Halvane::modeName(algorithm);
    }
}

TEST(Halvane, StereoBlockWorksInPlaceAndMonoProcessAveragesIt) {
    const auto input = probe::noise(4800, 0.5f, 11);
    auto inPlace = makeReverb(ovsp_Halvane::kAmbience);
    auto separate = makeReverb(ovsp_Halvane::kAmbience);
    auto mono = makeReverb(ovsp_Halvane::kAmbience);
    const Stereo a = render(*inPlace, input);
    std::vector<float> outL(input.size()), outR(input.size());
    for (std::size_t i = 0; i < input.size(); i += kBlock)
        separate->processStereo(&input[i], &input[i], &outL[i], &outR[i], kBlock);
    EXPECT_EQ(a.left, outL);
    EXPECT_EQ(a.right, outR);
    for (std::size_t i = 0; i < 64; ++i)
        EXPECT_FLOAT_EQ(mono->process(input[i]), 0.5f * (a.left[i] + a.right[i]));
}

// A stereo noise burst and its tail, the right channel the burst reversed at half level.
Stereo burstWithTail() {
    const auto input = probe::noise(3000, 0.5f, 5);
    std::vector<float> left(input), right(input.size());
    left.resize(6000, 0.0f); // the tail rings out
    for (std::size_t i = 0; i < input.size(); ++i)
        right[i] = 0.5f * input[input.size() - 1 - i];
    right.resize(left.size(), 0.0f);
    return {left, right};
}

Stereo renderInBlocks(const Stereo& in, int algorithm, float rate, float size, int block) {
    ovsp_Halvane reverb;
    reverb.setSampleRate(rate);
    reverb.setParameter(ovsp_Halvane::kAlgorithm, static_cast<float>(algorithm));
    reverb.setParameter(ovsp_Halvane::kSize, size);
    reverb.setParameter(ovsp_Halvane::kPreDelayMs, 3.0f);
    reverb.setParameter(ovsp_Halvane::kMix, 0.7f);
    Stereo out{std::vector<float>(in.left.size()), std::vector<float>(in.left.size())};
    for (std::size_t i = 0; i < in.left.size(); i += static_cast<std::size_t>(block)) {
        const int n = static_cast<int>(std::min<std::size_t>(block, in.left.size() - i));
        reverb.processStereo(&in.left[i], &in.right[i], &out.left[i], &out.right[i], n);
    }
    return out;
}

void expectBlocksGiveTheBitsOfSingleFrames(int algorithm, float rate, float size,
                                           std::initializer_list<int> blocks) {
    const Stereo in = burstWithTail();
    const Stereo single = renderInBlocks(in, algorithm, rate, size, 1);
    for (const int block : blocks) {
        const Stereo out = renderInBlocks(in, algorithm, rate, size, block);
        EXPECT_TRUE(bitsOf(out.left) == bitsOf(single.left) &&
                    bitsOf(out.right) == bitsOf(single.right))
            << ovsp_Halvane::modeName(algorithm) << " at " << rate << " Hz, size " << size
            << ", in blocks of " << block;
    }
}

// The networks and the plate read their modulated delays ahead in blocks no longer than their
// lines allow, four samples at a time and the rest one by one, and the input's low passes run
// two samples apart in blocks longer than two, so every host block length must give the bits of
// single frames, at every rate.
TEST(Halvane, HostBlockLengthsGiveTheBitsOfSingleFrames) {
    for (int algorithm = 0; algorithm < 3; ++algorithm)
        for (const float rate : {22050.0f, 44100.0f, 96000.0f, 192000.0f})
            expectBlocksGiveTheBitsOfSingleFrames(algorithm, rate, 50.0f, {2, 3, 7, 16, 33, 256});
}

// At the smallest size and rates below the host's, the plate's all-passes are too short for
// their sweep to be read a whole block ahead, while single frames still are: the block then
// runs them sample by sample, beside the recursions that otherwise carry their interpolation.
TEST(Halvane, PlateAllPassesTooShortToReadAheadGiveTheBitsOfSingleFrames) {
    for (const float rate : {8000.0f, 11025.0f})
        expectBlocksGiveTheBitsOfSingleFrames(ovsp_Halvane::kPlate, rate, 1.0f, {7, 16, 33});
}

} // namespace
