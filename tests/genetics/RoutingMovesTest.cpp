// The routing moves: the catalogue of two reference sounds (labels, weights, flags, order), the
// depth and source rules on pairs built to hit each rule, the limits of the catalogue, and what
// the add, depth, removal and compound moves write.

#include "genetics/RoutingMoves.h"
#include "core/ParameterRig.h"
#include "genetics/GenomeBridge.h"
#include "genetics/Roles.h"
#include "genetics/RoutingRules.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace zorvalinth::genetics;
using namespace zorvalinth::genetics::detail;
using Offer = std::tuple<std::string, double, bool>; // label, weight, flag

struct RoutingFixture : testing::Test {
    zorvalinth::ParameterRig rig;
    Context ctx{&rig, {true, true, true, true, true, true, true, true}};

    std::vector<Move> collect(const Genome& g, int generation = 1) {
        std::vector<Move> out;
        collectRoutingMoves(g, analyseRoles(g), ctx, scalesFor(generation), g, out);
        return out;
    }
    std::vector<Offer> offers(const Genome& g) {
        std::vector<Offer> out;
        for (const Move& m : collect(g))
            out.emplace_back(m.label, m.weight, m.flag);
        return out;
    }
    std::vector<std::string> labels(const Genome& g) {
        std::vector<std::string> out;
        for (const Move& m : collect(g))
            out.push_back(m.label);
        return out;
    }
    // Labels, flags and order exactly; weights to the six digits they were recorded with.
    void expectOffers(const Genome& g, const std::vector<Offer>& expected) {
        const std::vector<Offer> actual = offers(g);
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < actual.size(); ++i) {
            EXPECT_EQ(std::get<0>(actual[i]), std::get<0>(expected[i])) << i;
            EXPECT_NEAR(std::get<1>(actual[i]), std::get<1>(expected[i]),
                        1e-5 * std::get<1>(expected[i]))
                << std::get<0>(expected[i]);
            EXPECT_EQ(std::get<2>(actual[i]), std::get<2>(expected[i])) << std::get<0>(expected[i]);
        }
    }
    const Move* find(const std::vector<Move>& moves, const std::string& label) {
        for (const Move& m : moves)
            if (m.label == label) return &m;
        return nullptr;
    }

    Genome defaultSound() { return captureGenome(rig); }
    // Chain 1 -> 2 -> 3 -> 4 with Xmod, a filter, the delay in, and four routings: Env 2 into the
    // cutoff, LFO 1 into operator 4's pitch, velocity into its level, the wheel into Xmod.
    static Genome busySound() {
        zorvalinth::ParameterRig r;
        r.setValue(2128, 9);
        r.setValue(2129, 50);
        r.setValue(2017, 60);
        r.setValue(2033, 40);
        r.setValue(3001, 4);
        r.setValue(3002, 2400);
        r.setValue(5032, 0);
        r.addRouting(2, 3002);
        r.setRoutingDepth(2, 3002, 0.6);
        r.addRouting(3, 2055);
        r.setRoutingDepth(3, 2055, 0.01);
        r.addRouting(5, 2049);
        r.setRoutingDepth(5, 2049, 0.3);
        r.addRouting(7, 2129);
        return captureGenome(r);
    }
};

