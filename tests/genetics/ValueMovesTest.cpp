// The frame and operator moves of the value-move catalogue: which moves a sound is offered, in
// which order and with which weights, and that each move changes only what it books.

#include "genetics/ValueMoves.h"
#include "core/ParameterRig.h"
#include "genetics/GenomeBridge.h"
#include "genetics/Roles.h"
#include "platform/ovsp/ovsp_grindel_vocabulary.h"
#include "platform/ovsp/ovsp_meshtide_vocabulary.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <initializer_list>
#include <limits>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using namespace zorvalinth::genetics;
using namespace zorvalinth::genetics::detail;
using ValueOffer = std::pair<std::string, double>; // label, weight

// The kinds 0 .. count - 1 of an effect's vocabulary (its types or modes) but those left out: the
// values a move that switches the kind may land on.
std::set<double> kindsBut(int count, std::initializer_list<int> leftOut) {
    std::set<double> kinds;
    for (int k = 0; k < count; ++k)
        if (std::find(leftOut.begin(), leftOut.end(), k) == leftOut.end()) kinds.insert(k);
    return kinds;
}

struct CatalogueFixture : testing::Test {
    zorvalinth::ParameterRig rig;
    Context context{&rig, {true, true, true, true, true, true, true, true}};

    std::vector<Move> collect(const Genome& g, int generation = 1) {
        return collect(g, g, generation);
    }
    std::vector<Move> collect(const Genome& g, const Genome& parent, int generation = 1) {
        std::vector<Move> out;
        collectValueMoves(g, analyseRoles(g), context, scalesFor(generation), parent, out);
        return out;
    }
    std::vector<ValueOffer> offers(const Genome& g, int generation = 1) {
        std::vector<ValueOffer> out;
        for (const Move& m : collect(g, generation))
            out.emplace_back(m.label, m.weight);
        return out;
    }
    // Weight of the first move with this label; 0 when none is offered.
    double weightOf(const Genome& g, const std::string& label) {
        for (const Move& m : collect(g))
            if (m.label == label) return m.weight;
        return 0.0;
    }
    std::vector<std::string> labels(const Genome& g) {
        std::vector<std::string> out;
        for (const Move& m : collect(g))
            out.push_back(m.label);
        return out;
    }

    // Algorithm 10 (a chain into operator 4) with a fixed first operator, a free second one, a
    // silent third and an active sub oscillator.
    Genome busy() {
        rig.setValue(2128, 9);
        rig.setValue(2129, 50);
        const double levels[4] = {30, 60, 0, 90};
        for (int op = 0; op < 4; ++op)
            rig.setValue(2001 + 16 * op, levels[op]);
        rig.setValue(2003, 2);
        rig.setValue(2019, 1);
        rig.setValue(2020, 2.3);
        rig.setValue(2145, 20);
        return captureGenome(rig);
    }
};

TEST_F(CatalogueFixture, ADefaultSound) {
    // Algorithm 1: four carriers, operator 1 at 100 (the pitch anchor) and operator 4 at 80.
    const std::vector<ValueOffer> expected{
        {"Warp 1", 3},
        {"Op2 in", 3},
        {"Op3 in", 3},
        {"Warp 4", 3},
        {"Op4 out", 1},
        {"Op4 ratio", 2},
        {"Op4 unison beat", 1.5},
        {"Op1 up, Op4 down", 1},
        {"Op4 up, Op1 down", 1},
        // The oscillator: no edge, so no FM depth move; fold off, so "Fold on".
        {"Regen on", 1.2},
        {"Fold on", 2.5},
        {"Detune", 1.5},
        {"Range", 1},
        {"Algorithm 1 -> ?", 1},
        // Sub and noise off, filter off, a plucked envelope, poly voice on the VCA.
        {"Sub in", 2},
        {"Noise in", 1.5},
        {"Filter on", 3},
        {"Attack", 2},
        {"Decay", 3},
        {"Sustain", 3},
        {"Release", 2},
        {"Pluckier", 2},
        {"Fall curve", 0.5},
        {"Attack curve", 0.5},
        {"Pad", 1},
        // Every effect bypassed: only switching one in.
        {"Effect in", 2.5},
        {"Velocity", 0.5},
        {"LPG", 0.3},
        {"Mono", 0.3},
    };
    const Genome g = captureGenome(rig);
    EXPECT_EQ(offers(g), expected);
    const std::vector<Move> moves = collect(g);
    EXPECT_EQ(moves[1].ids, (std::vector<uint32_t>{2017, 2016, 2023}));
    EXPECT_EQ(moves[6].ids, (std::vector<uint32_t>{2051, 2052}));
    EXPECT_EQ(moves[6].group, 7);
    for (size_t i = 0; i < 14; ++i) {
        EXPECT_EQ(moves[i].category, i < 9 ? Operators : Oscillator) << moves[i].label;
        EXPECT_TRUE(moves[i].flag);
    }
    EXPECT_FALSE(moves[17].flag) << "envelope times are not flagged";
    EXPECT_EQ(moves.back().category, Voice);
    EXPECT_EQ(moves.back().group, 6);
}

