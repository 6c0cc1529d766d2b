// Over 500 bred sounds stay playable: five factory presets, each the root of 34 lines of three
// generations (child, grandchild, great-grandchild), every focus category in turn. Each child is
// applied to a plug-in instance and one note rendered: it is heard, stays finite, and keeps near
// its root's loudness. (Lives with the core suites because it needs whole plug-ins.)

#include "GenomeRendering.h"
#include "core/ParameterRig.h"
#include "genetics/GenomeBridge.h"
#include "genetics/Guards.h"
#include "genetics/Mutation.h"
#include "genetics/ParameterClasses.h"
#include "presets/PresetFile.h"
#include "tools/presetcheck/Loudness.h"

#include "genetics/DescendantTree.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <mutex>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace zorvalinth::genetics;

constexpr int kBlocks = 288; // 1.5 s at 48 kHz: through the slow attacks of pads and textures
constexpr double kQuietest = 0.063; // -24 dB under the root: heard, far from silence
// The loudness measure of the guards leaves out the filter, the output stage, the envelope
// shape and the effects (a reverb switched out, a frequency shifter's feedback raised), which
// drift further over three generations: recorded from -21 to +17 dB around the root. Far past
// that is a runaway, not a bred sound.
constexpr double kLoudest = 15.85; // +24 dB
constexpr int kLines = 34;
constexpr int kGenerations = 3;
// The sweeps over many presets and trees take a sample of them under the sanitizers.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// The sound of a preset file, as breeding takes it.
Genome presetGenome(const std::filesystem::path& file) {
    zorvalinth::ParameterRig rig;
    EXPECT_FALSE(zorvalinth::applyPresetFile(rig, file, nullptr)) << file;
    return captureGenome(rig);
}

Genome presetSound(const std::string& relative, uint64_t seed) {
    Genome g = presetGenome(std::string(ZV_FACTORY_PRESETS) + "/" + relative);
    g.seed = seed;
    return g;
}

double decibels(double ratio) {
    return 20.0 * std::log10(std::max(ratio, 1e-12));
}

TEST(BreedingRender, FiveHundredChildrenOfFivePresetsAreHeardFiniteAndInTheirRootsBand) {
    zorvalinth::ParameterRig descriptors;
    const Context context{&descriptors, {true, true, true, true, true, true, true, true}};
    // An FM bass, electric piano keys, an LFO wobble, a pad with modulators and three effects,
    // and a metallic texture.
    const char* const presets[] = {"Bass/Solid FM Bass", "Keys/Tine Piano",
                                   "Dubstep/Wobble Eighths", "Ambient/Distant Signal",
                                   "FX/Metal Texture"};

    int children = 0;
    int belowBand = 0;
    double quietest = 1e9;
    double loudest = 0.0;
    uint64_t seed = 100;
    for (const char* preset : presets) {
        SCOPED_TRACE(preset);
        const Genome root = presetSound(std::string(preset) + ".ovpreset", ++seed);
        zvtest::PluginHarness harness(zvtest::kRenderBlock);
        const zvtest::RenderedNote rootNote = zvtest::renderNote(harness, root, kBlocks);
        ASSERT_GT(rootNote.loudest, 1e-3);
        const double band = detail::loudnessOf(root);
        for (int line = 0; line < kLines; ++line) {
            Genome parent = root;
            for (int generation = 1; generation <= kGenerations; ++generation, ++children) {
                Genome child;
                const auto focus = static_cast<Category>((line + generation) % kCategoryCount);
                mutate(child, parent, root, line % 5, focus, context);
                const std::string where =
                    "line " + std::to_string(line) + ", generation " + std::to_string(generation);

                const double model = detail::loudnessOf(child);
                EXPECT_LE(model, 1.3 * band + 1e-6) << where;
                if (model < 0.7 * band - 1e-6) {
                    // Too quiet is only left where the loudness rule has nothing to raise: when
                    // recorded, five children of the electric piano whose only heard carrier
                    // is at full level (measure 1.000 under the lower bound 1.070).
                    EXPECT_TRUE(zvtest::loudnessRuleCannotRaise(child)) << where;
                    ++belowBand;
                }

                const zvtest::RenderedNote note = zvtest::renderNote(harness, child, kBlocks);
                EXPECT_EQ(note.nonFinite, 0u) << where;
                const double ratio = note.loudest / rootNote.loudest;
                EXPECT_GE(ratio, kQuietest) << where << " too quiet";
                EXPECT_LE(ratio, kLoudest) << where << " too loud";
                quietest = std::min(quietest, ratio);
                loudest = std::max(loudest, ratio);
                parent = std::move(child);
            }
        }
    }
    EXPECT_GT(children, 500);
    std::printf("%d children: rendered %.1f to %+.1f dB around their roots; %d below the "
                "loudness band where the rule cannot raise them\n",
                children, decibels(quietest), decibels(loudest), belowBand);
}

