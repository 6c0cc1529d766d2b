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

// Builds a root genome from a fresh rig. It lets `shape` set values and routings, captures the
// rig, then overwrites the captured seed. The seed is set after capture so that it is the one
// printed as "parent" for generation 1, e.g. 12345 for the default sound.
Genome sound(const std::function<void(ParameterRig&)>& shape, uint64_t seed) {
    ParameterRig rig;
    // captureGenome reads whatever state the rig holds at that moment, so every setValue, mask
    // store and routing in `shape` must run before it.
    shape(rig);
    Genome g = captureGenome(rig);
    // Children's seeds follow from this seed, so two roots with equal values but different seeds
    // give different lines of descendants.
    g.seed = seed;
    return g;
}

// A two-carrier FM keys sound with a sequencer on a carrier's pitch, a function generator on
// the fold, a delay and a hall reverb.
void keysWithEffects(ParameterRig& rig) {
    // Each value and routing here feeds both the "keys" expected text and tree-keys.txt, so
    // changing any of them means re-recording both.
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
    // Each routing is added before its depth is set, and both are captured into the genome as part
    // of the root sound.
    rig.addRouting(27, 2023);
    rig.setRoutingDepth(27, 2023, 0.05);
    rig.addRouting(23, 2134);
    rig.setRoutingDepth(23, 2134, 0.4);
}

// A custom graph pad with an LFO on a level, noise, a low-pass filter, the four-way modulation
// as a frequency shifter and the distortion on Degrade.
void shiftedPad(ParameterRig& rig) {
    // Each value here feeds both the "pad" expected text and tree-pad.txt, so changing any of them
    // means re-recording both.
    rig.setValue(2128, 10);
    // The two masks are stored straight on the rig rather than through setValue. MutationTest's
    // customSound reads the same masks as "1 -> 2, 3 -> 4; 2 and 4 heard".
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
    // This single routing is the pad's only modulation at the root; everything else the
    // descendants route is booked by mutation.
    rig.addRouting(3, 2017);
    rig.setRoutingDepth(3, 2017, 0.2);
}

// The description, then one line per booked change: kind, id, before, after, byMove.
std::string changeList(const Genome& child) {
    // The description comes first, so a change in the labels a child gets shows even when its
    // booked values stay the same.
    std::string out = child.description + "\n";
    char line[96];
    for (const Change& c : child.changes) {
        // %.9g prints nine significant digits, so 2.00000009 and 2 print differently. Any drift at
        // or above the ninth digit fails the comparison; smaller drift goes unseen. Kind is
        // printed as its integer value, so reordering the Change kinds changes the text too.
        std::snprintf(line, sizeof line, "%d %u %.9g %.9g %d\n", c.kind, c.id, c.before, c.after,
                      c.byMove);
        out += line;
    }
    return out;
}

// The cast makes to_string take the unsigned long long overload, so full 64-bit seeds such as
// 16843103061348217341 print without a sign or wrap.
std::string seedText(uint64_t seed) {
    return std::to_string(static_cast<unsigned long long>(seed));
}

// Per generation: its number, seed and parent's seed, then its change list.
std::string lineage(const Genome& root, const std::vector<Category>& foci, const Context& context) {
    // Breeds one generation per entry in `foci`, so three foci give three generation blocks.
    std::string out;
    // `parent` is a copy, so `root` stays untouched and is handed to every mutate call as its
    // third argument, while `parent` advances.
    Genome parent = root;
    for (size_t i = 0; i < foci.size(); ++i) {
        Genome child;
        // Indices start at 1, not 0, so generation k of a line uses index k.
        mutate(child, parent, root, static_cast<int>(i) + 1, foci[i], context);
        // The header prints the parent's seed next to the child's. In the expected text each
        // "parent" equals the seed on the previous header, e.g. 2205171434679333405 in both places
        // for the default sound.
        out += "generation " + std::to_string(child.generation) + " seed " + seedText(child.seed) +
               " parent " + seedText(parent.seed) + "\n" + changeList(child);
        // Moving the child into `parent` makes the next iteration breed from it. This must come
        // after the text is built, since the header reads parent.seed.
        parent = std::move(child);
    }
    return out;
}

// Per node after the root: its index, parent, generation and seed, then its change list.
std::string treeText(const DescendantTree& tree) {
    // Node 0 is the root and is skipped; it carries no booked changes of its own. An empty tree,
    // or one with only the root, yields an empty string.
    std::string out;
    for (size_t i = 1; i < tree.nodes().size(); ++i) {
        // n.parent is printed as an index into tree.nodes(), so the text pins the shape of the
        // tree as well as each genome.
        const GenomeNode& n = tree.nodes()[i];
        out += "node " + std::to_string(i) + " parent " + std::to_string(n.parent) +
               " generation " + std::to_string(n.genome.generation) + " seed " +
               seedText(n.genome.seed) + "\n" + changeList(n.genome);
    }
    return out;
}