TEST_F(CatalogueFixture, ABusySound) {
    const std::vector<ValueOffer> expected{
        {"Op1 FM +", 4},
        {"Op1 FM -", 3},
        {"Op1 FM out", 1.5},
        {"Warp 1", 2},
        {"Op1 octave", 0.5},
        {"Op2 FM +", 4},
        {"Op2 FM -", 3},
        {"Op2 FM out", 1.5},
        {"Warp 2", 2},
        {"Op2 beat", 1},
        {"Op2 fine", 1},
        {"Op2 harmonic", 0.4},
        {"Op3 FM in", 3},
        {"Op3 beat", 1},
        {"Op3 ratio", 4},
        {"Op3 inharmonic", 1},
        {"Warp 4", 3},
        {"FM deeper", 2},
        {"FM shallower", 1.5},
        {"Regen on", 1.2},
        {"Fold on", 2.5},
        {"Detune", 1},
        {"Range", 1},
        {"Algorithm 10 -> ?", 1},
        {"Sub", 2},
        {"Sub out", 0.6},
        {"Sub type", 0.7},
        {"Sub warp", 1},
        {"Noise in", 1.5},
        {"Filter on", 3},
        {"Attack", 2},
        {"Decay", 3},
        {"Sustain", 3},
        {"Release", 2},
        {"Pluckier", 2},
        {"Fall curve", 0.5},
        {"Attack curve", 0.5},
        {"Pad", 1},
        {"Effect in", 2.5},
        {"Velocity", 0.5},
        {"LPG", 0.3},
        {"Mono", 0.3},
    };
    EXPECT_EQ(offers(busy()), expected);
    const std::vector<Move> later = collect(busy(), 3);
    EXPECT_EQ(later[2].weight, 2.0) << "FM out grows with the boldness";
    EXPECT_EQ(later[15].weight, 2.0) << "so does inharmonic";
}

TEST_F(CatalogueFixture, OscillatorMovesFollowTheGraphAndTheFold) {
    // Every edge of a custom graph set, operators 3 and 4 heard: no edge to add; removing
    // 3 -> 4 needs operator 3 heard (it has no other edge), 1 -> 2 is always possible.
    Genome full = captureGenome(rig);
    full.set(2128, 10);
    full.graphEdges = 0b111111;
    full.graphAudible = 0b1000;
    std::vector<std::string> l = labels(full);
    const auto count = [&](const std::string& label) {
        return std::count(l.begin(), l.end(), label);
    };
    EXPECT_EQ(count("Op1 -> Op2"), 0);
    EXPECT_EQ(count("no Op1 -> Op2"), 1);
    EXPECT_EQ(count("no Op3 -> Op4"), 0);
    full.graphAudible = 0b1100;
    l = labels(full);
    EXPECT_EQ(count("no Op3 -> Op4"), 1);
    EXPECT_EQ(count("Algorithm 11 -> ?"), 0); // Custom has no stock neighbours

    // Fold thresholds with a heard carrier; the fold mode from 15 up.
    Genome g = captureGenome(rig);
    for (const auto& [fold, on, adjust, off, mode] :
         std::vector<std::tuple<double, int, int, int, int>>{
             {0, 1, 0, 0, 0}, {0.5, 0, 1, 1, 0}, {12, 0, 1, 0, 0}, {15, 0, 1, 0, 1}}) {
        g.set(2134, fold);
        l = labels(g);
        EXPECT_EQ(count("Fold on"), on) << fold;
        EXPECT_EQ(count("Fold"), adjust) << fold;
        EXPECT_EQ(count("Fold off"), off) << fold;
        EXPECT_EQ(count("Fold mode"), mode) << fold;
    }

    EXPECT_EQ(algorithmNeighbours(5).far, (std::vector<int>{3, 4, 6, 8}));
    EXPECT_TRUE(algorithmNeighbours(5).near.empty());
    EXPECT_EQ(algorithmNeighbours(1).near, (std::vector<int>{0, 2, 3, 4}));
    EXPECT_TRUE(algorithmNeighbours(10).near.empty() && algorithmNeighbours(10).far.empty());
}