// Every factory preset grows three trees of descendants, as the genetics overlay grows them,
// and every child is auditioned over its preset the way a click on its node applies it: none
// is silent, none lost far under its root. The whole set (some 12,000 children) takes minutes, so
// by default an even spread of the presets runs (fewer under the sanitizers);
// ZV_BREEDING_WHOLE_SET=1 runs all of them on ZV_BREEDING_JOBS threads and prints the figures.
struct Audition {
    int preset = 0;
    uint64_t seed = 0;
    int node = 0;
    double rootPeak = 0.0;
    zvtest::RenderedNote note;
};

constexpr double kSilent = 0.001;       // -60 dBFS
constexpr double kFarBelowRoot = 0.251; // -12 dB: what every child is held to
constexpr double kLostBelowRoot = kFarBelowRoot * kFarBelowRoot; // -24 dB: counted and printed
constexpr uint64_t kTreeSeeds[] = {424242, 77, 9001};

std::vector<std::filesystem::path> factoryPresets() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(ZV_FACTORY_PRESETS))
        if (entry.is_regular_file() && entry.path().extension() == ".ovpreset")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// A node of a tree grown from a factory preset, as the failures name it.
std::string nodeName(const std::filesystem::path& preset, uint64_t seed, int node) {
    return preset.lexically_relative(ZV_FACTORY_PRESETS).string() + ", tree " +
           std::to_string(seed) + ", node " + std::to_string(node);
}

// Loads the preset into the harness's fresh plug-in and applies the genome, when given, over it:
// free-running modulators and effect tails start the same for every audition, whichever ran
// before on the thread.
void loadSound(zvtest::PluginHarness& harness, const std::filesystem::path& preset,
               const Genome* genome) {
    zorvalinth::ParameterRig& rig = harness.object().rig();
    EXPECT_FALSE(zorvalinth::applyPresetFile(rig, preset, nullptr)) << preset;
    if (genome) applyGenome(rig, *genome);
}

zvtest::RenderedNote audition(const std::filesystem::path& preset, const Genome* genome) {
    zvtest::PluginHarness harness(zvtest::kRenderBlock);
    loadSound(harness, preset, genome);
    return zvtest::renderHeldNote(harness, kBlocks);
}

std::vector<Audition> auditionTrees(const std::vector<std::filesystem::path>& presets, int preset) {
    zorvalinth::ParameterRig descriptors;
    const Context context{&descriptors, {true, true, true, true, true, true, true, true}};
    const std::filesystem::path& file = presets[size_t(preset)];
    const double rootPeak = audition(file, nullptr).peak;
    const Genome root = presetGenome(file);
    std::vector<Audition> out;
    for (const uint64_t seed : kTreeSeeds) {
        DescendantTree tree(1, 1);
        tree.growTree(root, seed, context, 0);
        for (int node = 1; node < tree.size(); ++node)
            out.push_back(
                {preset, seed, node, rootPeak, audition(file, &tree.nodes()[size_t(node)].genome)});
    }
    return out;
}

