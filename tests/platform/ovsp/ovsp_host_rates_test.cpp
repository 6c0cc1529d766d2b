// Every effect processor at the extremes a host can give: sample rates from 1 kHz to 768 kHz,
// blocks of 1 to 16384 frames, settings pushed to where they feed back hardest, and settings
// that are not numbers at all.

#include "platform/ovsp/ovsp_Grindel.h"
#include "platform/ovsp/ovsp_Halvane.h"
#include "platform/ovsp/ovsp_Meshtide.h"
#include "platform/ovsp/ovsp_Murkline.h"
#include "platform/ovsp/ovsp_Swirlane.h"
#include "platform/ovsp/ovsp_multiband_pressa_stereo.h"
#include "signal_probe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// A stereo processor behind one interface: its settings by index and its stereo block.
struct StereoEffect {
    // The virtual destructor lets the unique_ptr<StereoEffect> that each case's factory returns
    // destroy the concrete wrapper behind it.
    virtual ~StereoEffect() = default;
    virtual void setSampleRate(float rate) = 0;
    virtual void set(int index, float value) = 0;
    // Runs in place: left and right are both the input and the output for `frames` frames.
    virtual void run(float* left, float* right, int frames) = 0;
};

// Wraps any processor that has setSampleRate, setParameter and processStereo, and hands the same
// two buffers to processStereo as input and output.
template <class Processor> struct BlockEffect : StereoEffect {
    void setSampleRate(float rate) override { p.setSampleRate(rate); }
    void set(int index, float value) override { p.setParameter(index, value); }
    void run(float* left, float* right, int frames) override {
        p.processStereo(left, right, left, right, frames);
    }
    Processor p;
};

// A Grindel instance is one channel, so this keeps one per side, sends every setting to both, and
// runs them together through processPair in place.
struct GrindelPair : StereoEffect {
    void setSampleRate(float rate) override {
        left.setSampleRate(rate);
        right.setSampleRate(rate);
    }
    void set(int index, float value) override {
        left.setParameter(index, value);
        right.setParameter(index, value);
    }
    void run(float* l, float* r, int frames) override {
        ovsp_Grindel::processPair(left, right, l, r, l, r, frames);
    }
    ovsp_Grindel left, right;
};

// The compressor takes its settings through setters; index 0 is its depth, 1 its time.
struct PressaEffect : StereoEffect {
    void setSampleRate(float rate) override { p.setSampleRate(rate); }
    // Only indexes 0 and 1 do anything; every other index is dropped, so the hostile-settings
    // sweep over 26 indexes reaches the compressor through these two alone.
    void set(int index, float value) override {
        if (index == 0) p.setDepth(value);
        if (index == 1) p.setTime(value);
    }
    void run(float* left, float* right, int frames) override {
        // The compressor has no block call here, so it is driven one stereo frame at a time.
        for (int i = 0; i < frames; ++i)
            p.processFrame(left[i], right[i]);
    }
    ovsp_multiband_pressa_stereo p;
};

// A named effect under test. `make` builds a fresh instance so each run starts from construction
// state, and `settings` are sent in order after the sample rate.
struct EffectCase {
    std::string name;
    std::function<std::unique_ptr<StereoEffect>()> make;
    std::vector<std::pair<int, float>> settings;
};

// Lets gtest print a case by its name instead of dumping its bytes.
void PrintTo(const EffectCase& c, std::ostream* os) {
    *os << c.name;
}

// Returns a factory rather than an instance, so every parameterised run gets its own processor and
// no state is shared between runs.
template <class T> std::function<std::unique_ptr<StereoEffect>()> maker() {
    return [] { return std::make_unique<T>(); };
}

// Each entry pushes its effect toward its hardest feedback. Order inside a settings list matters:
// for example, Grindel's algorithm (index 0) is sent before the knobs that depend on it.
std::vector<EffectCase> effects() {
    std::vector<EffectCase> all;
    for (int mode = 0; mode < 3; ++mode)
        all.push_back({std::string("Halvane") + ovsp_Halvane::modeName(mode),
                       maker<BlockEffect<ovsp_Halvane>>(),
                       {{11, float(mode)}, {1, 9.9f}, {2, 1.0f}, {6, 2.0f}, {5, 2.0f}}});
    all.push_back({"Murkline",
                   maker<BlockEffect<ovsp_Murkline>>(),
                   {{0, 4.0f}, {3, 0.0f}, {8, 1.0f}, {9, 5.0f}, {10, 1.0f}, {6, 1500.0f}}});
    for (int mode = 0; mode < 4; ++mode) {
        std::string name = ovsp_Meshtide::modeName(mode);
        // Spaces are removed because gtest parameter names may hold only letters, digits and
        // underscores.
        std::erase(name, ' ');
        all.push_back({"Meshtide" + name,
                       maker<BlockEffect<ovsp_Meshtide>>(),
                       {{0, float(mode)},
                        {1, 1.0f},
                        {2, 10.0f},
                        {5, -6.1f},
                        {7, 1.0f},
                        {8, 0.5f},
                        {9, 40.0f},
                        {10, -3.0f},
                        {12, float(mode == 1)},
                        {13, 1.0f},
                        {14, 5.0f},
                        {15, 1.0f},
                        {16, 1.0f},
                        {19, 1.0f},
                        {20, 1.0f},
                        {21, 1.0f},
                        {22, 1.0f}}});
    }
    all.push_back({"Swirlane",
                   maker<BlockEffect<ovsp_Swirlane>>(),
                   {{17, 0.0f},
                    {1, 1.0f},
                    {9, 1.0f},
                    {0, 10.0f},
                    {3, 10.0f},
                    {5, 1.0f},
                    {6, 1.0f},
                    {7, 10.0f},
                    {8, 10.0f},
                    {10, 1.0f},
                    {11, 1.0f},
                    {13, 10.0f},
                    {14, 10.0f}}});
    // One case per Grindel algorithm, each with knobs 1 to 3 at their top.
    for (int algorithm = 0; algorithm < ovsp_Grindel::kAlgorithmCount; ++algorithm) {
        std::string name = ovsp_Grindel::modeName(algorithm);
        std::erase(name, ' ');
        all.push_back({"Grindel" + name,
                       maker<GrindelPair>(),
                       {{0, float(algorithm)}, {1, 1.0f}, {2, 1.0f}, {3, 1.0f}}});
    }
    all.push_back({"Pressa", maker<PressaEffect>(), {{0, 1.0f}, {1, 0.0f}}});
    return all;
}