TEST_F(CatalogueFixture, FilterEnvelopeAndVoiceSectionsFollowTheSound) {
    Genome g = captureGenome(rig);
    std::vector<std::string> l;
    const auto has = [&](const std::string& label) {
        return std::count(l.begin(), l.end(), label) > 0;
    };
    g.set(3001, 1); // SVF LP: nudges, resonance, drive, flavour while Q < 80
    g.set(3002, 20000);
    l = labels(g);
    for (const char* label : {"Filter darker", "Filter brighter", "Resonance", "Filter drive",
                              "Filter flavor", "Filter off"})
        EXPECT_TRUE(has(label)) << label;
    EXPECT_FALSE(has("Filter on"));
    g.set(3003, 80);
    g.set(3002, 100); // dark: never switched off by a move
    l = labels(g);
    EXPECT_FALSE(has("Filter flavor"));
    EXPECT_FALSE(has("Filter off"));
    EXPECT_EQ(filterFlavours(1), (std::vector<int>{8, 10}));
    EXPECT_EQ(filterFlavours(4), (std::vector<int>{7}));
    EXPECT_EQ(filterFlavours(11), (std::vector<int>{2, 9}));
    EXPECT_TRUE(filterFlavours(6).empty());
    EXPECT_TRUE(filterFlavours(3).empty());

    g.set(4000, 300); // "Pad" up to 300 ms, "Keys" above
    EXPECT_TRUE(has("Pad") || (l = labels(g), has("Pad")));
    g.set(4000, 300.1);
    l = labels(g);
    EXPECT_TRUE(has("Keys"));
    g.set(4002, 40); // exactly 40: neither pluckier nor more sustain
    l = labels(g);
    EXPECT_FALSE(has("Pluckier"));
    EXPECT_FALSE(has("More sustain"));
    EXPECT_FALSE(has("Env 2 attack"));
    g.setRouting(2, 3002, 0.3);
    l = labels(g);
    EXPECT_TRUE(has("Env 2 attack"));
    EXPECT_TRUE(has("Env 2 curve"));

    for (const auto& [mode, expected] : std::vector<std::pair<int, std::vector<std::string>>>{
             {0, {"Mono"}}, {1, {"Retrig", "Poly"}}, {2, {"Mono", "Poly"}}}) {
        g.set(1002, mode);
        std::vector<std::string> voice;
        for (const Move& m : collect(g))
            if (m.group == 6) voice.push_back(m.label);
        EXPECT_EQ(voice, expected) << mode;
    }
    for (const auto& [stage, expected] : std::vector<std::pair<int, std::vector<std::string>>>{
             {0, {"LPG"}}, {1, {"VCA", "LPG both"}}, {2, {"VCA", "LPG gate"}}}) {
        g.set(3000, stage);
        std::vector<std::string> stages;
        for (const Move& m : collect(g))
            if (m.group == 5) stages.push_back(m.label);
        EXPECT_EQ(stages, expected) << stage;
    }
    g.set(3000, 0);
    g.set(4003, 5001); // a long release: no low-pass gate
    l = labels(g);
    EXPECT_FALSE(has("LPG"));
}

