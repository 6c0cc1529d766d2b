// Properties every block of the library shares, run over one instance of each.

#include "engine/ovsp/ovsp_Halvane.h"
#include "engine/ovsp/ovsp_Murkline.h"
#include "engine/ovsp/ovsp_filter_rbj.h"
#include "engine/ovsp/ovsp_morla_filters.h"
#include "signal_probe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

struct BlockCase {
    std::string name;
    std::function<std::unique_ptr<ovsp_block>()> make;
    // Modulator phases survive a reset (the reverb's always run), so such a block is not
    // bit-equal to a fresh one afterwards.
    bool resetMatchesFresh = true;
};

std::unique_ptr<ovsp_block> morla(int type) {
    auto filter = std::make_unique<ovsp_morla_filters>();
    filter->setType(type);
    filter->setQ(0.6f);
    filter->setDrive(0.3f);
    return filter;
}

std::vector<BlockCase> blocks() {
    std::vector<BlockCase> all = {
        {"RbjLowPass", [] { return std::make_unique<ovsp_filter_rbj_low_pass>(); }},
        {"RbjHighPass", [] { return std::make_unique<ovsp_filter_rbj_high_pass>(); }},
        {"RbjBandPass", [] { return std::make_unique<ovsp_filter_rbj_band_pass>(); }},
        {"RbjBandPassGainComp",
         [] { return std::make_unique<ovsp_filter_rbj_band_pass_gain_comp>(); }},
    };
    for (int type = 0; type < ovsp_morla_filters::kTypeCount; ++type)
        all.push_back({"Morla" + std::to_string(type), [type] { return morla(type); }});
    all.push_back({"Murkline", [] {
                       auto delay = std::make_unique<ovsp_Murkline>();
                       delay->setParameter(ovsp_Murkline::kTimeLeft, 30.0f);
                       delay->setParameter(ovsp_Murkline::kRegenDb, -6.0f);
                       return delay;
                   }});
    for (int algorithm = 0; algorithm < 3; ++algorithm)
        all.push_back({ovsp_Halvane::modeName(algorithm),
                       [algorithm] {
                           auto reverb = std::make_unique<ovsp_Halvane>();
                           reverb->setParameter(ovsp_Halvane::kAlgorithm,
                                                static_cast<float>(algorithm));
                           return reverb;
                       },
                       false});
    return all;
}

std::vector<float> render(ovsp_block& block, const std::vector<float>& input) {
    std::vector<float> out(input.size());
    block.processBlock(input.data(), out.data(), static_cast<int>(input.size()));
    return out;
}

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

class ResetContract : public BlockContract {};

// Only the alternating anti-denormal offsets may differ, far below audibility.
TEST_P(ResetContract, ResetEqualsFresh) {
    render(*block, probe::noise(4801, 1.0f, 7));
    block->reset();
    const auto input = probe::noise(4800, 1.0f, 9);
    const auto afterReset = render(*block, input);
    const auto fromFresh = render(*fresh, input);
    for (std::size_t n = 0; n < input.size(); ++n)
        ASSERT_NEAR(afterReset[n], fromFresh[n], 1e-9f) << "frame " << n;
}

TEST_P(BlockContract, SilenceInGivesSilenceOut) {
    for (float y : render(*block, std::vector<float>(4800, 0.0f)))
        ASSERT_LT(std::fabs(y), 1e-9f);
}

TEST_P(BlockContract, OutputIsDeterministicAndFinite) {
    const auto input = probe::noise(9600, 2.0f);
    const auto first = render(*block, input);
    const auto second = render(*fresh, input);
    EXPECT_EQ(first, second);
    for (float y : first)
        ASSERT_TRUE(std::isfinite(y));
}

std::vector<BlockCase> resettableBlocks() {
    std::vector<BlockCase> all = blocks();
    std::erase_if(all, [](const BlockCase& c) { return !c.resetMatchesFresh; });
    return all;
}

INSTANTIATE_TEST_SUITE_P(AllBlocks, BlockContract, testing::ValuesIn(blocks()),
                         [](const auto& info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(AllBlocks, ResetContract, testing::ValuesIn(resettableBlocks()),
                         [](const auto& info) { return info.param.name; });

} // namespace