TEST(BreedingRender, EveryChildOfEveryFactoryPresetIsHeardNearItsRoot) {
    const std::vector<std::filesystem::path> presets = factoryPresets();
    ASSERT_GT(presets.size(), 200u);
    const bool wholeSet = std::getenv("ZV_BREEDING_WHOLE_SET") != nullptr;
    constexpr int kStride = kSanitized ? 90 : 9;
    std::vector<int> chosen;
    for (int i = 0; i < int(presets.size()); i += wholeSet ? 1 : kStride)
        chosen.push_back(i);

    const char* jobsText = std::getenv("ZV_BREEDING_JOBS");
    const int jobs = std::max(1, jobsText ? std::atoi(jobsText) : 1);
    std::vector<std::vector<Audition>> results(chosen.size());
    std::vector<std::thread> workers;
    for (int j = 0; j < jobs; ++j)
        workers.emplace_back([&, j] {
            for (size_t k = size_t(j); k < chosen.size(); k += size_t(jobs))
                results[k] = auditionTrees(presets, chosen[k]);
        });
    for (std::thread& w : workers)
        w.join();

    std::vector<Audition> all;
    for (const auto& r : results)
        all.insert(all.end(), r.begin(), r.end());
    int silent = 0;
    int below12 = 0;
    int below24 = 0;
    for (const Audition& a : all) {
        const std::string where = presets[size_t(a.preset)].filename().string() + ", tree " +
                                  std::to_string(a.seed) + ", node " + std::to_string(a.node);
        ASSERT_GT(a.rootPeak, kSilent) << where << ": the root itself is silent";
        EXPECT_EQ(a.note.nonFinite, 0u) << where;
        const double ratio = a.note.peak / a.rootPeak;
        silent += a.note.peak < kSilent;
        below12 += ratio < kFarBelowRoot;
        below24 += ratio < kLostBelowRoot;
        EXPECT_GE(a.note.peak, kSilent) << where << " is silent";
        EXPECT_GE(ratio, kFarBelowRoot) << where << ": " << decibels(ratio) << " dB";
    }
    std::sort(all.begin(), all.end(), [](const Audition& a, const Audition& b) {
        return a.note.peak / a.rootPeak < b.note.peak / b.rootPeak;
    });
    std::printf("%zu children of %zu presets: %d silent, %d more than 12 dB and %d more than 24 "
                "dB under their root; the lowest:\n",
                all.size(), chosen.size(), silent, below12, below24);
    for (size_t i = 0; i < std::min<size_t>(all.size(), 8); ++i)
        std::printf("  %+.1f dB (%.1f dBFS under a root at %.1f dBFS): %s, tree %llu, node %d\n",
                    decibels(all[i].note.peak / all[i].rootPeak), decibels(all[i].note.peak),
                    decibels(all[i].rootPeak),
                    presets[size_t(all[i].preset)].lexically_relative(ZV_FACTORY_PRESETS).c_str(),
                    static_cast<unsigned long long>(all[i].seed), all[i].node);
}

// The children found quietest against their roots came from seeds of their own, not the fixed
// ones above: three such roots (a struck FM sound and two MPE voices with carriers in unison,
// folded and sub-laden children among theirs) grow trees from seeds a fixed generator draws, and
// every child is heard, over the loudest 50 ms of its held note, within 12 dB of its root.
struct HeardChild {
    std::string where;
    double level = 0.0; // against its root's
};

std::vector<HeardChild> heardChildren(const char* preset, uint64_t firstSeed, int trees) {
    zorvalinth::ParameterRig descriptors;
    const Context context{&descriptors, {true, true, true, true, true, true, true, true}};
    const std::filesystem::path file =
        std::filesystem::path(ZV_FACTORY_PRESETS) / (std::string(preset) + ".ovpreset");
    const Genome root = presetGenome(file);
    const double rootLevel = audition(file, nullptr).heard;
    std::mt19937_64 seeds(firstSeed);
    std::vector<HeardChild> out;
    for (int t = 0; t < trees; ++t) {
        const uint64_t seed = seeds();
        DescendantTree tree(1, 1);
        tree.growTree(root, seed, context, 0);
        for (int node = 1; node < tree.size(); ++node) {
            const zvtest::RenderedNote note = audition(file, &tree.nodes()[size_t(node)].genome);
            out.push_back({std::string(preset) + ", tree " + std::to_string(seed) + ", node " +
                               std::to_string(node),
                           note.heard / rootLevel});
        }
    }
    return out;
}