TEST_F(CatalogueFixture, ModulatorMovesOnlyForRoutedModulators) {
    Genome g = captureGenome(rig);
    const auto modulation = [&](const Genome& genome) {
        std::vector<std::string> out;
        for (const Move& m : collect(genome))
            if (m.category == Modulation) out.push_back(m.label);
        return out;
    };
    EXPECT_TRUE(modulation(g).empty()); // nothing routed: nothing offered

    g.setRouting(3, 2007, 0.01); // LFO 1 into a pitch, retriggered on each note
    g.set(7007, 1);
    g.setRouting(4, 5045, 0.1); // LFO 2 into an effect only, synced
    g.set(7017, 1);
    g.setRouting(25, 3002, 0.2); // function generator 1 through its end of rise
    g.setRouting(28, 3002, 0.2); // the sequencer through its gate only
    g.set(10003, 0);
    const std::vector<std::string> expected{
        "LFO 1 rate",  "LFO 1 shape",     "LFO 1 skew",      "LFO 1 warp",     "LFO 1 phase",
        "LFO 1 delay", "LFO 1 retrigger", "LFO 1 sync",      "LFO 2 division", "LFO 2 shape",
        "LFO 2 skew",  "LFO 2 warp",      "LFO 2 retrigger", "LFO 2 sync",     "Func 1 rise",
        "Func 1 fall", "Func 1 response", "Func 1 cycles",   "Seq steps",      "Seq rate",
        "Seq length",  "Seq direction",   "Seq gate",        "Seq slew",
    };
    std::vector<std::string> offered;
    for (const std::string& label : modulation(g)) // leave out the routing moves
        if (label.find("->") == std::string::npos && label.find("vibrato") == std::string::npos &&
            label.find("tremolo") == std::string::npos && label.find("blip") == std::string::npos &&
            label.find("arpeggio") == std::string::npos)
            offered.push_back(label);
    EXPECT_EQ(offered, expected);

    // The vibrato range holds the free LFO rate of a pitch routing.
    const std::vector<Move> moves = collect(g);
    const auto rate = std::find_if(moves.begin(), moves.end(),
                                   [](const Move& m) { return m.label == "LFO 1 rate"; });
    ASSERT_NE(rate, moves.end());
    for (uint64_t seed = 1; seed <= 8; ++seed) {
        Genome h = g;
        Rng rng(seed);
        rate->apply(h, rng);
        EXPECT_GE(h.get(7000, 0), 3.5);
        EXPECT_LE(h.get(7000, 0), 7.5);
    }
}

TEST_F(CatalogueFixture, EveryMoveChangesOnlyWhatItBooks) {
    // Every effect on, both phaser sections too: each effect's own moves and mode switches.
    Genome effects = captureGenome(rig);
    for (uint32_t e = 0; e < 6; ++e)
        effects.set(5000 + 32 * e, 0);
    effects.set(5130, ovsp_grindel::kDegrade);
    effects.set(5167, 1);
    effects.set(5172, 1);
    for (const Genome& g : {captureGenome(rig), busy(), effects}) {
        const std::vector<Move> moves = collect(g);
        for (uint64_t seed = 1; seed <= 5; ++seed)
            for (const Move& m : moves) {
                SCOPED_TRACE(m.label);
                Genome child = g;
                Rng rng(seed);
                m.apply(child, rng);
                ASSERT_FALSE(child.changes.empty());
                std::set<uint32_t> booked;
                for (const Change& c : child.changes) {
                    EXPECT_EQ(c.byMove, 1);
                    booked.insert(c.id);
                }
                for (const auto& [id, value] : child.values) {
                    const bool changed =
                        value != g.get(id, std::numeric_limits<double>::quiet_NaN());
                    EXPECT_TRUE(!changed || booked.count(id)) << id << " changed without a Change";
                }
                for (uint32_t id : booked)
                    EXPECT_NE(std::find(m.ids.begin(), m.ids.end(), id), m.ids.end())
                        << id << " is not among the move's ids";
                EXPECT_EQ(child.routings.size(), g.routings.size());
            }
    }
}

