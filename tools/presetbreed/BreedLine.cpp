/*
 * Rebuilds bred presets from recipe lines. lineageOf follows parent links from a child back to its
 * hand-made root and gathers every generation's seeds root-first. breedFile loads that root,
 * mutates it once per seed, applies the child's edits and writes the preset text. recipeChildFile
 * joins the two and fills in the name, author, tags and notes, while rootProblem only loads a root
 * into a throwaway rig to report the loader's reason.
 */
#include "tools/presetbreed/BreedLine.h"

#include "core/ParameterRig.h"
#include "genetics/GenomeBridge.h"
#include "genetics/Mutation.h"
#include "genetics/Random.h"
#include "presets/PresetFile.h"
#include "tools/presetbreed/PitchMovers.h"
#include "tools/presetcheck/CentreVerdict.h"

#include <algorithm>

namespace zvbreed {

namespace fs = std::filesystem;
using zorvalinth::ParameterRig;
namespace genetics = zorvalinth::genetics;

bool lineageOf(const Recipe& recipe, const BredChild& child, Lineage& out) {
    // The chain holds the child and then each bred ancestor found; the parent of its last entry is
    // the next link looked up.
    std::vector<const BredChild*> chain{&child};
    for (int depth = 0; depth < kMaxGenerations; ++depth) {
        const auto parent =
            std::find_if(recipe.children.begin(), recipe.children.end(),
                         [&](const BredChild& c) { return c.path == chain.back()->parent; });
        if (parent == recipe.children.end()) {
            out.root = chain.back()->parent;
            out.seeds.clear();
            for (auto it = chain.rbegin(); it != chain.rend(); ++it)
                out.seeds.insert(out.seeds.end(), (*it)->seeds.begin(), (*it)->seeds.end());
            // Seeds run from the farthest ancestor to the child: child C (seed 9) of B (seeds 4+5)
            // of root R gives root R and seeds 4, 5, 9, accepted since 3 <= 8.
            return int(out.seeds.size()) <= kMaxGenerations;
        }
        chain.push_back(&*parent);
    }
    return false; // a loop, or a line too long
}

std::error_code rootProblem(const fs::path& tree, const std::string& root) {
    ParameterRig rig;
    return zorvalinth::applyPresetFile(rig, tree / fs::u8path(root), nullptr);
}

BredFile breedFile(const fs::path& tree, const Lineage& lineage,
                   const std::vector<ParameterEdit>& edits, const ovclap::PresetMeta& meta) {
    BredFile out;
    ParameterRig rig;
    // A root that fails to load gives an empty text, which recipeChildFile reports as "cannot be
    // bred".
    if (zorvalinth::applyPresetFile(rig, tree / fs::u8path(lineage.root), nullptr)) return out;
    rig.finishLoad();
    const genetics::Genome root = genetics::captureGenome(rig);
    ParameterRig descriptors;
    const genetics::Context context{&descriptors, {true, true, true, true, true, true, true, true}};

    genetics::Genome genome = root;
    std::string focus;
    for (const std::uint64_t seed : lineage.seeds) {
        // Each generation gets a fresh generator from its own seed and weighs categories on the
        // genome as it stands, so the result follows from the root and the seed sequence alone.
        genetics::detail::Rng rng(seed);
        std::vector<double> weights;
        const auto categories = genetics::categoryWeights(genome, context);
        for (const auto& category : categories)
            weights.push_back(category.weight);
        const int pick = genetics::detail::weightedPick(rng, weights);
        const genetics::Category chosen =
            pick < 0 ? genetics::Operators : categories[size_t(pick)].category;
        genome.seed = seed;
        genetics::Genome child;
        genetics::mutate(child, genome, root, 0, chosen, context);
        genome = std::move(child);
        if (!focus.empty()) focus += '+';
        focus += std::to_string(int(chosen));
    }
    genetics::applyGenome(rig, genome);
    for (const ParameterEdit& edit : edits) {
        // An edit naming an unknown parameter drops the whole file, even after the mutations have
        // run.
        if (!rig.find(edit.id)) return out;
        rig.setValue(edit.id, edit.value);
    }
    ovclap::PresetMeta said = meta;
    const std::string movers = pitchMoverWords(rig);
    if (!movers.empty() && !zvcheck::saysPitchMoves(said.notes))
        said.notes += (said.notes.empty() ? "" : " ") + movers;
    out.text = zorvalinth::presetFileText(said, rig, nullptr);
    out.focus = std::move(focus);
    return out;
}

bool recipeChildFile(const fs::path& tree, const Recipe& recipe, const BreedFolder& folder,
                     const BredChild& child, BredFile& out, std::string& error) {
    Lineage lineage;
    if (!lineageOf(recipe, child, lineage)) {
        error = child.path + ": its line of parents loops or is too long";
        return false;
    }
    ovclap::PresetMeta meta;
    meta.name = fs::u8path(child.path).stem().string();
    meta.author = folder.author;
    meta.notes = child.notes;
    meta.tags = child.tags;
    out = breedFile(tree, lineage, child.edits, meta);
    if (out.text.empty()) error = child.path + ": cannot be bred";
    return !out.text.empty();
}

} // namespace zvbreed