struct RateCase {
    float rate;
    int block;
};

void PrintTo(const RateCase& c, std::ostream* os) {
    *os << c.rate << " Hz in blocks of " << c.block;
}

// Every effect is crossed with all five rate and block cases.
class HostRates : public testing::TestWithParam<std::tuple<EffectCase, RateCase>> {};

// Loud noise for a second, then a second of silence: every output sample stays finite and
// within a sane bound, whatever the rate and the block size.
TEST_P(HostRates, StayFiniteAndBounded) {
    const auto& [effect, rc] = GetParam();
    auto fx = effect.make();
    fx->setSampleRate(rc.rate);
    for (const auto& [index, value] : effect.settings)
        fx->set(index, value);
    // One second of noise at the test's rate. For example, 1000 Hz gives 1000 noise frames, and
    // the resize then appends 1000 frames of silence.
    const auto frames = static_cast<std::size_t>(rc.rate);
    std::vector<float> left = probe::noise(frames, 1.0f, 3);
    std::vector<float> right = probe::noise(frames, 1.0f, 4);
    left.resize(2 * frames, 0.0f);
    right.resize(2 * frames, 0.0f);
    // The last block may be short. At 44100 Hz, 88200 frames in blocks of 16384 give five full
    // blocks and a tail of 6280.
    for (std::size_t i = 0; i < left.size(); i += static_cast<std::size_t>(rc.block)) {
        const int n = static_cast<int>(std::min<std::size_t>(rc.block, left.size() - i));
        fx->run(&left[i], &right[i], n);
    }
    for (std::size_t i = 0; i < left.size(); ++i) {
        // The bound is on the summed magnitude of both channels, so one channel alone may approach
        // it.
        ASSERT_LT(std::fabs(left[i]) + std::fabs(right[i]), 200.0f)
            << "frame " << i << ": " << left[i] << ", " << right[i];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Extremes, HostRates,
    testing::Combine(testing::ValuesIn(effects()),
                     testing::Values(RateCase{1000.0f, 1}, RateCase{8000.0f, 16},
                                     RateCase{44100.0f, 16384}, RateCase{192000.0f, 7},
                                     RateCase{768000.0f, 16384})),
    [](const auto& info) {
        // Builds names such as "Pressa_768000Hz_16384", from the effect's name, the rate and the
        // block size.
        const RateCase& rc = std::get<1>(info.param);
        return std::get<0>(info.param).name + "_" + std::to_string(int(rc.rate)) + "Hz_" +
               std::to_string(rc.block);
    });

class HostileSettings : public testing::TestWithParam<EffectCase> {};

// The rig only sends values inside each parameter's range, but the library takes any float: a
// non-finite or absurd setting at any index must neither crash nor reach undefined behaviour
// (the sanitizer build checks the float-to-int conversions of the library as well).
TEST_P(HostileSettings, NeitherCrashNorUndefinedBehaviour) {
    const EffectCase& effect = GetParam();
    // Each non-number and absurd magnitude is tried at every index.
    for (float value : {std::nanf(""), INFINITY, -INFINITY, 1e30f, -1e30f}) {
        for (int index = 0; index < 26; ++index) {
            // A new effect for each index and value keeps one hostile setting from carrying into
            // the next run.
            auto fx = effect.make();
            fx->setSampleRate(48000.0f);
            for (const auto& [i, v] : effect.settings)
                fx->set(i, v);
            // The hostile value is sent last, after the case's own settings, so it overrides
            // whatever that index held.
            fx->set(index, value);
            std::vector<float> left = probe::noise(256, 1.0f, 5);
            std::vector<float> right = probe::noise(256, 1.0f, 6);
            // The output is not inspected: the test passes as long as processing neither crashes
            // nor trips the sanitizer.
            fx->run(left.data(), right.data(), 256);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AnyValue, HostileSettings, testing::ValuesIn(effects()),
                         [](const auto& info) { return info.param.name; });

} // namespace