// Recorded from the code after checking entries by hand against the rules (ranges, affinities,
// source and target weights, the limits).
TEST_F(RoutingFixture, CatalogueOfTheDefaultSound) {
    const std::vector<Offer> expected{
        {"Env 2 -> Warp 1", 3.75, 1},
        {"Env 2 -> Op2 FM", 2.5, 1},
        {"Env 2 -> Warp 2", 3.75, 1},
        {"Env 2 -> Op3 FM", 2.5, 1},
        {"Env 2 -> Warp 3", 3.75, 1},
        {"Env 2 -> Warp 4", 3.75, 1},
        {"Env 2 -> Fold", 3.75, 1},
        {"Env 2 -> Regen", 1.875, 1},
        {"Env 2 -> Detune", 1.25, 1},
        {"Env 2 -> Sub Level", 2.5, 1},
        {"Env 2 -> Noise Level", 1.875, 1},
        {"Velocity -> Warp 1", 3.75, 0},
        {"Velocity -> Op2 FM", 3.75, 0},
        {"Velocity -> Warp 2", 3.75, 0},
        {"Velocity -> Op3 FM", 3.75, 0},
        {"Velocity -> Warp 3", 3.75, 0},
        {"Velocity -> Warp 4", 3.75, 0},
        {"Velocity -> Fold", 3.75, 0},
        {"Velocity -> Regen", 1.875, 0},
        {"Velocity -> Sub Level", 2.5, 0},
        {"Velocity -> Noise Level", 1.875, 0},
        {"Velocity -> EG Decay 1", 0.625, 0},
        {"Velocity -> EG Release 1", 0.375, 0},
        {"Macro 1 -> Warp 1", 3, 0},
        {"Macro 1 -> Op2 FM", 2, 0},
        {"Macro 1 -> Warp 2", 3, 0},
        {"Macro 1 -> Op3 FM", 2, 0},
        {"Macro 1 -> Warp 3", 3, 0},
        {"Macro 1 -> Warp 4", 3, 0},
        {"Macro 1 -> Fold", 4.5, 0},
        {"Macro 1 -> Regen", 1.5, 0},
        {"Macro 1 -> Detune", 1, 0},
        {"Macro 1 -> Sub Level", 2, 0},
        {"Macro 1 -> Noise Level", 1.5, 0},
        {"LFO 1 -> Op1 FM", 1.5, 1},
        {"LFO 1 -> Warp 1", 3.375, 1},
        {"LFO 1 -> Op2 FM", 1.5, 1},
        {"LFO 1 -> Warp 2", 3.375, 1},
        {"LFO 1 -> Op3 FM", 1.5, 1},
        {"LFO 1 -> Warp 3", 3.375, 1},
        {"LFO 1 -> Op4 FM", 1.5, 1},
        {"LFO 1 -> Warp 4", 3.375, 1},
        {"LFO 1 -> Fold", 2.25, 1},
        {"LFO 1 -> Regen", 1.125, 1},
        {"LFO 1 -> Detune", 0.75, 1},
        {"LFO 1 -> Noise Level", 1.125, 1},
        {"LFO 2 -> Op1 FM", 1, 1},
        {"LFO 2 -> Warp 1", 2.25, 1},
        {"LFO 2 -> Op2 FM", 1, 1},
        {"LFO 2 -> Warp 2", 2.25, 1},
        {"LFO 2 -> Op3 FM", 1, 1},
        {"LFO 2 -> Warp 3", 2.25, 1},
        {"LFO 2 -> Op4 FM", 1, 1},
        {"LFO 2 -> Warp 4", 2.25, 1},
        {"LFO 2 -> Fold", 1.5, 1},
        {"LFO 2 -> Regen", 0.75, 1},
        {"LFO 2 -> Detune", 0.5, 1},
        {"LFO 2 -> Noise Level", 0.75, 1},
        {"Note -> Op1 FM", 1.5, 0},
        {"Note -> Warp 1", 2.25, 0},
        {"Note -> Op2 FM", 1.5, 0},
        {"Note -> Warp 2", 2.25, 0},
        {"Note -> Op3 FM", 1.5, 0},
        {"Note -> Warp 3", 2.25, 0},
        {"Note -> Op4 FM", 1.5, 0},
        {"Note -> Warp 4", 2.25, 0},
        {"Note -> Fold", 2.25, 0},
        {"Note -> Sub Level", 1.5, 0},
        {"Note -> Noise Level", 1.125, 0},
        {"Wheel -> Warp 1", 2.25, 0},
        {"Wheel -> Op2 FM", 1.5, 0},
        {"Wheel -> Warp 2", 2.25, 0},
        {"Wheel -> Op3 FM", 1.5, 0},
        {"Wheel -> Warp 3", 2.25, 0},
        {"Wheel -> Warp 4", 2.25, 0},
        {"Wheel -> Fold", 3.375, 0},
        {"Wheel -> Regen", 1.125, 0},
        {"Wheel -> Detune", 0.75, 0},
        {"Wheel -> Sub Level", 1.5, 0},
        {"Wheel -> Noise Level", 1.125, 0},
        {"Env 1 -> Warp 1", 1.5, 1},
        {"Env 1 -> Warp 2", 1.5, 1},
        {"Env 1 -> Warp 3", 1.5, 1},
        {"Env 1 -> Warp 4", 1.5, 1},
        {"Env 1 -> Fold", 1.5, 1},
        {"Func 1 -> Op1 FM", 1, 1},
        {"Func 1 -> Warp 1", 1.5, 1},
        {"Func 1 -> Op2 FM", 1, 1},
        {"Func 1 -> Warp 2", 1.5, 1},
        {"Func 1 -> Op3 FM", 1, 1},
        {"Func 1 -> Warp 3", 1.5, 1},
        {"Func 1 -> Op4 FM", 1, 1},
        {"Func 1 -> Warp 4", 1.5, 1},
        {"Func 1 -> Fold", 1.5, 1},
        {"Func 1 -> Regen", 0.75, 1},
        {"Func 1 -> Noise Level", 0.75, 1},
        {"Func 2 -> Op1 FM", 0.5, 1},
        {"Func 2 -> Warp 1", 0.75, 1},
        {"Func 2 -> Op2 FM", 0.5, 1},
        {"Func 2 -> Warp 2", 0.75, 1},
        {"Func 2 -> Op3 FM", 0.5, 1},
        {"Func 2 -> Warp 3", 0.75, 1},
        {"Func 2 -> Op4 FM", 0.5, 1},
        {"Func 2 -> Warp 4", 0.75, 1},
        {"Func 2 -> Fold", 0.75, 1},
        {"Func 2 -> Regen", 0.375, 1},
        {"Func 2 -> Noise Level", 0.375, 1},
        {"Seq -> Op1 FM", 1, 1},
        {"Seq -> Warp 1", 1.5, 1},
        {"Seq -> Op2 FM", 1, 1},
        {"Seq -> Warp 2", 1.5, 1},
        {"Seq -> Op3 FM", 1, 1},
        {"Seq -> Warp 3", 1.5, 1},
        {"Seq -> Op4 FM", 1, 1},
        {"Seq -> Warp 4", 1.5, 1},
        {"Seq -> Fold", 1.5, 1},
        {"Pressure -> Warp 1", 0.75, 0},
        {"Pressure -> Op2 FM", 0.5, 0},
        {"Pressure -> Warp 2", 0.75, 0},
        {"Pressure -> Op3 FM", 0.5, 0},
        {"Pressure -> Warp 3", 0.75, 0},
        {"Pressure -> Warp 4", 0.75, 0},
        {"Pressure -> Fold", 1.125, 0},
        {"Pressure -> Regen", 0.375, 0},
        {"Pressure -> Detune", 0.25, 0},
        {"Pressure -> Sub Level", 0.5, 0},
        {"Pressure -> Noise Level", 0.375, 0},
        {"LFO 1 vibrato", 2, 1},
        {"Wheel vibrato", 1, 0},
        {"LFO 2 vibrato", 2, 1},
        {"Wheel vibrato", 1, 0},
        {"Env 2 pitch blip", 1, 1},
        {"Seq arpeggio", 2, 1},
        {"LFO 1 tremolo", 1, 1},
        {"LFO 2 tremolo", 1, 1},
    };
    expectOffers(defaultSound(), expected);
}

