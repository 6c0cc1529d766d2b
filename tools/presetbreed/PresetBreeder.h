#pragma once

#include "genetics/Genome.h"
#include "presets/PresetMeta.h"
#include "tools/headless/PluginModule.h"
#include "tools/presetbreed/BreedRecipe.h"
#include "tools/presetcheck/PresetVerdict.h"

#include <filesystem>
#include <string>
#include <vector>

namespace zvbreed {

// Breeds variations of a folder's hand-made presets until the folder holds its count. Every
// child is written as a preset, rendered through the plug-in with the test phrase, and kept
// only when it passes every check, near-copies of any preset kept so far included. Children
// are bred in order of their attempt number and judged in that order, so the same recipe,
// roots and engine give the same set however many probes run at once.
class PresetBreeder {
public:
    PresetBreeder(const zvhost::PluginModule& module, std::filesystem::path tree, int jobs);

    // Measures the presets already in the tree (the roots), for the near-copy check.
    void measureTree();

    // Fills one folder; appends what it kept to `manifest`. False with `error` when the folder
    // has no roots or the count cannot be reached within the attempt limit.
    bool fill(const BreedFolder& folder, std::vector<BredEntry>& manifest, std::string& error);

private:
    struct Parent {
        zorvalinth::genetics::Genome genome;
        std::string path; // relative to the tree
        ovclap::PresetMeta meta;
        int root = 0;
        int generation = 0;
    };
    struct Candidate {
        std::string parent;
        std::string name;
        std::filesystem::path file; // written in the scratch folder
        zvcheck::ProbeReport report;
        int attempt = 0;
        int focus = 0;
        int root = 0;
        int generation = 0;
        zorvalinth::genetics::Genome genome;
    };

    [[nodiscard]] std::vector<Parent> loadRoots(const BreedFolder& folder) const;
    [[nodiscard]] Candidate breed(const BreedFolder& folder, const std::vector<Parent>& pool,
                                  int attempt, std::vector<std::string>& names) const;
    void probeAll(std::vector<Candidate>& batch, bool expressive) const;
    [[nodiscard]] double nearest(const std::vector<float>& print) const;

    const zvhost::PluginModule& module_;
    std::filesystem::path tree_;
    std::filesystem::path scratch_;
    int jobs_;
    zvcheck::Limits limits_;
    std::vector<std::vector<float>> prints_; // of every preset kept so far
};

} // namespace zvbreed