TEST(BreedingRender, ChildrenOfTreesFromDrawnSeedsAreHeardWithin12DbOfTheirRoot) {
    const char* const roots[] = {"Vintage FM/Kalimba", "MPE/Round Voice", "MPE/Pressure Brass"};
    constexpr int kTrees = kSanitized ? 2 : 12;
    std::vector<std::vector<HeardChild>> results(std::size(roots));
    std::vector<std::thread> workers;
    for (size_t r = 0; r < std::size(roots); ++r)
        workers.emplace_back([&, r] { results[r] = heardChildren(roots[r], 73 + r, kTrees); });
    for (std::thread& w : workers)
        w.join();
    int children = 0;
    int farBelow = 0;
    for (const auto& list : results)
        for (const HeardChild& child : list) {
            ++children;
            farBelow += child.level < kFarBelowRoot;
            EXPECT_GE(child.level, kFarBelowRoot)
                << child.where << ": " << decibels(child.level) << " dB";
        }
    EXPECT_GT(children, 20 * kTrees);
    std::printf("%d children heard, %d more than 12 dB under their root\n", children, farBelow);
}

// Every factory preset grows a tree from a seed of its own, the seeds spread evenly over the
// 32-bit range (a golden-ratio step apart), and a third of each tree's nodes, from every
// generation, is auditioned over its preset: on a held note, over its loudest 50 ms, and on a
// short phrase of single notes across the keyboard, by its integrated loudness. Each child sounds
// within 12 dB of its root both ways on both.
struct PhraseAndNote {
    double phraseLufs = 0.0;
    double noteDb = 0.0; // the held note's loudest 50 ms
};

PhraseAndNote phraseAndNote(const std::filesystem::path& preset, const Genome* genome) {
    zvtest::PluginHarness harness(zvtest::kRenderBlock);
    loadSound(harness, preset, genome);
    PhraseAndNote out;
    out.noteDb = decibels(zvtest::renderHeldNote(harness, kBlocks).heard);
    out.phraseLufs = zvcheck::integratedLoudness(
        zvtest::renderPhrase(harness, zvtest::shortPhrase(), zvtest::kPhraseSeconds), 48000.0);
    return out;
}

struct Heard {
    std::string where;
    double phraseDb = 0.0; // against the root's
    double noteDb = 0.0;
};

std::vector<Heard> childrenAgainstRoot(const std::filesystem::path& file, uint32_t seed) {
    constexpr int kEveryNth = 3;
    zorvalinth::ParameterRig descriptors;
    const Context context{&descriptors, {true, true, true, true, true, true, true, true}};
    const PhraseAndNote root = phraseAndNote(file, nullptr);
    DescendantTree tree(1, 1);
    tree.growTree(presetGenome(file), seed, context, 0);
    std::vector<Heard> out;
    for (int node = 1; node < tree.size(); node += kEveryNth) {
        const PhraseAndNote child = phraseAndNote(file, &tree.nodes()[size_t(node)].genome);
        out.push_back({nodeName(file, seed, node), child.phraseLufs - root.phraseLufs,
                       child.noteDb - root.noteDb});
    }
    return out;
}

TEST(BreedingRender, ChildrenOfEveryFactoryPresetSoundWithin12DbOfItOnAPhraseAndAHeldNote) {
    const std::vector<std::filesystem::path> presets = factoryPresets();
    ASSERT_GT(presets.size(), 200u);
    constexpr size_t kStride = kSanitized ? 30 : 1;
    constexpr uint32_t kSeedStep = 0x9E3779B1u;
    const std::vector<Heard> all =
        zvtest::gatherOverPresets<Heard>(presets, kStride, [&](size_t i) {
            return childrenAgainstRoot(presets[i], kSeedStep * static_cast<uint32_t>(i + 1));
        });

    constexpr double kWithinDb = 12.0;
    int louder = 0;
    int quieter = 0;
    double loudest = -1e9;
    double quietest = 1e9;
    for (const Heard& h : all) {
        for (const double db : {h.phraseDb, h.noteDb}) {
            louder += db > kWithinDb;
            quieter += db < -kWithinDb;
            loudest = std::max(loudest, db);
            quietest = std::min(quietest, db);
        }
        EXPECT_LE(std::fabs(h.phraseDb), kWithinDb) << h.where << ": phrase " << h.phraseDb;
        EXPECT_LE(std::fabs(h.noteDb), kWithinDb) << h.where << ": held note " << h.noteDb;
    }
    // Every tree grows: a third of its nodes, several from each, is heard.
    const size_t trees = (presets.size() + kStride - 1) / kStride;
    EXPECT_GE(all.size(), 4 * trees);
    std::printf("%zu children: %d readings more than 12 dB louder and %d more than 12 dB quieter "
                "than their root; from %+.1f to %+.1f dB\n",
                all.size(), louder, quieter, quietest, loudest);
}

