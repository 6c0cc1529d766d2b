// Properties every block of the library shares, run over one instance of each.

#include "platform/ovsp/ovsp_Grindel.h"
#include "platform/ovsp/ovsp_Halvane.h"
#include "platform/ovsp/ovsp_Meshtide.h"
#include "platform/ovsp/ovsp_Murkline.h"
#include "platform/ovsp/ovsp_Swirlane.h"
#include "platform/ovsp/ovsp_filter_rbj.h"
#include "platform/ovsp/ovsp_morla_filters.h"
#include "signal_probe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// One block under test: the name that labels its test cases and failure messages, and a factory
// that builds it already configured. Each call of make gives a new instance, so a fixture can
// build two that start alike.
struct BlockCase {
    std::string name;
    std::function<std::unique_ptr<ovsp_block>()> make;
    // Modulator phases survive a reset (the reverb's always run), so such a block is not
    // bit-equal to a fresh one afterwards.
    bool resetMatchesFresh = true;
};

// Test names and failure messages show the block's name, not the bytes of the record.
void PrintTo(const BlockCase& c, std::ostream* os) {
    *os << c.name;
}

// A fresh block given `settings` (index, value) in order.
template <class Block>
std::function<std::unique_ptr<ovsp_block>()>
configured(std::vector<std::pair<int, float>> settings) {
    // The lambda captures the settings by value, so the factory keeps its own copy after
    // configured returns. Settings apply in list order, so a later entry for the same index
    // overrides an earlier one.
    return [settings] {
        auto block = std::make_unique<Block>();
        for (const auto& [index, value] : settings)
            block->setParameter(index, value);
        return block;
    };
}

// Every Morla case shares this Q and drive and differs only in type, so a failure points at the
// type.
std::unique_ptr<ovsp_block> morla(int type) {
    auto filter = std::make_unique<ovsp_morla_filters>();
    filter->setType(type);
    filter->setQ(0.6f);
    filter->setDrive(0.3f);
    return filter;
}

// Builds the full case list. The instantiations below each call it anew, so every suite gets its
// own factories.
std::vector<BlockCase> blocks() {
    std::vector<BlockCase> all = {
        {"RbjLowPass", [] { return std::make_unique<ovsp_filter_rbj_low_pass>(); }},
        {"RbjHighPass", [] { return std::make_unique<ovsp_filter_rbj_high_pass>(); }},
        {"RbjBandPass", [] { return std::make_unique<ovsp_filter_rbj_band_pass>(); }},
        {"RbjBandPassGainComp",
         [] { return std::make_unique<ovsp_filter_rbj_band_pass_gain_comp>(); }},
    };
    // One case per Morla type, from 0 up to kTypeCount - 1. The type is captured by value, so each
    // factory keeps its own.
    for (int type = 0; type < ovsp_morla_filters::kTypeCount; ++type)
        all.push_back({"Morla" + std::to_string(type), [type] { return morla(type); }});
    // At 48 kHz, 30 ms is 1440 frames, so several repeats at -6 dB fall inside the 4800- and
    // 9600-frame renders and leave the line busy when reset is called.
    all.push_back({"Murkline", [] {
                       auto delay = std::make_unique<ovsp_Murkline>();
                       delay->setParameter(ovsp_Murkline::kTimeLeft, 30.0f);
                       delay->setParameter(ovsp_Murkline::kRegenDb, -6.0f);
                       return delay;
                   }});
    // The three reverb algorithms take their test names from modeName. The trailing false keeps
    // them out of the reset suite.
    for (int algorithm = 0; algorithm < 3; ++algorithm)
        all.push_back({ovsp_Halvane::modeName(algorithm),
                       [algorithm] {
                           auto reverb = std::make_unique<ovsp_Halvane>();
                           reverb->setParameter(ovsp_Halvane::kAlgorithm,
                                                static_cast<float>(algorithm));
                           return reverb;
                       },
                       false});
    // The modulation effect's sweeps, like the reverb's, run on through a reset.
    for (int mode = 0; mode < 4; ++mode)
        all.push_back(
            {"Meshtide" + std::to_string(mode),
             configured<ovsp_Meshtide>(
                 {{0, float(mode)}, {1, 0.5f}, {7, 0.5f}, {13, 0.5f}, {19, 0.5f}, {21, 0.8f}}),
             false});
    // The same raw indexes that the phaser cases in the block-length tests use for the generators,
    // section A and the fixed position.
    all.push_back({"Swirlane", configured<ovsp_Swirlane>({{17, 0.0f},
                                                          {1, 1.0f},
                                                          {9, 1.0f},
                                                          {0, 6.0f},
                                                          {5, 1.0f},
                                                          {7, 8.0f},
                                                          {8, 5.0f},
                                                          {10, 1.0f},
                                                          {14, 5.0f}})});
    // The noise band pass keeps its state through a reset by design.
    for (int algorithm = 0; algorithm < ovsp_Grindel::kAlgorithmCount; ++algorithm) {
        // The spaces are stripped because gtest only accepts letters, digits and underscores in
        // parameter names.
        std::string name = ovsp_Grindel::modeName(algorithm);
        std::erase(name, ' ');
        // Of the Grindel algorithms, only kXNoise is left out of the reset comparison.
        all.push_back(
            {"Grindel" + name,
             configured<ovsp_Grindel>({{0, float(algorithm)}, {1, 0.6f}, {2, 0.4f}, {3, 0.7f}}),
             algorithm != ovsp_Grindel::kXNoise});
    }
    return all;
}