TEST_F(RoutingFixture, CatalogueOfABusySound) {
    const std::vector<Offer> expected{
        {"Env 2 -> Q", 2.8125, 1},
        {"Env 2 -> Drive", 2.8125, 1},
        {"Env 2 -> Warp 1", 5.625, 1},
        {"Env 2 -> Op2 FM", 11.25, 1},
        {"Env 2 -> Warp 2", 5.625, 1},
        {"Env 2 -> Op3 FM", 11.25, 1},
        {"Env 2 -> Warp 3", 5.625, 1},
        {"Env 2 -> Warp 4", 5.625, 1},
        {"Env 2 -> Fold", 5.625, 1},
        {"Env 2 -> Xmod", 5.625, 1},
        {"Env 2 -> Regen", 2.8125, 1},
        {"Env 2 -> Detune", 1.875, 1},
        {"Env 2 -> Sub Level", 3.75, 1},
        {"Env 2 -> Noise Level", 2.8125, 1},
        {"Velocity -> Freq", 9.375, 0},
        {"Velocity -> Q", 2.8125, 0},
        {"Velocity -> Drive", 2.8125, 0},
        {"Velocity -> Warp 1", 5.625, 0},
        {"Velocity -> Op2 FM", 11.25, 0},
        {"Velocity -> Warp 2", 5.625, 0},
        {"Velocity -> Op3 FM", 11.25, 0},
        {"Velocity -> Warp 3", 5.625, 0},
        {"Velocity -> Warp 4", 5.625, 0},
        {"Velocity -> Fold", 5.625, 0},
        {"Velocity -> Xmod", 5.625, 0},
        {"Velocity -> Regen", 2.8125, 0},
        {"Velocity -> Sub Level", 3.75, 0},
        {"Velocity -> Noise Level", 2.8125, 0},
        {"Velocity -> LFO Level 1", 1.875, 0},
        {"Velocity -> EG Decay 2", 0.9375, 0},
        {"Velocity -> EG Attack 2", 0.5625, 0},
        {"Velocity -> EG Level 2", 0.9375, 0},
        {"Velocity -> EG Sustain 2", 0.5625, 0},
        {"Velocity -> EG Decay 1", 0.9375, 0},
        {"Velocity -> EG Release 1", 0.5625, 0},
        {"Macro 1 -> Freq", 5, 0},
        {"Macro 1 -> Q", 1.5, 0},
        {"Macro 1 -> Drive", 2.25, 0},
        {"Macro 1 -> Warp 1", 3, 0},
        {"Macro 1 -> Op2 FM", 4, 0},
        {"Macro 1 -> Warp 2", 3, 0},
        {"Macro 1 -> Op3 FM", 4, 0},
        {"Macro 1 -> Warp 3", 3, 0},
        {"Macro 1 -> Warp 4", 3, 0},
        {"Macro 1 -> Fold", 4.5, 0},
        {"Macro 1 -> Regen", 1.5, 0},
        {"Macro 1 -> Detune", 1, 0},
        {"Macro 1 -> Sub Level", 2, 0},
        {"Macro 1 -> Noise Level", 1.5, 0},
        {"Macro 1 -> Murkline Mix", 1.5, 0},
        {"Macro 1 -> Murl Saturation", 0.5, 0},
        {"Macro 1 -> Murl Depth", 0.5, 0},
        {"Macro 1 -> Murl Width", 0.5, 0},
        {"Macro 1 -> LFO Level 1", 1, 0},
        {"Macro 1 -> LFO Rate 1", 0.7, 0},
        {"Macro 1 -> EG Decay 2", 0.5, 0},
        {"Macro 1 -> EG Attack 2", 0.3, 0},
        {"Macro 1 -> EG Level 2", 0.5, 0},
        {"Macro 1 -> EG Sustain 2", 0.3, 0},
        {"LFO 1 -> Freq", 8.4375, 1},
        {"LFO 1 -> Q", 1.6875, 1},
        {"LFO 1 -> Warp 1", 5.0625, 1},
        {"LFO 1 -> Op2 FM", 4.5, 1},
        {"LFO 1 -> Warp 2", 5.0625, 1},
        {"LFO 1 -> Op3 FM", 4.5, 1},
        {"LFO 1 -> Warp 3", 5.0625, 1},
        {"LFO 1 -> Op4 FM", 2.25, 1},
        {"LFO 1 -> Warp 4", 5.0625, 1},
        {"LFO 1 -> Fold", 3.375, 1},
        {"LFO 1 -> Xmod", 3.375, 1},
        {"LFO 1 -> Regen", 1.6875, 1},
        {"LFO 1 -> Detune", 1.125, 1},
        {"LFO 1 -> Noise Level", 1.6875, 1},
        {"LFO 1 -> Murl Saturation", 0.5625, 1},
        {"LFO 1 -> Murl Depth", 0.5625, 1},
        {"LFO 1 -> Murl Width", 0.5625, 1},
        {"LFO 2 -> Freq", 3.75, 1},
        {"LFO 2 -> Q", 0.75, 1},
        {"LFO 2 -> Warp 1", 2.25, 1},
        {"LFO 2 -> Op2 FM", 2, 1},
        {"LFO 2 -> Warp 2", 2.25, 1},
        {"LFO 2 -> Op3 FM", 2, 1},
        {"LFO 2 -> Warp 3", 2.25, 1},
        {"LFO 2 -> Op4 FM", 1, 1},
        {"LFO 2 -> Warp 4", 2.25, 1},
        {"LFO 2 -> Fold", 1.5, 1},
        {"LFO 2 -> Xmod", 1.5, 1},
        {"LFO 2 -> Regen", 0.75, 1},
        {"LFO 2 -> Detune", 0.5, 1},
        {"LFO 2 -> Noise Level", 0.75, 1},
        {"LFO 2 -> Murl Saturation", 0.25, 1},
        {"LFO 2 -> Murl Depth", 0.25, 1},
        {"LFO 2 -> Murl Width", 0.25, 1},
        {"Note -> Freq", 5.625, 0},
        {"Note -> Warp 1", 2.25, 0},
        {"Note -> Op2 FM", 3, 0},
        {"Note -> Warp 2", 2.25, 0},
        {"Note -> Op3 FM", 3, 0},
        {"Note -> Warp 3", 2.25, 0},
        {"Note -> Op4 FM", 1.5, 0},
        {"Note -> Warp 4", 2.25, 0},
        {"Note -> Fold", 2.25, 0},
        {"Note -> Xmod", 2.25, 0},
        {"Note -> Sub Level", 1.5, 0},
        {"Note -> Noise Level", 1.125, 0},
        {"Wheel -> Freq", 5.625, 0},
        {"Wheel -> Q", 1.6875, 0},
        {"Wheel -> Drive", 2.53125, 0},
        {"Wheel -> Warp 1", 3.375, 0},
        {"Wheel -> Op2 FM", 4.5, 0},
        {"Wheel -> Warp 2", 3.375, 0},
        {"Wheel -> Op3 FM", 4.5, 0},
        {"Wheel -> Warp 3", 3.375, 0},
        {"Wheel -> Warp 4", 3.375, 0},
        {"Wheel -> Fold", 5.0625, 0},
        {"Wheel -> Regen", 1.6875, 0},
        {"Wheel -> Detune", 1.125, 0},
        {"Wheel -> Sub Level", 2.25, 0},
        {"Wheel -> Noise Level", 1.6875, 0},
        {"Wheel -> Murkline Mix", 1.6875, 0},
        {"Wheel -> Murl Saturation", 0.5625, 0},
        {"Wheel -> Murl Depth", 0.5625, 0},
        {"Wheel -> Murl Width", 0.5625, 0},
        {"Wheel -> LFO Level 1", 1.125, 0},
        {"Wheel -> LFO Rate 1", 0.7875, 0},
        {"Wheel -> EG Decay 2", 0.5625, 0},
        {"Wheel -> EG Attack 2", 0.3375, 0},
        {"Wheel -> EG Level 2", 0.5625, 0},
        {"Wheel -> EG Sustain 2", 0.3375, 0},
        {"Env 1 -> Freq", 2.5, 1},
        {"Env 1 -> Warp 1", 1.5, 1},
        {"Env 1 -> Op2 FM", 2, 1},
        {"Env 1 -> Warp 2", 1.5, 1},
        {"Env 1 -> Op3 FM", 2, 1},
        {"Env 1 -> Warp 3", 1.5, 1},
        {"Env 1 -> Warp 4", 1.5, 1},
        {"Env 1 -> Fold", 1.5, 1},
        {"Env 1 -> Xmod", 1.5, 1},
        {"Func 1 -> Freq", 2.5, 1},
        {"Func 1 -> Q", 0.75, 1},
        {"Func 1 -> Warp 1", 1.5, 1},
        {"Func 1 -> Op2 FM", 2, 1},
        {"Func 1 -> Warp 2", 1.5, 1},
        {"Func 1 -> Op3 FM", 2, 1},
        {"Func 1 -> Warp 3", 1.5, 1},
        {"Func 1 -> Op4 FM", 1, 1},
        {"Func 1 -> Warp 4", 1.5, 1},
        {"Func 1 -> Fold", 1.5, 1},
        {"Func 1 -> Xmod", 1.5, 1},
        {"Func 1 -> Regen", 0.75, 1},
        {"Func 1 -> Noise Level", 0.75, 1},
        {"Func 2 -> Freq", 1.25, 1},
        {"Func 2 -> Q", 0.375, 1},
        {"Func 2 -> Warp 1", 0.75, 1},
        {"Func 2 -> Op2 FM", 1, 1},
        {"Func 2 -> Warp 2", 0.75, 1},
        {"Func 2 -> Op3 FM", 1, 1},
        {"Func 2 -> Warp 3", 0.75, 1},
        {"Func 2 -> Op4 FM", 0.5, 1},
        {"Func 2 -> Warp 4", 0.75, 1},
        {"Func 2 -> Fold", 0.75, 1},
        {"Func 2 -> Xmod", 0.75, 1},
        {"Func 2 -> Regen", 0.375, 1},
        {"Func 2 -> Noise Level", 0.375, 1},
        {"Seq -> Freq", 2.5, 1},
        {"Seq -> Warp 1", 1.5, 1},
        {"Seq -> Op2 FM", 2, 1},
        {"Seq -> Warp 2", 1.5, 1},
        {"Seq -> Op3 FM", 2, 1},
        {"Seq -> Warp 3", 1.5, 1},
        {"Seq -> Op4 FM", 1, 1},
        {"Seq -> Warp 4", 1.5, 1},
        {"Seq -> Fold", 1.5, 1},
        {"Seq -> Xmod", 1.5, 1},
        {"Pressure -> Freq", 1.25, 0},
        {"Pressure -> Q", 0.375, 0},
        {"Pressure -> Drive", 0.5625, 0},
        {"Pressure -> Warp 1", 0.75, 0},
        {"Pressure -> Op2 FM", 1, 0},
        {"Pressure -> Warp 2", 0.75, 0},
        {"Pressure -> Op3 FM", 1, 0},
        {"Pressure -> Warp 3", 0.75, 0},
        {"Pressure -> Warp 4", 0.75, 0},
        {"Pressure -> Fold", 1.125, 0},
        {"Pressure -> Regen", 0.375, 0},
        {"Pressure -> Detune", 0.25, 0},
        {"Pressure -> Sub Level", 0.5, 0},
        {"Pressure -> Noise Level", 0.375, 0},
        {"Pressure -> Murkline Mix", 0.375, 0},
        {"Pressure -> Murl Saturation", 0.125, 0},
        {"Pressure -> Murl Depth", 0.125, 0},
        {"Pressure -> Murl Width", 0.125, 0},
        {"Pressure -> LFO Level 1", 0.25, 0},
        {"Pressure -> LFO Rate 1", 0.175, 0},
        {"Pressure -> EG Decay 2", 0.125, 0},
        {"Pressure -> EG Attack 2", 0.075, 0},
        {"Pressure -> EG Level 2", 0.125, 0},
        {"Pressure -> EG Sustain 2", 0.075, 0},
        {"LFO 1 tremolo", 1, 1},
        {"LFO 2 tremolo", 1, 1},
        {"Env 2 -> Freq depth", 1, 1},
        {"LFO 1 -> Pitch 4 depth", 1, 1},
        {"Velocity -> Op4 FM depth", 1, 1},
        {"no Env 2 -> Freq", 0.5, 1},
        {"no LFO 1 -> Pitch 4", 0.5, 1},
        {"no Wheel -> Xmod", 0.5, 0},
    };
    expectOffers(busySound(), expected);
}

