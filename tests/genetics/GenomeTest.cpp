// The Genome record and its two bridges to the live parameter store: what capture takes, and
// how apply writes it back as host-visible edits and routing operations.

#include "core/ParameterRig.h"
#include "genetics/GenomeBridge.h"
#include "genetics/RigQueries.h"
#include "platform/clap/EventBuffers.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace zorvalinth::genetics;
using zorvalinth::ModRouting;
using zorvalinth::ParameterRig;

// Everything the rig queued for the host since the last call.
std::vector<uint16_t> drainTypes(ParameterRig& rig) {
    clap::helpers::OutputEvents out;
    rig.drainHostEvents(out.list());
    std::vector<uint16_t> types;
    for (size_t i = 0; i < out.size(); ++i)
        types.push_back(out.at(i)->type);
    return types;
}

std::vector<std::tuple<int, uint32_t, double>> rowsOf(const std::vector<ModRouting>& rows) {
    std::vector<std::tuple<int, uint32_t, double>> out;
    for (const ModRouting& r : rows)
        out.emplace_back(r.source, r.targetId, r.depth);
    return out;
}

TEST(Genome, ValuesAndRoutingRows) {
    Genome g;
    EXPECT_EQ(g.get(2001, 7.0), 7.0);
    g.set(2001, 40.0);
    g.set(2001, 50.0);
    EXPECT_EQ(g.get(2001, 7.0), 50.0);

    g.setRouting(3, 2001, 2.0);
    g.setRouting(5, 3002, -0.25);
    g.setRouting(3, 3002, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(rowsOf(g.routings), (std::vector<std::tuple<int, uint32_t, double>>{
                                      {3, 2001, 1.0}, {5, 3002, -0.25}, {3, 3002, 0.0}}));
    g.routings.push_back({3, 2001, 0.5}); // a duplicate, as a damaged preset may bring
    g.setRouting(3, 2001, -3.0);
    EXPECT_EQ(g.routings[0].depth, -1.0) << "only the first row changes";
    EXPECT_EQ(g.routings[3].depth, 0.5);
    EXPECT_EQ(g.findRouting(3, 2001), &g.routings[0]);
    EXPECT_EQ(g.countFrom(3), 3);
    EXPECT_EQ(g.countTo(3002), 2);
    EXPECT_TRUE(g.usesSource(5));
    EXPECT_FALSE(g.usesSource(4));

    g.removeRouting(3, 2001);
    EXPECT_EQ(rowsOf(g.routings),
              (std::vector<std::tuple<int, uint32_t, double>>{{5, 3002, -0.25}, {3, 3002, 0.0}}))
        << "every copy goes, the rest keep their order";
    EXPECT_FALSE(g.hasRouting(3, 2001));
    EXPECT_EQ(g.findRouting(3, 2001), nullptr);
    EXPECT_EQ(categoryName(SubNoise), std::string("Sub & Noise"));
    EXPECT_EQ(categoryName(8), std::string());
}

TEST(Genome, RigQueriesFollowTheDescriptors) {
    ParameterRig rig;
    EXPECT_NE(descriptorOf(&rig, 3002), nullptr);
    EXPECT_EQ(descriptorOf(&rig, 2006), nullptr);
    EXPECT_EQ(descriptorOf(nullptr, 3002), nullptr);
    EXPECT_EQ(clampFor(&rig, 3002, 1e6), 20000.0);
    EXPECT_EQ(clampFor(&rig, 2006, 1e6), 1e6) << "unknown ids pass through";
    EXPECT_DOUBLE_EQ(normalizedOf(&rig, 3002, 632.4555320336759), 0.5) << "exponential taper";
    EXPECT_EQ(normalizedOf(&rig, 2006, 5.0), 0.0);
    EXPECT_DOUBLE_EQ(valueAt(&rig, 3002, 0.5), 632.4555320336759);
    EXPECT_EQ(valueAt(&rig, 2003, 0.6), 1.0) << "stepped: whole numbers";
    EXPECT_EQ(valueAt(&rig, 2006, 0.5), 0.0);
}

TEST(Genome, CaptureTakesOnlyWhatGeneticsBreeds) {
    ParameterRig rig;
    const Genome g = captureGenome(rig);
    for (uint32_t id : {1000u, 1001u, 1005u, 1013u, 2130u, 3007u, 4004u, 5036u, 6000u, 6003u, 8000u,
                        8004u, 9008u, 10014u})
        EXPECT_EQ(g.values.count(id), 0u) << id;
    for (uint32_t id : {1002u, 2001u, 2128u, 3002u, 5037u, 7000u, 9000u, 10047u})
        EXPECT_EQ(g.get(id, -1.0), rig.find(id)->plain()) << id;
    EXPECT_EQ(g.generation, 0);
    EXPECT_EQ(g.seed, 0u);
    EXPECT_TRUE(g.name.empty() && g.description.empty() && g.changes.empty());
    EXPECT_EQ(g.graphEdges, rig.algorithmGraph()[0]);
    EXPECT_EQ(g.graphAudible, rig.algorithmGraph()[1]);
    EXPECT_EQ(g.effectOrder, (std::array<int32_t, 6>{0, 1, 2, 3, 4, 5}));
}

// Sounds for the round trips, each set up on a fresh rig.
struct Sound {
    const char* name;
    std::function<void(ParameterRig&)> setUp;
};

const Sound kSounds[] = {
    {"default", [](ParameterRig&) {}},
    {"stock algorithm with routings",
     [](ParameterRig& rig) {
         rig.setValue(2128, 7);
         rig.setValue(2017, 63);
         rig.setValue(2020, 3.3);
         rig.setValue(2019, 1);
         rig.setValue(3001, 4);
         rig.setValue(3002, 1234.5);
         rig.setValue(5064, 0);
         rig.setValue(1003, 120);
         rig.addRouting(3, 3002);
         rig.setRoutingDepth(3, 3002, -0.4);
         rig.addRouting(7, 2129);
         rig.addRouting(27, 2007);
         rig.setRoutingDepth(27, 2007, 0.125);
         rig.setEffectOrder({5, 4, 3, 2, 1, 0});
     }},
    {"custom graph",
     [](ParameterRig& rig) {
         rig.setValue(2128, 10);
         rig.customEdges.store(0b101001);
         rig.customAudible.store(0b1100);
         rig.setValue(2129, 45);
         rig.addRouting(2, 4001);
         rig.addRouting(23, 5033);
     }},
};

TEST(Genome, ARoundTripRebuildsTheSoundOnAnotherRig) {
    for (const Sound& sound : kSounds) {
        SCOPED_TRACE(sound.name);
        ParameterRig source;
        sound.setUp(source);
        const Genome g = captureGenome(source);

        ParameterRig target;
        target.setValue(2049, 3); // something to undo
        target.addRouting(4, 2001);
        applyGenome(target, g);

        const Genome back = captureGenome(target);
        EXPECT_EQ(back.values, g.values);
        EXPECT_EQ(rowsOf(back.routings), rowsOf(g.routings));
        EXPECT_EQ(back.graphEdges, g.graphEdges);
        EXPECT_EQ(back.graphAudible, g.graphAudible);
        EXPECT_EQ(target.effectOrder(), ParameterRig::kDefaultEffectOrder)
            << "the effect order is captured but never written";
        EXPECT_EQ(g.effectOrder, source.effectOrderArray());
    }
}

TEST(Genome, ApplyingWhatIsAlreadyThereIsQuiet) {
    for (const Sound& sound : kSounds) {
        SCOPED_TRACE(sound.name);
        ParameterRig rig;
        sound.setUp(rig);
        (void)drainTypes(rig);
        const uint32_t sequence = rig.routingSequence();
        applyGenome(rig, captureGenome(rig));
        EXPECT_TRUE(drainTypes(rig).empty());
        EXPECT_EQ(rig.routingSequence(), sequence) << "no routing call published anything";
    }
}

TEST(Genome, AChangedValueIsOneGestureAndOneCounterRaise) {
    ParameterRig rig;
    Genome g = captureGenome(rig);
    g.set(3003, 250.0); // beyond the range: clamped to 100
    g.set(3004, -5.0);  // clamps to the stored 0: nothing to do
    const int32_t before = rig.find(3003)->changeCount.load();
    applyGenome(rig, g);
    EXPECT_EQ(rig.find(3003)->plain(), 100.0);
    EXPECT_EQ(rig.find(3003)->changeCount.load(), before + 1);
    EXPECT_EQ(rig.find(3004)->changeCount.load(), 0);
    EXPECT_EQ(drainTypes(rig),
              (std::vector<uint16_t>{CLAP_EVENT_PARAM_GESTURE_BEGIN, CLAP_EVENT_PARAM_VALUE,
                                     CLAP_EVENT_PARAM_GESTURE_END}));
    applyGenome(rig, g);
    EXPECT_TRUE(drainTypes(rig).empty()) << "the second application changes nothing";

    g.set(3003, std::numeric_limits<double>::quiet_NaN());
    g.set(9999, 1.0); // unknown to the rig
    applyGenome(rig, g);
    EXPECT_TRUE(drainTypes(rig).empty()) << "a value the rig cannot store is no edit";
    EXPECT_EQ(rig.find(3003)->plain(), 100.0);
}

TEST(Genome, TheAlgorithmAndCustomMasksComeFirst) {
    ParameterRig rig;
    Genome g = captureGenome(rig);
    g.set(2128, 10);
    g.graphEdges = 0b000011;
    g.graphAudible = 0b1110;
    applyGenome(rig, g);
    EXPECT_EQ(rig.customEdges.load(), 0b000011);
    EXPECT_EQ(rig.customAudible.load(), 0b1110);
    EXPECT_EQ(rig.algorithmGraph(), (std::array<uint8_t, 2>{0b000011, 0b1110}));

    (void)drainTypes(rig);
    clap::helpers::OutputEvents out;
    g.set(2001, 12);
    g.set(2128, 3);
    applyGenome(rig, g);
    rig.drainHostEvents(out.list());
    ASSERT_GE(out.size(), 6u);
    EXPECT_EQ(out.as<clap_event_param_value_t>(1).param_id, 2128u) << "before any operator";
    EXPECT_EQ(out.as<clap_event_param_value_t>(4).param_id, 2001u);
    EXPECT_EQ(rig.customEdges.load(), 0b000011) << "a stock algorithm leaves the masks alone";

    Genome noAlgorithm;
    noAlgorithm.graphEdges = 0b111111;
    applyGenome(rig, noAlgorithm);
    EXPECT_EQ(rig.find(2128)->plain(), 3.0);
    EXPECT_EQ(rig.customEdges.load(), 0b000011);
}

TEST(Genome, RoutingsEndInTheGenomesOrderWithoutRefusedRows) {
    ParameterRig rig;
    rig.addRouting(3, 3002);
    rig.addRouting(5, 2001);
    rig.addRouting(7, 2129);
    Genome g = captureGenome(rig);
    g.routings = {{7, 2129, 0.5}, {3, 3002, 1.0}, {5, 2001, -1.0}};
    applyGenome(rig, g);
    EXPECT_EQ(rowsOf(rig.routings()), rowsOf(g.routings)) << "reordered and re-depthed";

    g.routings = {{1, 4001, 0.3}, // Env 1 onto its own decay: refused
                  {5, 2001, 0.2},
                  {9, 2003, 1.0}, // Freq Mode is not modulatable: refused
                  {8, 3003, 0.7},
                  {3, 3002, 1.0}};
    applyGenome(rig, g);
    EXPECT_EQ(rowsOf(rig.routings()), (std::vector<std::tuple<int, uint32_t, double>>{
                                          {5, 2001, 0.2}, {8, 3003, 0.7}, {3, 3002, 1.0}}));
    const uint32_t sequence = rig.routingSequence();
    applyGenome(rig, g);
    EXPECT_GT(rig.routingSequence(), sequence)
        << "refused rows keep the counts apart, so the rows are rebuilt every time";
    EXPECT_EQ(rowsOf(rig.routings()), (std::vector<std::tuple<int, uint32_t, double>>{
                                          {5, 2001, 0.2}, {8, 3003, 0.7}, {3, 3002, 1.0}}));
}

} // namespace