TEST_F(CatalogueFixture, OperatorRowsFollowLevelsAndModes) {
    Genome g = captureGenome(rig);
    g.graphEdges = 0b000100; // operator 1 modulates operator 4
    g.graphAudible = 0b1000;
    g.set(2129, 50);
    g.set(2001, 4);
    EXPECT_EQ(labels(g)[0], "Op1 FM in") << "level 0.04";
    g.set(2001, 5);
    EXPECT_EQ(labels(g)[0], "Op1 FM +") << "level 0.05";

    g.set(2129, 5); // Xmod below 0.1: no modulator rows
    for (const std::string& label : labels(g))
        EXPECT_EQ(label.rfind("Op1", 0), std::string::npos) << label;

    Genome free = captureGenome(rig);
    free.set(2003, 1);
    free.set(2004, 2.01);
    EXPECT_EQ(weightOf(free, "Op1 fine"), 0.6) << "close to a whole ratio: detune it";
    EXPECT_EQ(weightOf(free, "Op1 harmonic"), 0.0);
    free.set(2004, 0.3);
    EXPECT_EQ(weightOf(free, "Op1 fine"), 1.0);
    EXPECT_EQ(weightOf(free, "Op1 harmonic"), 0.4);
    for (const Move& m : collect(free))
        if (m.label == "Op1 harmonic") {
            Rng rng(1);
            m.apply(free, rng);
        }
    EXPECT_EQ(free.get(2004, -1), 0.5) << "0.3 rounds to 0; the harmonic is at least 0.5";
}

TEST_F(CatalogueFixture, PairsOfCarriers) {
    Genome g = captureGenome(rig);
    for (int op = 0; op < 4; ++op)
        g.set(2001 + 16 * op, 50);
    for (int op = 0; op < 4; ++op)
        g.set(2000 + 16 * op, op + 1); // ratios 1, 2, 3, 4: no unison
    int upDown = 0;
    for (const std::string& label : labels(g))
        upDown += label.find(" up, ") != std::string::npos;
    EXPECT_EQ(upDown, 12) << "every ordered pair";

    g.set(2032, 1); // operator 3 at operator 1's ratio; operator 1 is the pitch anchor
    int unison = 0;
    for (const std::string& label : labels(g))
        if (label.find("unison beat") != std::string::npos) {
            ++unison;
            EXPECT_EQ(label, "Op3 unison beat");
        }
    EXPECT_EQ(unison, 1);

    // Operators 1 and 2 at one ratio; operator 2 is the pitch anchor (operator 1 is too quiet
    // to anchor), so operator 1 gets the beat, unless the sub oscillator follows it.
    Genome pair = captureGenome(rig);
    const double levels[4] = {15, 100, 0, 0};
    for (int op = 0; op < 4; ++op) {
        pair.set(2001 + 16 * op, levels[op]);
        pair.set(2000 + 16 * op, 2);
    }
    EXPECT_EQ(weightOf(pair, "Op1 unison beat"), 1.5);
    pair.set(2145, 20);
    EXPECT_EQ(weightOf(pair, "Op1 unison beat"), 0.0);
    pair.set(2145, 0);
    pair.routings.push_back({7, 2145, 0.5});
    EXPECT_EQ(weightOf(pair, "Op1 unison beat"), 0.0) << "a modulated sub level counts as active";
}

