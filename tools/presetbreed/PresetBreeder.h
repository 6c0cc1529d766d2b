#pragma once

#include "genetics/Genome.h"
#include "presets/PresetMeta.h"
#include "tools/headless/PluginModule.h"
#include "tools/presetbreed/BreedRecipe.h"
#include "tools/presetcheck/PresetVerdict.h"

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace zvbreed {

// Breeds variations of a folder's hand-made presets until the folder holds its count. Every
// child is written as a preset in a scratch folder, rendered through the plug-in with the test
// phrase, and kept only when it passes every check, near-copies of any preset kept so far
// included. Children are bred in order of their attempt number and judged in that order, so the
// same recipe, roots and engine give the same set however many probes run at once. The tree
// itself is only read: the kept children wait in bred() until the caller writes them.
class PresetBreeder {
public:
    // `replaced`: presets of the tree (relative paths) that this run breeds anew; they are
    // neither roots nor measured.
    PresetBreeder(const zvhost::PluginModule& module, std::filesystem::path tree, int jobs,
                  std::set<std::string> replaced = {});
    ~PresetBreeder();
    PresetBreeder(const PresetBreeder&) = delete;
    PresetBreeder& operator=(const PresetBreeder&) = delete;

    // Measures the presets already in the tree (the roots), for the near-copy check.
    void measureTree();

    enum class Outcome {
        Filled,
        Short,       // no roots, or the count was not reached within the attempt limit
        WriteFailed, // a preset could not be written; the run must stop
    };
    // Fills one folder; appends what it kept to `manifest` and bred(). Sets `error` unless the
    // folder was filled.
    Outcome fill(const BreedFolder& folder, std::vector<BredEntry>& manifest, std::string& error);

    // A kept child: where it goes in the tree and its file's text.
    struct BredPreset {
        std::string path; // relative to the tree
        std::string text;
    };
    [[nodiscard]] const std::vector<BredPreset>& bred() const noexcept { return bred_; }

private:
    struct Parent {
        zorvalinth::genetics::Genome genome;
        std::string path;           // relative to the tree
        std::filesystem::path file; // where it is read from: the tree, or scratch for a child
        ovclap::PresetMeta meta;
        int root = 0;
        int generation = 0;
    };
    struct Candidate {
        std::string parent;
        std::string name;
        std::filesystem::path file; // written in the scratch folder
        std::string text;           // the file's text
        std::string writeError;     // why the file could not be written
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
    std::set<std::string> replaced_;
    std::vector<BredPreset> bred_;
};

} // namespace zvbreed
