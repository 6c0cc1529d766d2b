// The tree of descendants: its shape for fixed seeds, reproducible breeding, naming, the layout
// at two scales, the appear timing and the two hit tests.

#include "genetics/DescendantTree.h"
#include "core/ParameterRig.h"
#include "genetics/GenomeBridge.h"
#include "presets/PresetFile.h"
#include "presets/VoiceModeWords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace zorvalinth::genetics;

constexpr int64_t kGrown = 5'000'000; // the growth's time stamp in the tests, microseconds
// "Voice Mode" and its choices.
constexpr uint32_t kVoiceModeId = 1002;
constexpr int kPoly = 0, kMono = 1, kRetrig = 2;
constexpr int64_t kShown = kGrown + 1'000'000;

std::vector<int> parentsOf(const DescendantTree& tree) {
    std::vector<int> parents;
    for (const GenomeNode& n : tree.nodes())
        parents.push_back(n.parent);
    return parents;
}

bool contains(const std::vector<std::string>& words, const std::string& word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

// What every tree is: a root, 3 or 4 children with 1 or 2 children each, and 4 to 8 extra
// children of those grandchildren; generations follow the depth.
void expectTreeShape(const DescendantTree& tree) {
    const auto& nodes = tree.nodes();
    ASSERT_GE(nodes.size(), 11u);
    ASSERT_LE(nodes.size(), DescendantTree::kMaxNodes);
    EXPECT_EQ(tree.selected(), 0);
    EXPECT_EQ(nodes[0].parent, -1);
    EXPECT_EQ(nodes[0].genome.generation, 0);
    EXPECT_TRUE(nodes[0].genome.changes.empty());
    std::vector<int> children(nodes.size(), 0), perDepth(4, 0);
    for (size_t i = 1; i < nodes.size(); ++i) {
        const GenomeNode& n = nodes[i];
        ASSERT_GE(n.parent, 0);
        ASSERT_LT(n.parent, int(i));
        EXPECT_EQ(n.depth, nodes[size_t(n.parent)].depth + 1) << i;
        ASSERT_LE(n.depth, 3);
        EXPECT_EQ(n.genome.generation, n.depth) << i;
        EXPECT_FALSE(n.genome.name.empty());
        ++children[size_t(n.parent)];
        ++perDepth[size_t(n.depth)];
    }
    EXPECT_GE(children[0], 3);
    EXPECT_LE(children[0], 4);
    for (size_t i = 1; i < nodes.size(); ++i)
        if (nodes[i].depth == 1) {
            EXPECT_TRUE(children[i] == 1 || children[i] == 2) << i;
        }
    EXPECT_GE(perDepth[3], 4);
    EXPECT_LE(perDepth[3], 8);
}

struct TreeFixture : testing::Test {
    zorvalinth::ParameterRig rig;
    Context context{&rig, {true, true, true, true, true, true, true, true}};
    Genome root = [this] {
        Genome g = captureGenome(rig);
        g.name = "Glass Harbour";
        return g;
    }();
};

// Parents of every node in growth order, for fixed tree seeds: the root's 3 or 4 children, one
// or two each for them, then 4 to 8 extra children of grandchildren drawn from a pool.
TEST_F(TreeFixture, ShapesForFixedSeeds) {
    struct Case {
        uint64_t seed;
        std::vector<int> parents;
    };
    const Case cases[] = {
        {1, {-1, 0, 0, 0, 1, 2, 3, 3, 7, 5, 5, 5, 5, 5}},
        {42, {-1, 0, 0, 0, 0, 1, 2, 3, 4, 4, 9, 7, 5, 5, 5, 5, 7, 5}},
        {0xC0FFEE, {-1, 0, 0, 0, 0, 1, 2, 3, 4, 6, 5, 5, 6, 6, 6, 8, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        DescendantTree tree(7, 11);
        tree.growTree(root, c.seed, context, kGrown);
        EXPECT_EQ(parentsOf(tree), c.parents);

        expectTreeShape(tree);
        EXPECT_EQ(tree.nodes()[0].genome.seed, c.seed);
    }
}

// The same seed breeds the same children; with the same fixed generators the names repeat too.
TEST_F(TreeFixture, SameSeedSameTree) {
    DescendantTree a(3, 5), b(3, 5), other(4, 6);
    a.growTree(root, 99, context, kGrown);
    b.growTree(root, 99, context, kGrown);
    other.growTree(root, 99, context, kGrown);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_EQ(a.size(), other.size());
    bool namesDiffer = false;
    for (int i = 0; i < a.size(); ++i) {
        const Genome& ga = a.nodes()[size_t(i)].genome;
        EXPECT_EQ(ga.values, b.nodes()[size_t(i)].genome.values) << i;
        EXPECT_EQ(ga.values, other.nodes()[size_t(i)].genome.values) << i;
        EXPECT_EQ(ga.seed, other.nodes()[size_t(i)].genome.seed) << i;
        EXPECT_EQ(ga.description, other.nodes()[size_t(i)].genome.description) << i;
        EXPECT_EQ(ga.name, b.nodes()[size_t(i)].genome.name) << i;
        namesDiffer |= ga.name != other.nodes()[size_t(i)].genome.name;
    }
    EXPECT_TRUE(namesDiffer) << "names come from the naming generators, not from the tree seed";
    // A child differs from its parent by booked changes.
    EXPECT_FALSE(a.nodes()[1].genome.changes.empty());
    EXPECT_NE(a.nodes()[1].genome.values, a.nodes()[0].genome.values);
}

TEST_F(TreeFixture, AllCategoriesOffStillGrowsTheWholeShape) {
    Context off{&rig, {}};
    DescendantTree tree(1, 1);
    tree.growTree(root, 42, off, kGrown);
    expectTreeShape(tree);
    for (const GenomeNode& n : tree.nodes())
        for (const Change& c : n.genome.changes)
            EXPECT_EQ(c.byMove, 0) << "no move may be picked: " << c.id;
}

TEST(DescendantNames, WordsKept) {
    struct Case {
        const char* name;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"Bass of the Night", {"Bass", "Night"}},
        {"My Dad's Ask About Your Pad", {"Pad"}},
        {"  Warm   Pad ", {"Warm", "Pad"}},
        {"Lo-Fi Keys 2", {"Lo-Fi", "Keys"}},
        {"Rock'n Roll + Jazz & Soul", {"Rock'n", "Roll", "Jazz", "Soul"}},
        {"Pad\tWide", {}}, // only the space separates words
        {"303 Caf\xc3\xa9 R2D2", {}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DescendantTree::nameWords(c.name), c.words) << c.name;
}

TEST(DescendantNames, ChildNamesKeepAParentWord) {
    DescendantTree tree(2024, 17);
    for (int i = 0; i < 40; ++i) {
        const std::string one = tree.nameChild("Bass", {kPoly});
        const auto words = DescendantTree::nameWords(one);
        ASSERT_EQ(words.size(), 2u) << one;
        EXPECT_TRUE(words[0] == "Bass" || words[1] == "Bass") << one;

        const std::string two = tree.nameChild("Velvet Choir", {kPoly});
        const auto kept = DescendantTree::nameWords(two);
        ASSERT_EQ(kept.size(), 2u) << two;
        EXPECT_NE(contains(kept, "Velvet"), contains(kept, "Choir")) << two;

        const std::string many = tree.nameChild("Bass of the Night Drive", {kPoly});
        const auto pair = DescendantTree::nameWords(many);
        ASSERT_EQ(pair.size(), 2u) << many;
        EXPECT_TRUE(contains(pair, "Bass") || contains(pair, "Night") || contains(pair, "Drive"));

        const std::string none = tree.nameChild("303 808", {kPoly});
        EXPECT_EQ(DescendantTree::nameWords(none).size(), 1u) << none;
        EXPECT_EQ(none.find(' '), std::string::npos) << none;
    }
}

// A parent's word is kept only by a child it is true of: one naming a voice mode by a child that
// plays so ("Mono" by Mono and Retrig, "Legato" by Mono, "Poly" by Poly); one naming a colour or
// a register by a child whose estimate has not moved the other way (a tenth of the centre's
// ratio is the estimate's scatter; a register moved by a tritone or more is moved). A name left
// with no word takes the fresh word alone.
TEST(DescendantNames, AWordIsKeptOnlyWhereTheChildKeepsWhatItSays) {
    struct Case {
        const char* parent;
        const char* word;
        DescendantTree::ChildSound sound; // voice mode, centre and register over the root's
        bool kept;                        // may be kept: the draws keep it now and then
    };
    const Case cases[] = {
        {"Basic Mono Lead", "Mono", {kPoly}, false},
        {"Basic Mono Lead", "Mono", {kMono}, true},
        {"Basic Mono Lead", "Mono", {kRetrig}, true},
        {"Legato Strings", "Legato", {kRetrig}, false},
        {"Legato Strings", "Legato", {kMono}, true},
        {"Wide Poly Pad", "Poly", {kMono}, false},
        {"Wide Poly Pad", "Poly", {kPoly}, true},
        {"MONO", "MONO", {kPoly}, false},
        {"Mono-Synth Bass", "Mono-Synth", {kPoly}, false},
        {"Shining Saw", "Shining", {kPoly, 0.4}, false},
        {"Shining Saw", "Shining", {kPoly, 0.95}, true},
        {"Airy Tone", "Airy", {kPoly, 3.0}, true},
        {"Mellow Pad", "Mellow", {kPoly, 2.7}, false},
        {"Dark Voice", "Dark", {kPoly, 1.05}, true},
        {"Deep Drone", "Deep", {kPoly, 0.6}, true},
        {"Low Hum", "Low", {kPoly, 1.0, 2.0}, false},
        {"Low Hum", "Low", {kPoly, 3.0, 1.0}, true},
        {"Sub Floor", "Sub", {kPoly, 1.0, 1.5}, false},
        {"High Lead", "High", {kPoly, 1.0, 0.5}, false},
        {"High Lead", "High", {kPoly, 1.0, 2.0}, true},
    };
    DescendantTree tree(2024, 17);
    for (const Case& c : cases) {
        int kept = 0;
        for (int i = 0; i < 40; ++i) {
            const std::string name = tree.nameChild(c.parent, c.sound);
            const std::vector<std::string> words = DescendantTree::nameWords(name);
            kept += contains(words, c.word);
            if (DescendantTree::nameWords(c.parent).size() == 1) {
                EXPECT_EQ(words.size(), 1u) << c.parent << " -> " << name;
            }
        }
        EXPECT_EQ(kept > 0, c.kept) << c.parent << ", " << c.word << ": kept " << kept;
    }
}

// Trees grown from every factory preset whose name names a voice mode, from many seeds: every
// child's name and notes say only the voice mode it plays, whether the words are its parent's
// or fresh. Breeding moves a child to another mode often enough that some do.
TEST(DescendantNames, BredNamesAndNotesSayOnlyTheVoiceModeTheChildPlays) {
    const zorvalinth::ParameterRig rig;
    const Context context{&rig, {true, true, true, true, true, true, true, true}};
    int roots = 0, children = 0, moved = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(ZV_FACTORY_PRESETS)) {
        const std::string name = entry.path().stem().string();
        bool modeWord = false;
        for (const int mode : {kPoly, kMono, kRetrig})
            modeWord = modeWord || !zorvalinth::wordsTrueOfVoiceMode(name, mode);
        if (entry.path().extension() != ".ovpreset" || !modeWord) continue;
        ++roots;
        zorvalinth::ParameterRig loaded;
        ASSERT_FALSE(zorvalinth::applyPresetFile(loaded, entry.path(), nullptr)) << entry.path();
        Genome root = captureGenome(loaded);
        root.name = name;
        const int rootMode = int(std::lround(root.get(kVoiceModeId, 0.0)));
        for (uint64_t seed = 1; seed <= 8; ++seed) {
            DescendantTree tree(seed, uint32_t(seed));
            tree.growTree(root, seed, context, kGrown);
            for (int i = 1; i < tree.size(); ++i, ++children) {
                const Genome& child = tree.nodes()[size_t(i)].genome;
                const int mode = int(std::lround(child.get(kVoiceModeId, 0.0)));
                moved += mode != rootMode;
                EXPECT_TRUE(zorvalinth::wordsTrueOfVoiceMode(child.name, mode))
                    << name << ", tree " << seed << ": " << child.name << " plays " << mode;
                EXPECT_TRUE(zorvalinth::wordsTrueOfVoiceMode(child.description, mode))
                    << name << ", tree " << seed << ": \"" << child.description << "\" plays "
                    << mode;
            }
        }
    }
    EXPECT_GE(roots, 8);
    EXPECT_GT(moved, children / 20) << "of " << children;
    std::printf("%d children of %d presets named for a voice mode, %d playing another than their "
                "root\n",
                children, roots, moved);
}

// Positions in units do not depend on the scale: 1080 x 588 at 1x and 2160 x 1176 at 2x lay out
// alike. Columns 220 units apart from x 60; rows split the 506 units of height evenly, children
// ordered like their parents.
TEST_F(TreeFixture, LayoutAtOneAndTwoTimes) {
    DescendantTree tree(7, 11);
    tree.growTree(root, 42, context, kGrown);
    for (const float s : {1.0f, 2.0f}) {
        SCOPED_TRACE(s);
        tree.layoutTree(1080 * s, 588 * s, s);
        std::vector<int> perDepth(4, 0);
        for (const GenomeNode& n : tree.nodes())
            ++perDepth[size_t(n.depth)];
        std::vector<int> seen(4, 0);
        std::vector<float> lastParentY(4, -1.0f);
        for (int d = 0; d < 4; ++d) {
            std::vector<const GenomeNode*> column;
            for (const GenomeNode& n : tree.nodes())
                if (n.depth == d) column.push_back(&n);
            std::sort(column.begin(), column.end(),
                      [](const GenomeNode* a, const GenomeNode* b) { return a->y < b->y; });
            const float m = float(column.size());
            for (size_t j = 0; j < column.size(); ++j) {
                const GenomeNode& n = *column[j];
                EXPECT_FLOAT_EQ(n.x, 60.0f + 220.0f * float(d));
                EXPECT_NEAR(n.y, float(j + 1) * 506.0f / (m + 1.0f), 1e-3);
                const float parentY = n.parent < 0 ? 0.0f : tree.nodes()[size_t(n.parent)].y;
                EXPECT_GE(parentY, lastParentY[size_t(d)]) << "ordered like the parents";
                lastParentY[size_t(d)] = parentY;
            }
        }
        EXPECT_FLOAT_EQ(tree.nodes()[0].y, 253.0f);
        // The root at its centre in scaled coordinates, from the moment it is half shown.
        const float cx = s * (150 + 60), cy = s * (50 + 253);
        EXPECT_EQ(tree.nodeAt(cx + 15.9f * s, cy, s, kShown), 0);
        EXPECT_EQ(tree.nodeAt(cx + 16.5f * s, cy, s, kShown), -1);
    }
}

TEST_F(TreeFixture, NarrowOverlayCollapsesTheColumns) {
    DescendantTree tree(7, 11);
    tree.growTree(root, 42, context, kGrown);
    tree.layoutTree(400, 300, 1); // w = 100 units
    for (const GenomeNode& n : tree.nodes()) {
        EXPECT_GE(n.x, 60.0f);
        EXPECT_LE(n.x, 61.0f);
    }
    tree.layoutTree(0, 0, 1); // no room at all: every node at the corner
    for (const GenomeNode& n : tree.nodes())
        EXPECT_EQ(n.y, 0.0f);
    const float before = tree.nodes()[1].y;
    tree.layoutTree(1080, 588, 0); // no scale: nothing moves
    EXPECT_EQ(tree.nodes()[1].y, before);
}

// Each generation starts 0.15 s after the one before and takes 0.15 s; a node answers clicks
// only past half of it.
TEST_F(TreeFixture, AppearTimingGatesTheClicks) {
    DescendantTree tree(7, 11);
    tree.growTree(root, 42, context, kGrown);
    tree.layoutTree(1080, 588, 1);
    const GenomeNode& child = tree.nodes()[1];
    ASSERT_EQ(child.depth, 1);
    const float cx = 150 + child.x, cy = 50 + child.y;
    struct Case {
        int64_t afterUs;
        float rootProgress, childProgress;
        int hit;
    };
    const Case cases[] = {
        {0, 0.0f, 0.0f, -1},       {75'000, 0.5f, 0.0f, -1}, {224'000, 1.0f, 0.49333f, -1},
        {226'500, 1.0f, 0.51f, 1}, {300'000, 1.0f, 1.0f, 1}, {-10'000, 0.0f, 0.0f, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.afterUs);
        EXPECT_NEAR(tree.appearProgress(0, kGrown + c.afterUs), c.rootProgress, 1e-6);
        EXPECT_NEAR(tree.appearProgress(1, kGrown + c.afterUs), c.childProgress, 1e-5);
        EXPECT_EQ(tree.nodeAt(cx, cy, 1, kGrown + c.afterUs), c.hit);
    }
    EXPECT_EQ(tree.appearProgress(-1, kShown), 0.0f);
    EXPECT_EQ(tree.appearProgress(tree.size(), kShown), 0.0f);
}

// Eight rows of 26 units from x 14 to 150, centred in the height between the margins.
TEST(DescendantToggles, CategoryAt) {
    struct Case {
        float x, y, height, scale;
        int category;
    };
    // 588 high at 1x: usable 506, top = (506 - 208) / 2 + 50 = 199.
    const Case cases[] = {
        {14, 199, 588, 1, 0},           {149.9f, 199 + 25.9f, 588, 1, 0},
        {20, 199 + 26, 588, 1, 1},      {20, 199 + 7 * 26 + 1, 588, 1, 7},
        {20, 199 + 208, 588, 1, -1},    {20, 198.9f, 588, 1, -1},
        {13.9f, 250, 588, 1, -1},       {150, 250, 588, 1, -1},
        {28, 398 + 52 * 3, 1176, 2, 3}, {0, 0, 0, 1, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DescendantTree::categoryAt(c.x, c.y, c.height, c.scale), c.category)
            << c.x << ", " << c.y << " at " << c.scale;
}

} // namespace