TEST_F(CatalogueFixture, EffectMovesOfAReferenceChain) {
    // Delay (free times), hall reverb and a tube-clip distortion on: three effects, so no
    // "Effect in"; the compressor, the four-way modulation and the phaser are bypassed.
    Genome g = captureGenome(rig);
    g.set(5032, 0);
    g.set(5036, 0);
    g.set(5064, 0);
    g.set(5066, 2);
    g.set(5128, 0);
    g.set(5130, ovsp_grindel::kTubeClip);
    const std::vector<ValueOffer> expected{
        {"Murkline mix", 2},     {"Murkline out", 0.8},   {"Murl regen", 1.5},
        {"Murl wow", 1},         {"Murl low cut", 0.8},   {"Murl high cut", 0.8},
        {"Murl saturation", 1},  {"Murl width", 0.7},     {"Murl time L", 0.8},
        {"Murl time R", 0.8},    {"Halvane mix", 2},      {"Halvane out", 0.8},
        {"Reverb time", 1.5},    {"Reverb size", 1},      {"Pre-delay", 0.8},
        {"Reverb type", 0.5},    {"Reverb tone", 0.4},    {"Reverb tone", 0.4},
        {"Grindel mix", 2},      {"Grindel out", 0.8},    {"Grindel amount", 1.5},
        {"Grindel knob 2", 0.8}, {"Grindel knob 3", 0.8}, {"Grindel type", 1.5},
    };
    const auto effectOffers = [&](const Genome& genome) {
        std::vector<ValueOffer> out;
        for (const Move& m : collect(genome))
            if (m.category == Effects) out.emplace_back(m.label, m.weight);
        return out;
    };
    EXPECT_EQ(effectOffers(g), expected);
    for (const Move& m : collect(g)) {
        if (m.category != Effects) continue;
        EXPECT_TRUE(m.flag) << m.label;
        const int group = m.label.ends_with(" out") ? 3 : m.label.ends_with(" type") ? 4 : 0;
        EXPECT_EQ(m.group, group) << m.label;
    }

    Genome moved = g; // effects are visited by identity, not by chain slot
    moved.effectOrder = {2, 5, 0, 1, 3, 4};
    EXPECT_EQ(effectOffers(moved), expected);

    Genome synced = g; // a synced delay moves its two divisions instead of its times
    synced.set(5036, 1);
    std::vector<uint32_t> times;
    for (const Move& m : collect(synced))
        if (m.label.rfind("Murl time", 0) == 0) times.push_back(m.ids[0]);
    EXPECT_EQ(times, (std::vector<uint32_t>{5037, 5038}));

    Genome bypassed = captureGenome(rig);
    std::vector<Move> only;
    for (Move& m : collect(bypassed))
        if (m.category == Effects) only.push_back(std::move(m));
    ASSERT_EQ(only.size(), 1u);
    EXPECT_EQ(only[0].label, "Effect in");
    EXPECT_EQ(only[0].ids.size(), 192u);
    EXPECT_EQ(only[0].group, 3);
}

// Everything the move with this label can make of the id, over a run of seeds.
struct Outcomes {
    double lowest = 1e300;
    double highest = -1e300;
    std::set<double> values;
};

TEST_F(CatalogueFixture, EffectRangesFollowTheParent) {
    const auto outcomes = [&](const Genome& g, const Genome& parent, const std::string& label,
                              uint32_t id) {
        Outcomes out;
        for (const Move& m : collect(g, parent)) {
            if (m.label != label) continue;
            for (uint64_t seed = 1; seed <= 200; ++seed) {
                Genome child = g;
                Rng rng(seed);
                m.apply(child, rng);
                const double v = child.get(id, 0);
                out.lowest = std::min(out.lowest, v);
                out.highest = std::max(out.highest, v);
                out.values.insert(v);
            }
        }
        return out;
    };
    Genome g = captureGenome(rig);
    g.set(5032, 0);
    g.set(5033, 65);
    g.set(5040, -5);
    g.set(5064, 0);
    g.set(5066, 0);
    g.set(5068, 9);
    g.set(5096, 0);
    g.set(5098, 3);
    g.set(5117, -28);
    Genome parent = g;

    // The delay's feedback: its loop 4 dB under unity (the regen 4 dB under 1 / 1.5, the slope of
    // the line input's shaper), or the parent's loop where that is hotter, up to 1 dB under unity.
    parent.set(5040, -10);
    EXPECT_NEAR(outcomes(g, parent, "Murl regen", 5040).highest, -7.521825, 1e-6);
    parent.set(5040, -6);
    EXPECT_NEAR(outcomes(g, parent, "Murl regen", 5040).highest, -6, 1e-6);
    parent.set(5040, 0);
    EXPECT_NEAR(outcomes(g, parent, "Murl regen", 5040).highest, -4.521825, 1e-6);
    EXPECT_DOUBLE_EQ(outcomes(g, parent, "Murkline mix", 5033).highest, 70);
    parent.set(5033, 80);
    EXPECT_GT(outcomes(g, parent, "Murkline mix", 5033).highest, 70);
    EXPECT_LE(outcomes(g, parent, "Murkline mix", 5033).highest, 80);

    // The plate keeps 9.9 whatever the parent; the rooms allow 7 or the parent's longer time.
    EXPECT_GT(outcomes(g, parent, "Reverb time", 5068).highest, 9);
    g.set(5066, 2);
    parent.set(5068, 5);
    EXPECT_DOUBLE_EQ(outcomes(g, parent, "Reverb time", 5068).highest, 7);

    parent.set(5117, 10); // the frequency shift: within +-30, or the parent's wider shift
    EXPECT_DOUBLE_EQ(outcomes(g, parent, "Shift amount", 5117).lowest, -30);
    parent.set(5117, -50);
    EXPECT_LT(outcomes(g, parent, "Shift amount", 5117).lowest, -30);
    EXPECT_GE(outcomes(g, parent, "Shift amount", 5117).lowest, -50);

    // The shifter's feedback: its loop 4 dB under unity (44.5 %: its regen gain times the
    // limiter's slope, the differentiator's peak and sqrt 2 out of quadrature), or the parent's
    // hotter loop.
    parent.set(5118, 10);
    EXPECT_NEAR(outcomes(g, parent, "Shift regen", 5118).highest, 44.492781, 1e-5);
    parent.set(5118, 60);
    EXPECT_NEAR(outcomes(g, parent, "Shift regen", 5118).highest, 60, 1e-5);

    // Nerd Rage's decay: its replay 4 dB quieter a pass (39.3 %); another type's knob 2 is free.
    g.set(5128, 0);
    g.set(5130, ovsp_grindel::kNerdRage);
    g.set(5132, 35);
    EXPECT_NEAR(outcomes(g, g, "Grindel knob 2", 5132).highest, 39.251119, 1e-5);
    g.set(5130, ovsp_grindel::kWavy);
    EXPECT_GT(outcomes(g, g, "Grindel knob 2", 5132).highest, 45);

    // The four-way modulation switches to the other modes; the distortion to the other types
    // but Thru.
    g.set(5098, ovsp_meshtide::kDiffusor);
    EXPECT_EQ(outcomes(g, g, "Meshtide mode", 5098).values,
              kindsBut(ovsp_meshtide::kModeCount, {ovsp_meshtide::kDiffusor}));
    g.set(5128, 0);
    g.set(5130, ovsp_grindel::kTubeClip);
    EXPECT_EQ(
        outcomes(g, g, "Grindel type", 5130).values,
        kindsBut(ovsp_grindel::kAlgorithmCount, {ovsp_grindel::kThru, ovsp_grindel::kTubeClip}));
}