// The file is read in binary so line endings compare byte for byte with the text built in memory.
// A missing file yields an empty string, so the comparison fails and prints the path rather than
// aborting the test.
std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// One entry per bred line: a name for failure messages, the root sound, one focus category per
// generation, and the exact text the line must print.
struct LineGolden {
    const char* name;
    Genome root;
    std::vector<Category> foci;
    const char* expected;
};

// Three fixed sounds are each bred three generations deep, each generation with its own focus. The
// whole printed line must match character for character.
TEST(LineageGoldens, ThreeGenerationsOfThreeSounds) {
    // This rig serves only as the source of descriptors; each sound is captured from a rig of its
    // own inside `sound`.
    ParameterRig descriptors;
    // All eight category flags are on, so no family of moves is withheld and the focus alone
    // steers each generation.
    const Context context{&descriptors, {true, true, true, true, true, true, true, true}};
    // Each entry's focus list has three categories, which gives the three generation blocks in its
    // expected text.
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
generation 2 seed 16843103061348217341 parent 2205171434679333405
Reverb time, Reverb size, Note -> Fold, Pressure -> LFO Rate 2, Warp 3
0 5068 2.77253355 0.1 1
0 5069 46.6922598 13.3955375 1
1 2134 0 0.135480513 1
1 7016 0 0.1 1
0 2034 0 30.2229019 1
0 2051 0 1 1
0 2052 1 1.00315139 1
0 1002 0 1 1
0 2147 0 28.7365073 1
1 2131 0 0.173961702 1
1 2145 0 1 1
0 4002 80 10.8477544 1
0 4001 79.1754074 496.353 1
0 2150 2.66613672 0 1
0 2152 0 12.1561504 1
0 7020 50 54.4021291 0
0 7019 23.2228606 28.7520936 0
0 4006 -4.06627608 1.66613044 0
0 5065 32.2272728 29.4099465 0
0 2018 0 5.81492386 0
0 7025 0 202.945343 0
0 7021 50 46.8013363 0
0 2148 50 54.1586803 0
0 4005 -4.97281987 -10.5182055 0
generation 3 seed 8304352115137223440 parent 16843103061348217341
Velocity -> Warp 2, Note -> Op3 FM, LFO 1 -> Warp 3, Halvane out, Sustain
1 2018 0 0.481703047 1
1 2033 0 -0.282807303 1
1 2034 0 -0.13646403 1
0 5064 0 1 1
0 4002 10.8477544 49.3493799 1
0 2131 0 0 1
0 2049 80 0 1
0 2146 1 2 1
0 3001 0 4 1
0 3002 20000 2127.7695 1
0 3003 0 22.1918225 1
0 3004 0 12.477348 1
0 7005 50 90 1
1 2001 0 0.170549297 1
1 2134 0 0.590951101 1
0 2032 1 2 1
0 10032 0 -76.9686858 0
0 10033 0 -75.5561892 0
0 10034 0 -94.7678245 0
0 10035 0 20.3124517 0
0 10036 0 -21.6944715 0
0 10037 0 38.2658222 0
0 10038 0 -20.5280627 0
0 10039 0 74.7982698 0
0 10040 0 -93.215799 0
0 10041 0 52.6737596 0
0 10042 0 0 0
0 10043 0 93.2631906 0
0 10044 0 87.3052515 0
0 10045 0 78.3879412 0
0 10046 0 62.0594181 0
0 10047 0 0 0
1 2050 0 0.168606843 1
0 4001 496.353 136.829154 1
0 2016 1 2 1
0 2023 0 0 1
0 2017 0 24.1952628 1
0 1002 1 2 1
0 2149 0 2 1
0 2148 54.1586803 50 1
0 4000 5 373.229329 1
0 4003 65.7007131 1526.02382 1
0 2151 0 0 1
0 10000 4 6.41731839 0
0 2147 28.7365073 34.0579744 0
0 7003 25 19.3998461 0
0 4005 -10.5182055 -1.37737823 0
0 7019 28.7520936 33.3872048 0
0 10005 50 53.8280148 0
0 10006 2.00000009 7.36597905 0
0 2150 0 5.41068796 0
0 7021 46.8013363 41.4516545 0
0 2002 0 6.63042599 0
5 4000 373.229329 180 0
5 4003 1526.02382 1500 0
5 3004 12.477348 0 0
5 3003 22.1918225 0 0
5 3001 4 0 0
5 3002 2127.7695 20000 0
5 4001 136.829154 496.353 0
5 4002 49.3493799 10.8477544 0
5 4005 -1.37737823 -10.5182055 0
5 4000 180 5 0
5 1002 2 1 0
5 5064 1 0 0
5 2149 2 0 0
5 2148 50 54.1586803 0
5 2146 2 1 0
5 4001 496.353 200 0
5 4002 10.8477544 80 0
5 4005 -10.5182055 0 0
5 5064 0 1 0
5 5065 29.4099465 100 0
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
5 4002 34.056783 30 0
5 4000 5.46099848 2 0
5 2033 35 33.5533639 0
5 2049 70 67.1067277 0
generation 2 seed 7137284083758632173 parent 12310341597754734734
Env 2 -> Sub Level, Func 2 -> Op1 FM, Warp 4, Velocity -> Noise Level, Op2 ratio
0 4016 5 18.4729391 0
0 4017 200 201.373281 0
0 4018 80 24.6406553 0
0 4019 200 200 0
1 2145 0 0.661322452 1
0 9020 1 0 0
1 2001 0 0.313657494 1
0 2050 0 46.2318699 1
1 2147 0 0.332784675 1
0 2016 0 4 1
0 5047 100 100 1
0 4005 0 46.3738812 1
1 2018 0 -0.241916963 1
0 3000 0 1 1
0 2034 0 -46.2834839 1
0 1002 0 1 1
0 5128 1 0 1
0 5129 100 79.6819616 1
0 5130 0 3 1
0 5131 0 36.9318644 1
0 5132 0 1.04158967 1
1 5065 0 0.885453023 1
0 4002 30 8.87723022 1
0 3001 0 7 1
0 3002 20000 1327.56364 1
0 3003 0 17.6886758 1
0 3004 0 6.02595419 1
0 9001 400 683.680053 0
0 3006 0 8.90339341 0
0 5040 -6 -5.38297907 0
0 5067 6.56263535 18.2924152 0
0 9002 0 -6.87531762 0
0 2153 0 4.1873198 0
0 5044 0.5 0.431370687 0
5 5040 -5.38297907 -6 0
5 5128 0 1 0
5 5129 79.6819616 100 0
5 5130 3 0 0
5 5131 36.9318644 0 0
5 5132 1.04158967 0 0
5 3004 6.02595419 0 0
5 3003 17.6886758 0 0
5 3001 7 0 0
5 3002 1327.56364 20000 0
5 4002 8.87723022 30 0
5 4005 46.3738812 0 0
5 4016 18.4729391 5 0
5 4017 201.373281 200 0
5 4018 24.6406553 80 0
5 3000 1 0 0
5 3006 8.90339341 0 0
5 1002 1 0 0
5 2033 33.5533639 29.4951143 0
5 2049 67.1067277 58.9902285 0
5 2033 29.4951143 29.2809392 0
5 2049 58.9902285 58.5618784 0
5 2033 29.2809392 29.2665801 0
5 2049 58.5618784 58.5331602 0
5 2033 29.2665801 29.2656041 0
5 2049 58.5331602 58.5312081 0
generation 3 seed 5990384458035457731 parent 7137284083758632173
Filter on, Velocity -> Op1 FM, Pressure -> Xmod, Murkline out, Macro 1 -> Fold
0 3001 0 10 1
0 3002 20000 3114.83996 1
0 3003 0 23.6889889 1
0 3004 0 14.9204296 1
1 2001 0 0.649043036 1
1 2129 0 1 1
0 5032 0 1 1
1 2134 0 0.878141138 1
1 2017 0 0.619842972 1
0 2000 1 2 1
1 2050 0 -0.234763435 1
1 2033 0 0.673355334 1
0 2019 0 1 1
0 2020 1 5.19 1
0 3000 0 2 1
0 4003 200 1564.53923 1
0 2152 0 12.5615983 1
0 5067 18.2924152 0 1
0 5068 5 0.1 1
0 2131 0 8.30063261 1
0 2132 2 3 1
0 9000 100 47.2397209 0
0 3006 0 5.05480359 0
0 10006 2.00000009 3.94298524 0
0 2034 -46.2834839 -37.5943911 0
0 4002 30 24.9056295 0
0 2153 4.1873198 11.0802461 0
0 4005 0 5.95366465 0
0 10000 4 5.02762687 0
0 9001 683.680053 426.54252 0
5 4003 1564.53923 1500 0
5 3003 23.6889889 0 0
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
5 2146 1 0 0
5 2000 2 1 0
5 3001 0 1 0
5 4000 1120.94865 400 0
5 3000 2 0 0
generation 2 seed 18039769528926016880 parent 10985571237390506868
Meshtide mode, Grindel out, Wheel -> Op1 FM, LFO 1 -> Warp 2, Wheel -> Q
0 5098 3 1 1
0 5105 0 33.4953958 1
0 5106 0.25 0.330699504 1
0 5107 20 22.4718987 1
0 5128 0 1 1
1 2001 0 0.350724484 1
1 2018 0 -0.174257024 1
1 3003 0 0.542580563 1
0 3005 100 100 1
0 2033 25 46.8187826 1
0 4002 76.0465672 100 1
0 2032 1 2 1
0 1002 0 2 1
1 2002 0 0.497103402 1
0 2017 70 87.0964839 1
0 2049 65 45.2887783 1
0 2039 0 0.494793519 1
0 7004 47.4241008 42.7999737 0
0 4005 0 10.0053363 0
0 7003 28.1070885 33.5023805 0
0 7000 2 1.31530027 0
0 2151 0 5.17450345 0
0 5097 100 95.7027645 0
0 3002 3000 4345.63536 0
0 7005 50 53.7487155 0
5 5128 1 0 0
generation 3 seed 1154078579312695762 parent 18039769528926016880
Op2 -> Op3, Detune, Attack, LFO 1 -> Fold, Velocity -> Warp 2
0 2128 10 10 1
4 2128 9482 11530 1
0 2017 87.0964839 42.7993498 1
0 2131 0 13.8270593 1
0 4000 400 1998.33071 1
1 2134 0 -0.237596571 1
1 2018 0 0.236690696 1
0 2035 0 1 1
0 2036 1 1.41 1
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
1 3002 0 -0.174159831 1
0 5096 0 1 1
1 2001 0 0.345254812 1
1 2050 0 0.431835358 1
0 2145 44.0005572 100 1
0 5130 6 3 1
0 5131 23.5438208 32.1076668 1
0 5132 2.73876691 11.0972971 1
0 5133 0 0 1
0 2146 0 1 1
0 3001 1 8 1
0 4001 200 45.8531481 1
0 2051 0 1 1
0 2052 1 0.994469525 1
0 3004 0 40.2960478 1
0 2033 46.8187826 82.4023911 1
0 3000 0 2 1
0 7000 1.31530027 0.758634298 0
0 4005 10.0053363 22.9123438 0
0 7005 53.7487155 47.6195039 0
0 2151 5.17450345 2.33602723 0
0 3006 0 -6.78261009 0
0 4006 0 6.17477152 0
0 7009 0 287.778155 0
0 10005 50 46.1046825 0
5 2146 1 0 0
5 5130 3 6 0
5 5131 32.1076668 23.5438208 0
5 5132 11.0972971 2.73876691 0
)"},
    };
    // Breeding runs fresh for each entry, and nothing is shared between entries except the
    // descriptor rig and the context.
    for (const LineGolden& g : goldens) {
        const std::string actual = lineage(g.root, g.foci, context);
        // EXPECT rather than ASSERT, so a mismatch in one sound still lets the other sounds be
        // compared, each labelled by its name.
        EXPECT_EQ(actual, g.expected) << g.name;
        // To re-record after an intended change of breeding, check the lines by hand.
        if (std::getenv("ZV_PRINT_GOLDENS")) std::printf("=== %s\n%s", g.name, actual.c_str());
    }
}

