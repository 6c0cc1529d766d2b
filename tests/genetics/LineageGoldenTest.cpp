// Breeding as goldens: lines of three generations bred from a few sounds (child, grandchild,
// great-grandchild) and whole trees of descendants grown from fixed seeds, each child with its
// seed, its parent and every booked change, so that any later change to breeding (a move, a
// weight, a rule, the order of draws, the growth of a tree) shows here.

#include "core/ParameterRig.h"
#include "genetics/DescendantTree.h"
#include "genetics/GenomeBridge.h"
#include "genetics/Mutation.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace zorvalinth::genetics;
using zorvalinth::ParameterRig;

Genome sound(const std::function<void(ParameterRig&)>& shape, uint64_t seed) {
    ParameterRig rig;
    shape(rig);
    Genome g = captureGenome(rig);
    g.seed = seed;
    return g;
}

// A two-carrier FM keys sound with a sequencer on a carrier's pitch, a function generator on
// the fold, a delay and a hall reverb.
void keysWithEffects(ParameterRig& rig) {
    rig.setValue(2128, 4);
    rig.setValue(2129, 45);
    rig.setValue(2001, 50);
    rig.setValue(2017, 80);
    rig.setValue(2033, 35);
    rig.setValue(2049, 70);
    rig.setValue(2032, 3);
    rig.setValue(4000, 2);
    rig.setValue(4001, 600);
    rig.setValue(4002, 30);
    rig.setValue(5032, 0);
    rig.setValue(5033, 25);
    rig.setValue(5064, 0);
    rig.setValue(5065, 30);
    rig.setValue(5066, 2);
    rig.addRouting(27, 2023);
    rig.setRoutingDepth(27, 2023, 0.05);
    rig.addRouting(23, 2134);
    rig.setRoutingDepth(23, 2134, 0.4);
}

// A custom graph pad with an LFO on a level, noise, a low-pass filter, the four-way modulation
// as a frequency shifter and the distortion on Degrade.
void shiftedPad(ParameterRig& rig) {
    rig.setValue(2128, 10);
    rig.customEdges.store(0b100001);
    rig.customAudible.store(0b1010);
    rig.setValue(2129, 40);
    rig.setValue(2001, 45);
    rig.setValue(2017, 70);
    rig.setValue(2033, 25);
    rig.setValue(2049, 65);
    rig.setValue(2147, 15);
    rig.setValue(3001, 1);
    rig.setValue(3002, 3000);
    rig.setValue(4000, 400);
    rig.setValue(4003, 1500);
    rig.setValue(5096, 0);
    rig.setValue(5098, 3);
    rig.setValue(5117, 12);
    rig.setValue(5128, 0);
    rig.setValue(5130, 6);
    rig.setValue(5131, 40);
    rig.addRouting(3, 2017);
    rig.setRoutingDepth(3, 2017, 0.2);
}

// The description, then one line per booked change: kind, id, before, after, byMove.
std::string changeList(const Genome& child) {
    std::string out = child.description + "\n";
    char line[96];
    for (const Change& c : child.changes) {
        std::snprintf(line, sizeof line, "%d %u %.9g %.9g %d\n", c.kind, c.id, c.before, c.after,
                      c.byMove);
        out += line;
    }
    return out;
}

std::string seedText(uint64_t seed) {
    return std::to_string(static_cast<unsigned long long>(seed));
}

// Per generation: its number, seed and parent's seed, then its change list.
std::string lineage(const Genome& root, const std::vector<Category>& foci, const Context& context) {
    std::string out;
    Genome parent = root;
    for (size_t i = 0; i < foci.size(); ++i) {
        Genome child;
        mutate(child, parent, root, static_cast<int>(i) + 1, foci[i], context);
        out += "generation " + std::to_string(child.generation) + " seed " + seedText(child.seed) +
               " parent " + seedText(parent.seed) + "\n" + changeList(child);
        parent = std::move(child);
    }
    return out;
}

// Per node after the root: its index, parent, generation and seed, then its change list.
std::string treeText(const DescendantTree& tree) {
    std::string out;
    for (size_t i = 1; i < tree.nodes().size(); ++i) {
        const GenomeNode& n = tree.nodes()[i];
        out += "node " + std::to_string(i) + " parent " + std::to_string(n.parent) +
               " generation " + std::to_string(n.genome.generation) + " seed " +
               seedText(n.genome.seed) + "\n" + changeList(n.genome);
    }
    return out;
}

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct LineGolden {
    const char* name;
    Genome root;
    std::vector<Category> foci;
    const char* expected;
};

