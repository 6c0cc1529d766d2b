// The tree of descendants: an ancestor sound and 10 to 20 children over three generations,
// grown from one seed, named, laid out left to right by generation and revealed over time.
#pragma once

#include "genetics/Genome.h"
#include "genetics/LevelEstimate.h"
#include "genetics/Random.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace zorvalinth::genetics {

// Main thread only. Positions are in unscaled units of the tree area, whose upper-left corner
// lies 150 units right of and 50 units below the owner's; hit tests take the owner's scaled
// coordinates. Times are microseconds of a steady clock, passed in by the owner.
class DescendantTree {
public:
    // Space the owner keeps free around the tree area, in units.
    static constexpr float kSideMargin = 150;
    static constexpr float kTopMargin = 50;
    static constexpr float kBottomMargin = 32;
    static constexpr float kToggleRow = 26;
    static constexpr float kNodeHitRadius = 16;
    // The largest tree: a root, four children, eight grandchildren and eight extra children.
    static constexpr std::size_t kMaxNodes = 21;

    // Seeds both generators from the system's random device.
    DescendantTree();
    // Fixed generators, for reproducible names and fresh seeds.
    DescendantTree(uint64_t overlaySeed, uint32_t nameSeed);

    // Replaces the tree with one grown from `root` and `seed`; `context` rules the breeding.
    void growTree(const Genome& root, uint64_t seed, const Context& context, int64_t nowUs);
    // A new tree seed, from the generator that also draws the naming choices.
    [[nodiscard]] uint64_t freshSeed() { return overlayRng_.next64(); }

    // What a child keeps of its root's sound, which the words its name keeps must say: the voice
    // mode it plays ("Voice Mode" choice), and its colour and register against the root's by the
    // genetics' own estimate of the auditioned note (see detail::heardColour), each the child's
    // over the root's: its spectral centre, and the lowest of its heard partials.
    struct ChildSound {
        int voiceMode = 0;
        double centreRatio = 1.0;
        double registerRatio = 1.0;
    };
    // A colour word is kept where the centre has not moved its other way by more than this share
    // (the estimate's own scatter), a register word where the register has not moved its other
    // way by kRegisterKept or more.
    static constexpr double kColourKept = 0.1;
    static constexpr double kRegisterKept = 1.41; // a tritone
    [[nodiscard]] static ChildSound childSound(const Genome& child, const Genome& root,
                                               const ParameterRig* rig);

    // The name of a new child of a node named `parentName`: one of its kept words and a fresh one.
    // A kept word says only what the child keeps (see ChildSound): one naming a voice mode is
    // true of the one it plays (a child playing Poly is not named Mono after its parent), one
    // naming a colour or a register (see wordLean) holds where the child has not moved the other
    // way (a child darker than its root is not named Bright after it).
    [[nodiscard]] std::string nameChild(const std::string& parentName, const ChildSound& sound);
    // The words of a name that naming keeps: no filler words, only letters, "-" and "'".
    [[nodiscard]] static std::vector<std::string> nameWords(const std::string& name);

    // Places every node for an owner of `width` x `height` logical pixels at UI scale `scale`;
    // nothing happens at a scale of 0 or below.
    void layoutTree(float width, float height, float scale);

    // How far node i has appeared, 0..1: each generation 0.15 s after the one before.
    [[nodiscard]] float appearProgress(int i, int64_t nowUs) const;
    // The first node centred within 16 units of a point that is at least half shown, or -1.
    [[nodiscard]] int nodeAt(float px, float py, float scale, int64_t nowUs) const;
    // The category toggle under a point of an owner `height` high, or -1.
    [[nodiscard]] static int categoryAt(float px, float py, float height, float scale);
    // Top of the first toggle row in the owner's scaled coordinates.
    [[nodiscard]] static float togglesTop(float height, float scale);

    [[nodiscard]] const std::vector<GenomeNode>& nodes() const noexcept { return nodes_; }
    [[nodiscard]] int size() const noexcept { return static_cast<int>(nodes_.size()); }
    [[nodiscard]] int selected() const noexcept { return selected_; }
    void select(int node) noexcept { selected_ = node; }
    [[nodiscard]] int64_t growTime() const noexcept { return growTime_; }

private:
    void growChildren(int node, int count);

    // How the root is heard, worked out once a tree, for weighing its children (see ChildSound).
    detail::HeardColour rootColour_;

    std::vector<GenomeNode> nodes_;
    int selected_ = 0;
    int64_t growTime_ = 0;
    Context context_;
    detail::Rng overlayRng_;
    std::mt19937 nameRng_;
    detail::Rng treeRng_{0};
};

} // namespace zorvalinth::genetics