// Two trees, each in its own golden file: parents, seeds and every booked change of every node.
TEST(LineageGoldens, TreesOfDescendantsGrownFromFixedSeeds) {
    // As in the lineage test, this rig only supplies descriptors.
    ParameterRig descriptors;
    const Context context{&descriptors, {true, true, true, true, true, true, true, true}};
    // The tree's seed is separate from the root genome's own seed; both are inputs to growTree, so
    // changing either changes the recorded file.
    struct TreeGolden {
        const char* file;
        Genome root;
        uint64_t seed;
    };
    // tree-keys.txt and tree-pad.txt each hold the text produced for one root.
    const std::vector<TreeGolden> goldens{
        {"tree-keys.txt", sound(keysWithEffects, 2026), 0x7EE5EED},
        {"tree-pad.txt", sound(shiftedPad, 0xFEED), 42},
    };
    for (const TreeGolden& g : goldens) {
        // A new tree is built for every entry, so nodes grown for one root never appear in the
        // other's text.
        DescendantTree tree(1, 1);
        tree.growTree(g.root, g.seed, context, 0);
        const std::string actual = treeText(tree);
        // ZV_GENETICS_GOLDENS must be defined at build time as a string naming the directory of
        // the golden files; otherwise this line does not compile.
        const std::string path = std::string(ZV_GENETICS_GOLDENS) + "/" + g.file;
        // The comparison runs before any recording, so a run with ZV_RECORD_GOLDENS set still
        // reports the old mismatch once before the file is rewritten.
        EXPECT_EQ(actual, fileText(path)) << path;
        // To re-record after an intended change of breeding, check the trees by hand.
        if (std::getenv("ZV_RECORD_GOLDENS")) std::ofstream(path, std::ios::binary) << actual;
    }
}

} // namespace