struct RangeCase {
    std::string name;
    std::function<void(Genome&)> shape; // applied to the busy sound
    uint8_t source;
    uint32_t target;
    DepthRange expected;
};

std::vector<RangeCase> rangeCases() {
    const DepthRange invalid{};
    const auto none = [](Genome&) {};
    return {
        {"env1ToQ", none, 1, 3003, invalid},
        {"env1ToDetune", none, 1, 2131, invalid},
        {"env1ToCarrierLevel", none, 1, 2049, invalid},
        {"env1ToPureModulatorLevel", none, 1, 2017, {0.15, 0.35, 1, true}},
        {"env1ToModulatorLevelWithLittleXmod", [](Genome& g) { g.set(2129, 5); }, 1, 2017, invalid},
        {"envToCarrierAtSixty", [](Genome& g) { g.set(2049, 60); }, 2, 2049, invalid},
        {"velocityToCarrierAtSixty",
         [](Genome& g) { g.set(2049, 60); },
         5,
         2049,
         {0.15, 0.35, 1, true}},
        {"velocityToCarrierAtSeventy",
         [](Genome& g) { g.set(2049, 70); },
         5,
         2049,
         {0.15, 0.3, 1, true}},
        {"noteToCarrierDrawsItsSign",
         [](Genome& g) { g.set(2049, 90); },
         6,
         2049,
         {0.1, 0.2, 0, true}},
        {"envToHighResonantCutoff",
         [](Genome& g) { g.set(3003, 80); },
         2,
         3002,
         {0.1, 0.15, 0, true}},
        {"envToLowCutoff", [](Genome& g) { g.set(3002, 20); }, 2, 3002, {0.15, 0.5, 1, true}},
        {"lfoToCutoffDrawsItsSign", none, 3, 3002, {0.03, 0.12, 0, true}},
        {"velocityToWarpOfABusyModulator",
         [](Genome& g) { g.set(2129, 100); },
         5,
         2018,
         {0.06, 0.15, 1, true}},
        {"velocityToFunctionRiseIsNegative", none, 5, 9000, {0.05, 0.15, -1, true}},
        {"velocityToEnvelope2AttackIsPositive", none, 5, 4016, {0.005, 0.03, 1, true}},
        {"wheelToEffectMixAtSeventy",
         [](Genome& g) { g.set(5033, 70); },
         7,
         5033,
         {0.3, 0.6, -1, true}},
        {"wheelToEffectMixAtFifty",
         [](Genome& g) { g.set(5033, 50); },
         7,
         5033,
         {0.3, 0.6, 1, true}},
        {"bendToEffectMixDrawsItsSign", none, 17, 5033, {0.3, 0.6, 0, true}},
        {"lfoToEffectPercentWhileFreeAndSlow",
         [](Genome& g) { g.set(7000, 1); },
         3,
         5043,
         {0.05, 0.15, 0, true}},
        {"lfoToEffectPercentWhenFast", [](Genome& g) { g.set(7000, 5); }, 3, 5043, invalid},
        {"wheelToDelayTime", none, 7, 5034, invalid},
        {"wheelToGrelKnob1", none, 7, 5131, {0.3, 0.6, 0, true}},
        {"wheelToXmodAlreadyHigh", none, 7, 2129, invalid},
        {"wheelToModestXmod", [](Genome& g) { g.set(2129, 30); }, 7, 2129, {0.3, 0.6, 1, true}},
        {"wheelToLoudSequencer", [](Genome& g) { g.set(10007, 50); }, 7, 10007, invalid},
        {"wheelToQuietSequencer",
         [](Genome& g) { g.set(10007, 40); },
         7,
         10007,
         {0.4, 0.7, 1, true}},
        {"triggerSourcesRouteNothing", none, 25, 3002, invalid},
        {"seqGateRoutesNothing", none, 28, 2134, invalid},
        {"unlistedTarget", none, 7, 4004, invalid},
    };
}