TEST(LineageGoldens, ThreeGenerationsOfThreeSounds) {
    ParameterRig descriptors;
    const Context context{&descriptors, {true, true, true, true, true, true, true, true}};
    const std::vector<LineGolden> goldens{
        {"default",
         sound([](ParameterRig&) {}, 12345),
         {Operators, Effects, Modulation},
         R"(generation 1 seed 2205171434679333405 parent 12345
Warp 4, Op3 in, Decay, Effect in, Pressure -> Fold
0 2050 0 100 1
0 2032 1 1 1
0 2039 0 0 1
0 2033 0 18.3076113 1
0 4001 200 79.1754074 1
0 5064 1 0 1
0 5065 100 32.2272728 1
0 5066 0 0 1
0 5068 5 2.77253355 1
0 5069 50 46.6922598 1
0 5067 0 14.984405 1
0 5070 0 2 1
0 5071 0 1 1
1 2134 0 0.393206675 1
1 2018 0 -0.110751663 1
0 4003 200 65.7007131 1
0 2132 2 1 1
1 2002 0 0.394829973 1
0 2145 0 33.518374 1
0 2146 0 1 1
0 2150 0 2.66613672 0
0 7019 25 23.2228606 0
0 2153 0 1.95131815 0
0 4006 0 -4.06627608 0
0 4005 0 -4.97281987 0
5 4001 79.1754074 200 0
5 4005 -4.97281987 0 0
5 5064 0 1 0
5 5065 32.2272728 100 0
generation 2 seed 16843103061348217341 parent 2205171434679333405
Effect in, Macro 2 -> LFO Rate 2, Note -> Op2 FM, Filter on, Warp 1
0 5160 1 0 1
0 5161 100 60.8435013 1
0 5174 2 2 1
1 7016 0 0.1 1
1 2017 0 0.344849811 1
0 3001 0 10 1
0 3002 20000 6582.63988 1
0 3003 0 6.47970923 1
0 3004 0 15.0704125 1
0 2002 0 -100 1
0 2152 0 14.0765331 1
0 4016 5 1.52642322 0
0 4017 200 380.751215 0
0 4018 80 15.9206341 0
0 4019 200 65.7007131 0
1 2034 0 0.584505201 1
1 2147 0 -0.356103941 1
0 4003 65.7007131 298.002764 1
1 2134 0 0.200238869 1
0 2032 1 0 1
0 2150 2.66613672 45.3251841 1
0 2049 80 100 1
0 2033 18.3076113 0 1
0 2145 33.518374 29.4594672 0
0 4019 65.7007131 47.862414 0
0 4002 80 84.1586803 0
0 7021 50 47.2273072 0
0 7019 23.2228606 18.8008638 0
0 4017 380.751215 515.850696 0
0 2050 100 92.3849663 0
0 7020 50 46.3673421 0
0 2018 0 -5.07073224 0
generation 3 seed 8304352115137223440 parent 16843103061348217341
Env 2 -> Sub Level, Note -> Freq, LFO 2 -> Warp 3, Env 2 release, Attack
1 2145 0 0.775604063 1
1 3002 0 -0.324210955 1
1 2034 0 -0.13646403 1
0 4019 47.862414 408.249507 1
0 4000 5 1.12413549 1
0 1002 0 1 1
0 2051 0 1 1
0 2052 1 1.0061206 1
0 3001 10 0 1
0 4005 0 -70 1
0 5169 10 10 1
2 7016 0.1 0.0882197187 1
1 2134 0 0.590951101 1
0 2049 100 0 1
0 2147 0 49.3710622 1
1 2050 0 0.413632572 1
0 5161 60.8435013 21.6057145 1
1 2017 0 0.646715938 1
1 2018 0 0.459507405 1
0 5176 7.64 9 1
0 2149 0 1 1
0 2148 50 50 1
0 7019 18.8008638 25.8103542 0
0 4016 1.52642322 1.10986251 0
0 7025 0 307.462316 0
0 5170 7.08 7.70348334 0
0 4021 0 -6.69022818 0
0 2151 0 4.21517107 0
0 5162 1.63 2.07279075 0
0 4002 84.1586803 89.4919642 0
0 5165 2.65 3.08952671 0
0 4022 0 13.7033643 0
)"},
        {"keys",
         sound(keysWithEffects, 2026),
         {Effects, Modulation, Filter},
         R"(generation 1 seed 12310341597754734734 parent 2026
Murl time L, Murl wow, Func 1 -> Op4 FM, Op1 FM -, Seq -> Op2 FM
0 5034 500 236.117585 1
0 5045 0 4.46751289 1
1 2049 0 0.23732476 1
0 2001 50 35.7743898 1
0 10032 0 -59.0152865 0
0 10033 0 52.4889991 0
0 10034 0 85.7363806 0
0 10035 0 86.7294995 0
0 10036 0 0 0
0 10037 0 31.256092 0
0 10038 0 99.9466094 0
0 10039 0 33.3384886 0
0 10040 0 0 0
0 10041 0 0 0
0 10042 0 0 0
0 10043 0 0 0
0 10044 0 63.3782596 0
0 10045 0 91.5091089 0
0 10046 0 0 0
0 10047 0 99.3689714 0
1 2017 0 0.172282376 1
1 2134 0 -0.173334212 1
0 2016 1 0 1
0 2129 45 21.7207303 1
0 4000 2 5.46099848 1
0 7009 0 139.536574 0
0 7004 50 52.8975623 0
0 7003 25 21.2445157 0
0 5067 0 6.56263535 0
0 4002 30 34.056783 0
0 5035 500 411.323102 0
generation 2 seed 7137284083758632173 parent 12310341597754734734
Env 2 -> Xmod, Func 1 -> Warp 4, Warp 3, Velocity -> Op3 FM, Op1 inharmonic
0 4016 5 18.4729391 0
0 4017 200 201.373281 0
0 4018 80 24.6406553 0
0 4019 200 200 0
1 2129 0 0.791983678 1
1 2050 0 0.220260652 1
0 2034 0 46.2318699 1
1 2033 0 0.477046233 1
0 2003 0 1 1
0 2004 1 7.07 1
0 5043 0 34.2396883 1
0 4005 0 46.3738812 1
1 2002 0 -0.241916963 1
0 5128 1 0 1
0 5129 100 43.1334963 1
0 5130 0 3 1
0 5131 0 35.8556559 1
0 5132 0 12.3486782 1
1 2131 0 0.147692832 1
0 4018 24.6406553 0 1
0 4017 201.373281 1154.97591 1
0 3000 0 1 1
0 3001 0 8 1
0 3002 20000 5624.63132 1
0 3003 0 13.6403591 1
0 3004 0 10.5173015 1
0 2001 35.7743898 20.5912206 1
0 9001 400 281.863519 0
0 3006 0 -6.49102625 0
0 5042 8000 7812.07093 0
0 7005 50 44.8270051 0
0 5068 5 5.47969042 0
0 5067 6.56263535 4.42908497 0
0 2153 0 4.95249269 0
generation 3 seed 5990384458035457731 parent 7137284083758632173
Filter off, Seq -> Op1 FM, LFO 1 -> Detune, Pressure -> Noise Level, LFO 1 rate
0 3001 8 0 1
1 2001 0 -0.356962297 1
1 2131 0 -0.0621232774 1
1 2147 0 0.894143124 1
0 7000 2 0.217869429 1
1 2017 0 0.259921486 1
0 2049 70 90.8610649 1
0 2033 35 0 1
0 5065 30 0 1
1 2018 0 -0.282444842 1
0 3000 1 0 1
0 3005 100 40.6850297 1
0 2016 0 1 1
0 2019 0 1 1
0 2020 1 5.19 1
0 4016 18.4729391 2.27775317 1
0 5064 0 1 1
1 2002 0 0.277298305 1
0 2129 21.7207303 47.397521 1
0 7016 2 3.11879318 0
0 10000 4 5.90049382 0
0 7005 44.8270051 50.3837584 0
0 5034 236.117585 355.550844 0
0 5047 100 95.5380516 0
0 7021 50 55.1896989 0
0 4017 1154.97591 555.198185 0
0 10006 2.00000009 6.27392059 0
0 4021 0 -12.8978153 0
)"},
        {"pad",
         sound(shiftedPad, 0xFEED),
         {Modulation, Effects, Oscillator},
         R"(generation 1 seed 10985571237390506868 parent 65261
Macro 1 -> Fold, Pressure -> Freq, Warp 4, Attack, Op1 -> Op4
1 2134 0 0.542755902 1
1 3002 0 0.468733665 1
0 2050 0 42.0625308 1
0 4000 400 1120.94865 1
0 2128 10 10 1
4 2128 8458 9482 1
0 2000 1 2 1
1 5115 0 -0.390573737 1
0 3001 1 0 1
0 5131 40 23.5438208 1
0 2145 0 44.0005572 1
0 2146 0 1 1
0 3000 0 2 1
0 5116 0.1 0.0848110882 0
0 5132 0 2.73876691 0
0 7003 25 28.1070885 0
0 4002 80 76.0465672 0
0 7004 50 47.4241008 0
0 5117 12 5.96227865 0
generation 2 seed 18039769528926016880 parent 10985571237390506868
Meshtide mode, Grindel out, Wheel -> Op3 FM, LFO 1 -> Warp 2, Wheel -> Op1 FM
0 5098 3 1 1
0 5105 0 33.4953958 1
0 5106 0.25 0.330699504 1
0 5107 20 22.4718987 1
0 5128 0 1 1
1 2033 0 0.350724484 1
1 2018 0 -0.174257024 1
1 2001 0 0.442580563 1
0 5097 100 100 1
0 2034 0 -37.2253657 1
0 4001 200 452.589488 1
0 2051 0 1 1
0 2052 1 0.994750986 1
1 2134 0 0.797103402 1
0 2039 0 -0.140102673 1
0 2000 2 4 1
0 3001 0 4 1
0 3002 3000 1592.00702 1
0 3003 0 10.46976 1
0 3004 0 12.1056899 1
0 7003 28.1070885 33.1097566 0
0 7009 0 269.7646 0
0 7000 2 1.31530027 0
0 7005 50 44.8254965 0
0 2150 0 4.29723554 0
0 4006 0 10.7288019 0
0 4005 0 7.497431 0
0 4002 76.0465672 73.8287458 0
5 5128 1 0 0
generation 3 seed 1154078579312695762 parent 18039769528926016880
Op2 -> Op4, Detune, Sustain, LFO 1 -> Warp 4, Velocity -> Warp 1
0 2128 10 10 1
4 2128 9482 13578 1
0 2017 70 42.7993498 1
0 2131 0 13.8270593 1
0 4002 73.8287458 94.8740192 1
1 2050 0 -0.29656653 1
1 2002 0 0.236690696 1
0 2032 1 2 1
0 10032 0 -31.7778254 0
0 10033 0 0 0
0 10034 0 0 0
0 10035 0 -99.6688751 0
0 10036 0 -77.9844492 0
0 10037 0 -26.9830192 0
0 10038 0 80.7503602 0
0 10039 0 0 0
0 10040 0 -62.9759384 0
0 10041 0 -70.8522797 0
0 10042 0 0 0
0 10043 0 96.7323427 0
0 10044 0 -22.1599406 0
0 10045 0 0 0
0 10046 0 -21.5333102 0
0 10047 0 -52.3115977 0
1 2001 0 -0.311239747 1
0 5108 -60 -35.39573 1
1 2049 0 0.208189834 1
0 5032 1 0 1
0 5033 100 37.0381801 1
0 5037 8 8 1
0 5038 8 6 1
0 5034 500 500 1
0 5035 500 375 1
0 5040 -6 -16.3918465 1
0 5041 100 150 1
0 5042 8000 5000 1
0 5043 0 0 1
0 5045 0 1.42153337 1
0 5047 100 100 1
0 3002 1592.00702 5601.73868 1
0 2033 25 13.0144185 1
0 2150 4.29723554 85.9440386 1
0 5130 6 7 1
0 5131 23.5438208 37.6523728 1
0 5132 2.73876691 31.6438592 1
0 5133 0 14.2961723 1
0 4000 1120.94865 3163.04143 1
0 2151 0 0 1
0 3003 10.46976 35.7353516 1
1 2145 0 0.585849888 1
0 2035 0 1 1
0 2036 1 1.41 1
0 5106 0.330699504 0.359282948 0
0 7003 33.1097566 39.1543311 0
0 2018 0 -12.0946305 0
0 5107 22.4718987 23.5002138 0
0 10005 50 44.3955153 0
0 5129 100 93.5098472 0
0 3004 12.1056899 9.56065742 0
0 10006 2.00000009 0.42137093 0
5 10006 0.42137093 2 0
5 3003 35.7353516 10.46976 0
5 4000 3163.04143 1120.94865 0
5 5032 0 1 0
5 5033 37.0381801 100 0
)"},
    };
    for (const LineGolden& g : goldens) {
        const std::string actual = lineage(g.root, g.foci, context);
        EXPECT_EQ(actual, g.expected) << g.name;
        // To re-record after an intended change of breeding, check the lines by hand.
        if (std::getenv("ZV_PRINT_GOLDENS")) std::printf("=== %s\n%s", g.name, actual.c_str());
    }
}

// Two trees, each in its own golden file: parents, seeds and every booked change of every node.
TEST(LineageGoldens, TreesOfDescendantsGrownFromFixedSeeds) {
    ParameterRig descriptors;
    const Context context{&descriptors, {true, true, true, true, true, true, true, true}};
    struct TreeGolden {
        const char* file;
        Genome root;
        uint64_t seed;
    };
    const std::vector<TreeGolden> goldens{
        {"tree-keys.txt", sound(keysWithEffects, 2026), 0x7EE5EED},
        {"tree-pad.txt", sound(shiftedPad, 0xFEED), 42},
    };
    for (const TreeGolden& g : goldens) {
        DescendantTree tree(1, 1);
        tree.growTree(g.root, g.seed, context, 0);
        const std::string actual = treeText(tree);
        const std::string path = std::string(ZV_GENETICS_GOLDENS) + "/" + g.file;
        EXPECT_EQ(actual, fileText(path)) << path;
        // To re-record after an intended change of breeding, check the trees by hand.
        if (std::getenv("ZV_RECORD_GOLDENS")) std::ofstream(path, std::ios::binary) << actual;
    }
}

} // namespace
