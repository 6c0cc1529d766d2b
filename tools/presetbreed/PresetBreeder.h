#pragma once

#include "genetics/Genome.h"
#include "presets/PresetMeta.h"
#include "tools/headless/PluginModule.h"
#include "tools/presetbreed/BreedRecipe.h"
#include "tools/presetcheck/PresetVerdict.h"

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace zvbreed {

// Breeds presets from a folder's hand-made ones with the genetics engine. A child is its root
// (the hand-made preset at the start of its line) mutated once per seed, so the same recipe,
// roots and engine give the same child whatever else the tree holds. Every child is rendered
// through the plug-in with the test phrase and judged by the preset checks, near-copies of any
// other preset included.
class PresetBreeder {
public:
    PresetBreeder(const zvhost::PluginModule& module, std::filesystem::path tree, int jobs);

    // Measures the presets already in the tree, for the near-copy check and parent distances.
    void measureTree();

    // Rebuilds the recipe's children of one folder into the tree; appends them to `manifest`.
    // False with `error` when a child cannot be bred, fails a check, or the folder does not end
    // with its count.
    bool fill(const BreedFolder& folder, const Recipe& recipe, std::vector<BredEntry>& manifest,
              std::string& error);

    // Breeds `perRoot` candidates of `generations` generations from every hand-made preset of
    // the folder (those not in `bred`) into `out`, and prints what each does: loudness, the
    // distance to its root and to the nearest preset of the tree, and the checks it fails. The
    // seeds printed are the ones a recipe line takes.
    bool propose(const BreedFolder& folder, const std::set<std::string>& bred, int perRoot,
                 int generations, const std::filesystem::path& out, std::string& error);

private:
    struct Candidate {
        std::string parent;
        std::string seeds;
        std::string focus;
        std::filesystem::path file; // written in the scratch folder
        zvcheck::ProbeReport report;
    };

    // Where a recipe child's line starts and the seeds that lead to it, its parent's first.
    struct Lineage {
        std::string root;
        std::vector<std::uint64_t> seeds;
    };
    [[nodiscard]] static bool lineageOf(const Recipe& recipe, const BredChild& child, Lineage& out);

    [[nodiscard]] Candidate breed(const Lineage& lineage, const ovclap::PresetMeta& meta,
                                  const std::string& scratchName) const;
    void probeAll(std::vector<Candidate>& batch, bool expressive) const;
    [[nodiscard]] double nearest(const std::vector<float>& print, std::string* name) const;

    const zvhost::PluginModule& module_;
    std::filesystem::path tree_;
    std::filesystem::path scratch_;
    int jobs_;
    zvcheck::Limits limits_;
    std::map<std::string, std::vector<float>> prints_; // by path relative to the tree
};

} // namespace zvbreed