struct DepthRanges : RoutingFixture, testing::WithParamInterface<RangeCase> {};

TEST_P(DepthRanges, FollowTheTable) {
    Genome g = busySound();
    GetParam().shape(g);
    const DepthRange r = depthRange(g, analyseRoles(g), ctx, GetParam().source, GetParam().target);
    EXPECT_EQ(r.valid, GetParam().expected.valid);
    if (!r.valid) return;
    EXPECT_NEAR(r.lo, GetParam().expected.lo, 2e-3);
    EXPECT_NEAR(r.hi, GetParam().expected.hi, 2e-3);
    EXPECT_EQ(r.sign, GetParam().expected.sign);
}

INSTANTIATE_TEST_SUITE_P(Table, DepthRanges, testing::ValuesIn(rangeCases()),
                         [](const auto& info) { return info.param.name; });

TEST_F(RoutingFixture, MaximumDepthsAndAffinities) {
    const Genome g = busySound(); // operators 1 to 3 are pure modulators, 4 the carrier
    const Roles r = analyseRoles(g);
    EXPECT_EQ(maxRoutingDepth(g, r, 5, 2055), 0.0); // velocity into a pitch
    EXPECT_EQ(maxRoutingDepth(g, r, 7, 2007), 0.0);
    EXPECT_EQ(maxRoutingDepth(g, r, 2, 2007), 0.1);
    EXPECT_EQ(maxRoutingDepth(g, r, 2, 2055), 0.05);
    EXPECT_EQ(maxRoutingDepth(g, r, 6, 2023), 0.1);
    EXPECT_EQ(maxRoutingDepth(g, r, 6, 2055), 0.0);
    EXPECT_EQ(maxRoutingDepth(g, r, 27, 2055), 0.25);
    EXPECT_NEAR(maxRoutingDepth(g, r, 3, 2055), 0.02, 1e-12);
    Genome later = g;
    later.generation = 5;
    EXPECT_NEAR(maxRoutingDepth(later, r, 4, 2055), 0.08, 1e-12);
    EXPECT_EQ(maxRoutingDepth(g, r, 7, 4000), 0.1);
    EXPECT_EQ(maxRoutingDepth(g, r, 7, 7016), 0.1);
    EXPECT_EQ(maxRoutingDepth(g, r, 7, 9009), 0.3);
    EXPECT_EQ(maxRoutingDepth(g, r, 7, 10000), 0.25);
    EXPECT_EQ(maxRoutingDepth(g, r, 7, 3002), 1.0);

    EXPECT_EQ(routingAffinity(2, 3002, r), 2.0);
    EXPECT_EQ(routingAffinity(7, 2134, r), 1.5);
    EXPECT_EQ(routingAffinity(5, 2049, r), 1.5);
    EXPECT_EQ(routingAffinity(6, 3002, r), 1.5);
    EXPECT_EQ(routingAffinity(2, 2017, r), 1.5); // a modulator's level
    EXPECT_EQ(routingAffinity(2, 2049, r), 1.0); // the carrier's
    EXPECT_EQ(routingAffinity(4, 2050, r), 1.5);
    EXPECT_EQ(routingAffinity(1, 3002, r), 1.0);
    EXPECT_TRUE(isBipolarSource(17));
    EXPECT_FALSE(isBipolarSource(16));
    EXPECT_EQ(sourceClass(29), SourceClass::Controller);
    EXPECT_EQ(sourceClass(12), SourceClass::Controller); // a macro slot
    EXPECT_EQ(sourceClass(28), SourceClass::Trigger);
    EXPECT_EQ(sourceClass(0), SourceClass::None);
}