TEST(CatalogueFunctions, SmallHelpers) {
    Genome g;
    g.set(1, 2.5);
    g.set(2, -2.5);
    g.set(3, std::numeric_limits<double>::quiet_NaN());
    g.set(4, 1e12);
    g.set(5, -std::numeric_limits<double>::infinity());
    EXPECT_EQ(roundedValue(g, 1), 3);
    EXPECT_EQ(roundedValue(g, 2), -3);
    EXPECT_EQ(roundedValue(g, 3), 0);
    EXPECT_EQ(roundedValue(g, 4), 0);
    EXPECT_EQ(roundedValue(g, 5), 0);
    EXPECT_EQ(roundedValue(g, 6), 0);

    EXPECT_TRUE(isNearPowerOfTwo(4.05));
    EXPECT_FALSE(isNearPowerOfTwo(4.2));
    EXPECT_FALSE(isNearPowerOfTwo(0));
    EXPECT_FALSE(isNearPowerOfTwo(std::numeric_limits<double>::infinity()));
    EXPECT_TRUE(isNearThreeTimesPowerOfTwo(6));
    EXPECT_FALSE(isNearThreeTimesPowerOfTwo(5));

    Genome chain;
    chain.graphEdges = 41; // 0 -> 1 -> 2 -> 3
    chain.graphAudible = 0x8;
    const Roles r = analyseRoles(chain);
    EXPECT_EQ(firstCarrierFrom(r, 0), 3);
    EXPECT_EQ(firstCarrierFrom(r, 2), 3);
    EXPECT_EQ(firstCarrierFrom(r, 3), -1);
    Genome none;
    none.graphEdges = 0b000001; // 0 -> 1, nothing heard
    EXPECT_EQ(firstCarrierFrom(analyseRoles(none), 0), -1);

    Genome heard;
    heard.graphAudible = 0xF;
    heard.set(2001, 15);
    heard.set(2017, 14);
    EXPECT_EQ(audibleCarrierCount(analyseRoles(heard)), 1);
}

} // namespace
