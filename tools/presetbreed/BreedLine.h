#pragma once

#include "presets/PresetMeta.h"
#include "tools/presetbreed/BreedRecipe.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace zvbreed {

// Where a child's line starts (a hand-made preset) and the seeds that lead to it, one per
// generation, its parent's first.
struct Lineage {
    std::string root; // relative to the tree
    std::vector<std::uint64_t> seeds;
};

// The most generations a child is bred through.
inline constexpr int kMaxGenerations = 8;

// False when the child's line of parents loops or is longer than kMaxGenerations.
[[nodiscard]] bool lineageOf(const Recipe& recipe, const BredChild& child, Lineage& out);

// Why the hand-made preset `root` (relative to the tree) cannot be bred from: the preset loader's
// reason; none when it can.
[[nodiscard]] std::error_code rootProblem(const std::filesystem::path& tree,
                                          const std::string& root);

// A bred preset file: the root mutated once per seed with the genetics engine, `edits` set on
// it, written with `meta`, its notes ending with what moves its pitch (see pitchMoverWords) unless
// they say it already. A child depends on nothing but its root, seeds and edits, so the same line
// gives the same file whatever else the tree holds.
struct BredFile {
    std::string text;  // empty when the root does not load or an edit names no parameter
    std::string focus; // the focus category of each generation, joined by '+'
};
[[nodiscard]] BredFile breedFile(const std::filesystem::path& tree, const Lineage& lineage,
                                 const std::vector<ParameterEdit>& edits,
                                 const ovclap::PresetMeta& meta);

// The file a recipe line gives `child` of `folder`: named after its path, signed by the folder's
// author, with the line's tags and notes. False with `error` when it cannot be bred.
[[nodiscard]] bool recipeChildFile(const std::filesystem::path& tree, const Recipe& recipe,
                                   const BreedFolder& folder, const BredChild& child, BredFile& out,
                                   std::string& error);

} // namespace zvbreed