TEST_F(RoutingFixture, SourceAndTargetNames) {
    rig.setDisplayName(6001, "Growl");
    const std::vector<std::pair<int, std::string>> sources{
        {1, "Env 1"},       {2, "Env 2"},       {3, "LFO 1"},   {4, "LFO 2"},     {5, "Velocity"},
        {6, "Note"},        {7, "Wheel"},       {8, "Macro 1"}, {9, "Growl"},     {16, "Pressure"},
        {17, "Bend"},       {18, "CC 74"},      {22, "CC 19"},  {23, "Func 1"},   {24, "Func 2"},
        {25, "Func 1 EOR"}, {26, "Func 2 EOR"}, {27, "Seq"},    {28, "Seq Gate"}, {29, "Slide"},
        {0, "?"},           {12, "?"},          {30, "?"},
    };
    for (const auto& [s, name] : sources)
        EXPECT_EQ(sourceName(&rig, s), name) << s;
    EXPECT_EQ(sourceName(nullptr, 19), "CC 2");

    const std::vector<std::pair<uint32_t, std::string>> targets{
        {3002, "Freq"},   {2129, "Xmod"},    {2134, "Fold"},       {2017, "Op2 FM"},
        {2034, "Warp 3"}, {2007, "Pitch 1"}, {4001, "EG Decay 1"}, {999999, "?"},
    };
    for (const auto& [t, name] : targets)
        EXPECT_EQ(targetName(&rig, t), name) << t;
    rig.setDisplayName(3002, "Cutoff"); // custom names are not used for targets
    EXPECT_EQ(targetName(&rig, 4001), "EG Decay 1");
}

