#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zvbreed {

// One folder of the preset tree to fill: how many presets it holds in the end (its hand-made
// roots included), who signs the bred ones, and the seed its proposed children start from.
struct BreedFolder {
    std::string folder; // relative to the tree, '/'-separated
    int count = 0;
    std::string author;
    std::uint64_t seed = 0;
};

// A parameter the sound designer set by hand on a bred child: its id and plain value.
struct ParameterEdit {
    std::uint32_t id = 0;
    double value = 0.0;
};

// One bred preset the recipe keeps: where it goes (its file name is its preset name), what it
// is bred from, one generation per seed, what the sound designer wrote about it, and the
// parameters they set on it after breeding (a child bred from this one does not inherit them).
struct BredChild {
    std::string path;   // relative to the tree, in a folder the recipe names
    std::string parent; // relative to the tree: a hand-made preset or another child
    std::vector<std::uint64_t> seeds;
    std::vector<std::string> tags;
    std::string notes;
    std::vector<ParameterEdit> edits;
};

struct Recipe {
    std::vector<BreedFolder> folders;
    std::vector<BredChild> children;
};

// Reads a recipe of tab-separated lines, '#' starting a comment line:
//   folder, count, author, seed                     a folder to fill
//   child path, parent path, seeds, tags, notes[, edits]     a child kept in it
// Seeds are decimals joined by '+', tags are joined by ", ", edits are "id=value" joined by ' '.
// False with `error` naming the line when one does not parse or a child lies outside the folders
// named so far, or with the system's reason when the file cannot be read.
[[nodiscard]] bool readRecipe(const std::filesystem::path& path, Recipe& out, std::string& error);

// The tab-separated fields of a line of the tool's tables, empty ones at the end included.
[[nodiscard]] std::vector<std::string> tabFields(const std::string& line);

// Seeds and tags as the recipe writes them.
[[nodiscard]] std::string joinSeeds(const std::vector<std::uint64_t>& seeds);
[[nodiscard]] std::string joinTags(const std::vector<std::string>& tags);

// A bred preset as the manifest lists it: where it is, what it was bred from and how.
struct BredEntry {
    std::string path;   // relative to the tree
    std::string parent; // relative to the tree
    std::string seeds;  // as in the recipe
    std::string focus;  // the focus category of each generation, joined by '+'
};

// A child kept: where it goes in the tree and its file's text.
struct BredPreset {
    std::string path; // relative to the tree
    std::string text;
};

// The manifest: tab-separated lines of path, parent, seeds, focus, '#' starting a comment line.
// A missing file is empty. False with `error` when the file cannot be read or a line does not
// parse: a run would write the manifest anew without what it could not read.
[[nodiscard]] bool readManifest(const std::filesystem::path& path, std::vector<BredEntry>& out,
                                std::string& error);
[[nodiscard]] std::string manifestText(const std::vector<BredEntry>& entries);

} // namespace zvbreed