// Mono render in a single processBlock call, with input and output in separate buffers.
std::vector<float> render(ovsp_block& block, const std::vector<float>& input) {
    std::vector<float> out(input.size());
    block.processBlock(input.data(), out.data(), static_cast<int>(input.size()));
    return out;
}

// block is the instance the test drives. fresh is built by the same factory at the same rate and
// never processes before the test uses it, so it serves as the reference.
class BlockContract : public testing::TestWithParam<BlockCase> {
protected:
    void SetUp() override {
        block = GetParam().make();
        block->setSampleRate(48000.0f);
        fresh = GetParam().make();
        fresh->setSampleRate(48000.0f);
    }
    std::unique_ptr<ovsp_block> block;
    std::unique_ptr<ovsp_block> fresh;
};

// Separate fixture types let each suite be instantiated with its own case list.
class ResetContract : public BlockContract {};
class SilenceContract : public BlockContract {};

// Only the alternating anti-denormal offsets may differ, far below audibility.
TEST_P(ResetContract, ResetEqualsFresh) {
    // Noise first, so that every memory holds sound before the reset.
    render(*block, probe::noise(4801, 1.0f, 7));
    block->reset();
    const auto input = probe::noise(4800, 1.0f, 9);
    const auto afterReset = render(*block, input);
    const auto fromFresh = render(*fresh, input);
    for (std::size_t n = 0; n < input.size(); ++n)
        ASSERT_NEAR(afterReset[n], fromFresh[n], 1e-9f) << "frame " << n;
}

// A freshly prepared block fed only zeros must stay below 1e-9, so no offset or start-up transient
// reaches the output.
TEST_P(SilenceContract, SilenceInGivesSilenceOut) {
    for (float y : render(*block, std::vector<float>(4800, 0.0f)))
        ASSERT_LT(std::fabs(y), 1e-9f);
}

// Every memory that heard the sound is emptied by a reset, whatever its size and however little
// of it was used, also after a rate change.
TEST_P(SilenceContract, ResetLeavesNothingToHear) {
    // The second pass switches to 96 kHz, so memories resized for the new rate are also checked to
    // be emptied by reset.
    for (const float rate : {48000.0f, 96000.0f}) {
        block->setSampleRate(rate);
        render(*block, probe::noise(24000, 1.0f, 3));
        block->reset();
        for (float y : render(*block, std::vector<float>(24000, 0.0f)))
            ASSERT_LT(std::fabs(y), 1e-9f) << rate;
    }
}

// Full-scale noise at twice unity drives any clipping stages. Two instances from one factory must
// give bit-equal output, and every sample must be finite.
TEST_P(BlockContract, OutputIsDeterministicAndFinite) {
    const auto input = probe::noise(9600, 2.0f);
    const auto first = render(*block, input);
    const auto second = render(*fresh, input);
    EXPECT_EQ(first, second);
    for (float y : first)
        ASSERT_TRUE(std::isfinite(y));
}

// Keeps only the cases whose given bool member is true. The member pointer lets one filter serve
// any flag.
std::vector<BlockCase> blocksWhere(bool BlockCase::*property) {
    std::vector<BlockCase> all = blocks();
    std::erase_if(all, [property](const BlockCase& c) { return !(c.*property); });
    return all;
}

// gtest names each instantiated case after BlockCase::name instead of its index.
const auto caseName = [](const auto& info) { return info.param.name; };

INSTANTIATE_TEST_SUITE_P(AllBlocks, BlockContract, testing::ValuesIn(blocks()), caseName);
INSTANTIATE_TEST_SUITE_P(AllBlocks, ResetContract,
                         testing::ValuesIn(blocksWhere(&BlockCase::resetMatchesFresh)), caseName);
INSTANTIATE_TEST_SUITE_P(AllBlocks, SilenceContract, testing::ValuesIn(blocks()), caseName);

} // namespace