TEST_F(RoutingFixture, LimitsOfTheCatalogue) {
    Genome g = busySound();
    ctx.categoryEnabled[Modulation] = false;
    EXPECT_TRUE(collect(g).empty());
    ctx.categoryEnabled[Modulation] = true;
    EXPECT_TRUE(collect(g).size() > 0);

    const Context noRig{nullptr, ctx.categoryEnabled};
    std::vector<Move> out;
    collectRoutingMoves(g, analyseRoles(g), noRig, scalesFor(1), g, out);
    for (const Move& m : out) // nothing the rig cannot confirm is added
        EXPECT_TRUE(m.label.find(" depth") != std::string::npos || m.label.rfind("no ", 0) == 0)
            << m.label;

    // Three additions booked in generation 1: no add or set-up move any more.
    Genome added = g;
    for (int i = 0; i < 3; ++i)
        added.changes.push_back(Change{Change::RoutingAdded, 2001, 5, 0, 0.2, 1, {}});
    for (const std::string& label : labels(added))
        EXPECT_TRUE(label.find(" depth") != std::string::npos || label.rfind("no ", 0) == 0)
            << label;
    std::vector<Move> later;
    collectRoutingMoves(added, analyseRoles(added), ctx, scalesFor(2), added, later);
    EXPECT_NE(find(later, "Env 2 -> Warp 1"), nullptr); // generation 2 allows five

    // 40 rows: no additions; 39: additions again.
    Genome full = g;
    while (full.routings.size() < 40)
        full.routings.push_back({6, static_cast<uint32_t>(5000 + full.routings.size()), 0.5});
    for (const std::string& label : labels(full))
        EXPECT_TRUE(label.find(" depth") != std::string::npos || label.rfind("no ", 0) == 0)
            << label;
    full.routings.pop_back();
    EXPECT_NE(find(collect(full), "Env 2 -> Warp 1"), nullptr);

    // Six rows from a source, three into a target (four into Freq).
    Genome busyEnv = g;
    for (uint32_t t : {2002u, 2018u, 2034u, 2050u, 2134u})
        busyEnv.setRouting(2, t, 0.2);
    EXPECT_EQ(busyEnv.countFrom(2), 6);
    for (const WeightedSource& s : routingSources(busyEnv, ctx, scalesFor(1), busyEnv))
        EXPECT_NE(s.source, 2);
    Genome crowded = g;
    for (uint8_t s : {1, 3, 4})
        crowded.setRouting(s, 2134, 0.2);
    for (uint8_t s : {1, 3})
        crowded.setRouting(s, 3002, 0.2);
    const auto has = [&](uint32_t id) {
        const auto targets = routingTargets(crowded, analyseRoles(crowded), ctx);
        return std::any_of(targets.begin(), targets.end(),
                           [id](const WeightedTarget& t) { return t.id == id; });
    };
    EXPECT_FALSE(has(2134));
    EXPECT_TRUE(has(3002)); // three rows: Freq takes a fourth
    crowded.setRouting(4, 3002, 0.2);
    EXPECT_FALSE(has(3002));
}

TEST_F(RoutingFixture, AddDepthAndRemovalMovesWriteAndBook) {
    Genome g = busySound();
    const std::vector<Move> moves = collect(g);

    const Move* add = find(moves, "Env 2 -> Op2 FM");
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->category, Modulation);
    EXPECT_EQ(add->ids, std::vector<uint32_t>{2017});
    for (uint64_t seed = 1; seed <= 5; ++seed) {
        Genome h = g;
        Rng rng(seed);
        add->apply(h, rng);
        const zorvalinth::ModRouting* row = h.findRouting(2, 2017);
        ASSERT_NE(row, nullptr);
        EXPECT_GE(row->depth, 0.15 * 1.5); // the range scaled by the step factor, unipolar
        EXPECT_LT(row->depth, 0.35 * 1.5);
        ASSERT_FALSE(h.changes.empty());
        const Change& c = h.changes.back();
        EXPECT_EQ(c.kind, Change::RoutingAdded);
        EXPECT_EQ(c.source, 2);
        EXPECT_EQ(c.after, row->depth);
        EXPECT_EQ(c.byMove, 1);
    }

    const Move* rescale = find(moves, "Env 2 -> Freq depth");
    ASSERT_NE(rescale, nullptr);
    Genome h = g;
    Rng rng(3);
    rescale->apply(h, rng);
    ASSERT_EQ(h.changes.size(), 1u);
    EXPECT_EQ(h.changes[0].kind, Change::RoutingDepth);
    EXPECT_EQ(h.changes[0].before, 0.6);
    EXPECT_GE(h.findRouting(2, 3002)->depth, 0.42);
    EXPECT_LT(h.findRouting(2, 3002)->depth, 0.84);

    // Velocity into a pitch may not be deep at all: the depth move removes it.
    Genome pitched = g;
    pitched.setRouting(5, 2055, 0.3);
    const std::vector<Move> pitchedMoves = collect(pitched);
    const Move* vel = find(pitchedMoves, "Velocity -> Pitch 4 depth");
    ASSERT_NE(vel, nullptr);
    vel->apply(pitched, rng);
    EXPECT_FALSE(pitched.hasRouting(5, 2055));
    EXPECT_EQ(pitched.changes.back().kind, Change::RoutingRemoved);
    EXPECT_EQ(pitched.changes.back().before, 0.3);

    EXPECT_EQ(find(moves, "Wheel -> Xmod depth"), nullptr); // at full depth
    EXPECT_EQ(find(moves, "no Velocity -> Op4 FM"), nullptr);
    const Move* removal = find(moves, "no Env 2 -> Freq");
    ASSERT_NE(removal, nullptr);
    EXPECT_EQ(removal->weight, 0.5);
    Genome r = g;
    r.routings.push_back({2, 3002, 0.1}); // a duplicate goes too
    removal->apply(r, rng);
    EXPECT_FALSE(r.hasRouting(2, 3002));
    EXPECT_EQ(r.changes.back().before, 0.6);
    removal->apply(r, rng); // gone already: still booked, from 0
    EXPECT_EQ(r.changes.back().kind, Change::RoutingRemoved);
    EXPECT_EQ(r.changes.back().before, 0.0);

    Genome low = g;
    low.set(3002, 20); // a positive routing holds a low cutoff open: it stays
    EXPECT_EQ(find(collect(low), "no Env 2 -> Freq"), nullptr);
}