// Every factory preset with its delay on grows a tree from each of three seeds, and every child
// plays a note and is left to ring: each falls under the check's silence (-90 dBFS) within a
// minute. A delay whose loop gain reached unity held its echoes for ever (68 of these 1512
// children when it was recorded); the guard keeps a bred loop 4 dB under unity, so that even over
// the longest pass a line holds (2 s) the echoes fall 90 dB within 45 s of the note's release.
struct RingOut {
    std::string where;
    double seconds = 0.0;
};

std::vector<std::filesystem::path> delayBearingFactoryPresets() {
    std::vector<std::filesystem::path> out;
    for (const std::filesystem::path& file : factoryPresets())
        if (isEffectActive(presetGenome(file), kMurkline)) out.push_back(file);
    return out;
}

std::vector<RingOut> childrenRingingOut(const std::filesystem::path& file,
                                        std::span<const uint64_t> seeds, double longest) {
    constexpr double kSilenceDb = -90.0;
    constexpr double kQuietSeconds = 2.1; // longer than the delay's longest pass
    zorvalinth::ParameterRig descriptors;
    const Context context{&descriptors, {true, true, true, true, true, true, true, true}};
    const Genome root = presetGenome(file);
    std::vector<RingOut> out;
    for (const uint64_t seed : seeds) {
        DescendantTree tree(1, 1);
        tree.growTree(root, seed, context, 0);
        for (int node = 1; node < tree.size(); ++node) {
            zvtest::PluginHarness harness(zvtest::kRenderBlock);
            loadSound(harness, file, &tree.nodes()[size_t(node)].genome);
            out.push_back({nodeName(file, seed, node),
                           zvtest::ringOutSeconds(harness, 0.5, kSilenceDb, kQuietSeconds,
                                                  longest + kQuietSeconds)});
        }
    }
    return out;
}

TEST(BreedingRender, ChildrenOfEveryDelayBearingFactoryPresetFallSilent) {
    const std::vector<std::filesystem::path> presets = delayBearingFactoryPresets();
    ASSERT_GT(presets.size(), 20u);
    constexpr size_t kStride = kSanitized ? 6 : 1;
    const std::span<const uint64_t> seeds(kTreeSeeds, kSanitized ? 1 : std::size(kTreeSeeds));
    constexpr double kLongest = 60.0;
    const std::vector<RingOut> all =
        zvtest::gatherOverPresets<RingOut>(presets, kStride, [&](size_t i) {
            return childrenRingingOut(presets[i], seeds, kLongest);
        });

    int ringing = 0;
    const RingOut* longestTail = nullptr;
    for (const RingOut& r : all) {
        ringing += r.seconds > kLongest;
        EXPECT_LE(r.seconds, kLongest) << r.where << " still sounds a minute after its note";
        if (!longestTail || r.seconds > longestTail->seconds) longestTail = &r;
    }
    const size_t roots = (presets.size() + kStride - 1) / kStride;
    EXPECT_GE(all.size(), 10 * seeds.size() * roots);
    ASSERT_NE(longestTail, nullptr);
    std::printf("%zu children of %zu presets with a delay: %d still sound a minute after their "
                "note; the longest falls silent after %.1f s (%s)\n",
                all.size(), roots, ringing, longestTail->seconds, longestTail->where.c_str());
}

} // namespace
