#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zvbreed {

// One folder of the preset tree to fill: how many presets it holds in the end (its hand-made
// roots included), who signs the bred ones, and the seed all its draws start from.
struct BreedFolder {
    std::string folder; // relative to the tree, '/'-separated
    int count = 0;
    std::string author;
    std::uint64_t seed = 0;
};

// Reads a recipe: one folder per line as tab-separated folder, count, author and seed; '#'
// starts a comment line. False with `error` naming the line when one does not parse.
[[nodiscard]] bool readRecipe(const std::filesystem::path& path, std::vector<BreedFolder>& out,
                              std::string& error);

// A bred preset as the manifest lists it: where it is, what it was bred from and how.
struct BredEntry {
    std::string path;   // relative to the tree
    std::string parent; // relative to the tree
    int attempt = 0;
    int focus = 0; // category
};

// The manifest: tab-separated lines of path, parent, attempt, focus. A missing file is empty.
[[nodiscard]] std::vector<BredEntry> readManifest(const std::filesystem::path& path);
[[nodiscard]] std::string manifestText(const std::vector<BredEntry>& entries);

} // namespace zvbreed