TEST_F(RoutingFixture, SetUpMovesAndTheirGates) {
    const Genome g = defaultSound();
    const std::vector<Move> moves = collect(g);
    std::vector<const Move*> wheels;
    for (const Move& m : moves)
        if (m.label == "Wheel vibrato") wheels.push_back(&m);
    ASSERT_EQ(wheels.size(), 2u);
    EXPECT_NE(wheels[0]->ids, wheels[1]->ids);
    EXPECT_FALSE(wheels[0]->flag);

    // The LFO vibrato on a fresh LFO, then the wheel vibrato.
    const Move* vibrato = find(moves, "LFO 1 vibrato");
    ASSERT_NE(vibrato, nullptr);
    for (uint64_t seed = 1; seed <= 5; ++seed) {
        Genome h = g;
        Rng rng(seed);
        vibrato->apply(h, rng);
        EXPECT_GE(h.get(7000, 0), 4.5);
        EXPECT_LT(h.get(7000, 0), 6.5);
        EXPECT_GE(h.get(7009, 0), 300.0);
        EXPECT_LT(h.get(7009, 0), 1200.0);
        EXPECT_GE(h.get(7008, 0), 50.0);
        EXPECT_EQ(countChanges(h, Change::RoutingAdded), 4); // the four key-tracked operators
        Genome w = g;
        wheels[0]->apply(w, rng);
        EXPECT_LT(w.get(7008, 0), 15.0);
        ASSERT_NE(w.findRouting(7, 7008), nullptr);
        EXPECT_EQ(w.findRouting(7, 7008)->depth, 1.0);
    }
    Genome pressed = g;
    pressed.setRouting(16, 2134, 0.3);
    std::vector<Move> fromPressure;
    collectRoutingMoves(g, analyseRoles(g), ctx, scalesFor(1), pressed, fromPressure);
    Genome w = g;
    Rng rng(9);
    find(fromPressure, "Wheel vibrato")->apply(w, rng);
    EXPECT_TRUE(w.hasRouting(16, 7008));

    // The arpeggio: pattern 2 is eight steps long, the others four; the rest stays silent.
    const Move* arpeggio = find(moves, "Seq arpeggio");
    ASSERT_NE(arpeggio, nullptr);
    for (uint64_t seed = 1; seed <= 12; ++seed) {
        Genome h = g;
        Rng r(seed);
        arpeggio->apply(h, r);
        const double length = h.get(10003, 0);
        EXPECT_TRUE(length == 4.0 || length == 8.0);
        for (int n = 0; n < 16; ++n) {
            EXPECT_EQ(h.get(10064 + n, 0), 1.0);
            if (n >= length) {
                EXPECT_EQ(h.get(10032 + n, 0), 0.0);
            }
        }
        EXPECT_EQ(h.findRouting(27, 2007)->depth, 0.25);
    }

    // A routing into any pitch stops vibratos, blip and arpeggio, not the tremolos.
    Genome pitched = g;
    pitched.setRouting(7, 2039, 0.01);
    const std::vector<std::string> l = labels(pitched);
    for (const char* gone : {"LFO 1 vibrato", "Wheel vibrato", "Env 2 pitch blip", "Seq arpeggio"})
        EXPECT_EQ(std::count(l.begin(), l.end(), gone), 0) << gone;
    EXPECT_EQ(std::count(l.begin(), l.end(), "LFO 1 tremolo"), 1);

    // No key-tracked operator: no pitch set-up. Operators disabled: no set-up at all.
    Genome fixed = g;
    for (int op = 0; op < 4; ++op)
        fixed.set(2003 + 16 * op, 2);
    EXPECT_EQ(find(collect(fixed), "Seq arpeggio"), nullptr);
    ctx.categoryEnabled[Operators] = false;
    EXPECT_EQ(find(collect(g), "LFO 1 tremolo"), nullptr);
    EXPECT_EQ(find(collect(g), "LFO 1 vibrato"), nullptr);
    ctx.categoryEnabled[Operators] = true;

    // Tremolo: not for a routed fast LFO, nor when a tremolo operator already has its row.
    Genome fast = g;
    fast.setRouting(3, 2134, 0.2);
    fast.set(7000, 9);
    EXPECT_EQ(find(collect(fast), "LFO 1 tremolo"), nullptr);
    Genome rowed = g;
    rowed.setRouting(4, 2049, 0.1);
    EXPECT_EQ(find(collect(rowed), "LFO 2 tremolo"), nullptr);
    EXPECT_NE(find(collect(rowed), "LFO 1 tremolo"), nullptr);
}

TEST_F(RoutingFixture, WakingASourceMakesItHeard) {
    Genome g = defaultSound();
    Rng rng(4);
    g.set(4020, 10);
    wakeSource(g, ctx, 2, rng); // Envelope 2 untouched: shaped after envelope 1
    EXPECT_GE(g.get(4020, 0), 60.0);
    EXPECT_GE(g.get(4016, 0), 0.1);
    EXPECT_LT(g.get(4016, 0), 20.0);
    EXPECT_GE(g.get(4017, 0), 200.0);
    EXPECT_LT(g.get(4017, 0), 1200.0);
    EXPECT_LT(g.get(4018, 0), 30.0);
    EXPECT_EQ(g.get(4019, 0), g.get(4003, 0));

    Genome moved = defaultSound();
    moved.set(4017, 333);
    const size_t before = moved.changes.size();
    wakeSource(moved, ctx, 2, rng); // one time moved: only the level rule may act
    EXPECT_EQ(moved.changes.size(), before);

    Genome seq = defaultSound();
    seq.set(10032, 50);
    seq.set(10033, -40);
    seq.set(10003, 1);
    wakeSource(seq, ctx, 27, rng);
    EXPECT_EQ(seq.get(10032, 0), 50.0); // two steps already move: they stay
    EXPECT_EQ(seq.get(10034, 0), 0.0);
    EXPECT_EQ(seq.get(10064, 0), 1.0); // no gate was on
    EXPECT_EQ(seq.get(10003, 0), 8.0);

    Genome fn = defaultSound();
    fn.set(9004, 1);
    fn.set(9003, 0);
    wakeSource(fn, ctx, 23, rng); // free running, not cycling, nothing starts it
    EXPECT_TRUE(fn.get(9004, 0) == 0.0 || fn.get(9003, 0) == 1.0);

    Genome same = defaultSound();
    bookValue(same, &rig, 2001, same.get(2001, 0), false);
    ASSERT_EQ(same.changes.size(), 1u);
    EXPECT_EQ(same.changes[0].before, same.changes[0].after);
}

} // namespace
