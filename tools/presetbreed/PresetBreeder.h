#pragma once

#include "presets/PresetTree.h"
#include "tools/headless/PluginModule.h"
#include "tools/presetbreed/BreedLine.h"
#include "tools/presetbreed/BreedRecipe.h"
#include "tools/presetbreed/ScratchFolder.h"
#include "tools/presetcheck/CheckLists.h"
#include "tools/presetcheck/PresetVerdict.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace zvbreed {

// Breeds presets from a folder's hand-made ones with the genetics engine. A child is its root
// (the hand-made preset at the start of its line) mutated once per seed, so the same recipe,
// roots and engine give the same child whatever else the tree holds. Every child is rendered
// through the plug-in with the test phrase and judged by the preset checks, near-copies of any
// other preset included. The tree itself is only read: the children kept wait in bred() until
// the caller writes them.
// A child may take this many times its root's CPU time for eight voices. The shipped children
// measure from 0.34 to 2.4 times their roots (median 1.16; a few switch in an effect or more
// operators on purpose), and timings on a shared machine scatter by a third, so a bound near
// 1.15 would fail sound design and noise; three times still catches a rebuild gone wrong, as one
// at five times its root was.
inline constexpr double kCostBound = 3.0;
// A rebuilt child may take this many times the CPU time of the file it replaces: a rebuild is
// meant to give the same sounds back, and timings scatter by a third, so half as much again is a
// sound that changed, not noise. Rises past kCostRiseNamed are named, not failed.
inline constexpr double kRebuildCostBound = 1.5;
inline constexpr double kCostRiseNamed = 1.15;
// The cost check's failure for a child that takes `ratio` times its root's CPU time and
// `rebuiltRatio` times that of the file it replaces; empty when it passes or could not be
// weighed (a NaN).
[[nodiscard]] std::string costFailure(double ratio, double rebuiltRatio = NAN);

// Whether a child still sounds where its judge stops listening, the check's silent second past
// its tail limit, after the test phrase or the loud chord: it rings on well past what it may.
[[nodiscard]] bool ringsPastItsRender(const zvcheck::ProbeReport& report);

class PresetBreeder {
public:
    // `tails` gives the presets meant to ring long their own limits, as the tree's check does.
    // `replaced`: presets of the tree (relative paths) that this run breeds anew; they are not
    // measured and do not count as present.
    // `weighCost`: each child's CPU time for eight voices is measured against its root's.
    PresetBreeder(const zvhost::PluginModule& module, std::filesystem::path tree, int jobs,
                  zvcheck::TailLimits tails, bool weighCost, std::set<std::string> replaced = {});
    PresetBreeder(const PresetBreeder&) = delete;
    PresetBreeder& operator=(const PresetBreeder&) = delete;

    // Measures the presets already in the tree, for the near-copy check and parent distances.
    // The places of the tree that could not be read, when there are any, and then nothing is
    // measured: a check against part of the tree would pass near-copies of the rest.
    [[nodiscard]] std::vector<ovclap::UnreadPlace> measureTree();

    enum class Outcome {
        Done,
        Failed,      // a child cannot be bred or fails a check, or the count is not reached;
                     // a folder has no hand-made preset to propose from, or one it cannot read;
                     // a place of the folder cannot be read
        WriteFailed, // a file could not be written; the run must stop
    };
    // Rebuilds the recipe's children of one folder; appends them to `manifest` and bred(). Sets
    // `error` unless the folder was filled.
    Outcome fill(const BreedFolder& folder, const Recipe& recipe, std::vector<BredEntry>& manifest,
                 std::string& error);

    [[nodiscard]] const std::vector<BredPreset>& bred() const noexcept { return bred_; }
    // The rebuilt children that take over kCostRiseNamed times the CPU time of the files they
    // replace, each with that ratio.
    [[nodiscard]] const std::vector<std::pair<std::string, double>>& costRises() const noexcept {
        return costRises_;
    }

    // A candidate for the sound designer. Under a name (the one it took, or another where a file
    // took that one meanwhile): its file's text, its line of the candidates table and the line
    // that shows it once saved. One not offered has no file: its row and its line say why.
    struct Proposal {
        using Named = std::function<std::string(const std::string& name)>;
        std::string name; // the name it took
        std::string stem; // its root's: another name it takes is "<stem> <n>"
        std::string seeds;
        Named text, row, summary;
        bool offered = true;
    };
    // Takes the seeds of a candidate (as a recipe line gives them) and, in `name`, its name after
    // its root's (`stem`); `name` stays empty when another proposal holds those seeds. False with
    // `error` when it cannot.
    using Reserve = std::function<bool(const std::string& stem, const std::string& seeds,
                                       std::string& name, std::string& error)>;
    // What the recipe and the manifest breed already: the children's paths, which are no roots,
    // and each child's parent and seeds ("PARENT\tSEEDS"), which a proposal does not offer again.
    struct Bred {
        std::set<std::string> paths;
        std::set<std::string> lines;
    };
    // Breeds `perRoot` candidates of `generations` generations from every hand-made preset of
    // the folder (those not in `bred.paths`) and tells what each does: loudness, the distance to
    // its root and to the nearest preset of the tree, and the checks it fails, its tail held to its
    // root's limit; one that rings past its render (see ringsPastItsRender) is not offered, its
    // row saying why. Each takes its seeds and name through `reserve`: seeds another proposal (one
    // not offered included) or a child of `bred` holds are passed over, so that each run tries
    // lines of seeds no run tried and the recipe does not keep. Nothing
    // is written but scratch files; one that cannot be is named as the file it becomes in `into`,
    // the folder the candidates go to. A root that cannot be read, one whose lines of seeds run out
    // before `perRoot` are taken (earlier proposals hold them), or a candidate the plug-in cannot
    // render, fails the folder, naming it and why, the other candidates in `out` all the same. Sets
    // `error` unless done.
    Outcome propose(const BreedFolder& folder, const Bred& bred, int perRoot, int generations,
                    const Reserve& reserve, const std::filesystem::path& into,
                    std::vector<Proposal>& out, std::string& error);
    // How many candidates the proposals so far were asked for: `perRoot` for each root.
    [[nodiscard]] int asked() const noexcept { return asked_; }

private:
    struct Candidate {
        std::string path; // where it goes or lies, relative to the tree
        std::string parent;
        std::string root;       // the hand-made preset its line starts from, relative to the tree
        double costRatio = NAN; // its CPU time for eight voices over its root's, when weighed
        double rebuiltRatio = NAN; // and over the file it replaces, in a rebuild
        std::string seeds;
        std::string focus;
        std::filesystem::path file; // written in the scratch folder
        std::string text;           // the file's text
        std::string writeError;     // why the file could not be written
        zvcheck::ProbeReport report;
    };

    // The bred file written in the scratch folder as `scratchName`; no file when it could not be
    // bred. A write that fails names the file as the user knows it, `shownAs` (where it goes),
    // not its scratch copy.
    [[nodiscard]] Candidate stage(BredFile bred, const Lineage& lineage,
                                  const std::string& scratchName,
                                  const std::filesystem::path& shownAs) const;
    // Each candidate's report, its tail held to the limit of its own path or, for a candidate
    // the tree does not hold, of its root.
    enum class TailLimitOf { Path, Root };
    void probeAll(std::vector<Candidate>& batch, bool expressive,
                  TailLimitOf limitOf = TailLimitOf::Path) const;
    // Each candidate's costRatio, one measure at a time so that none slows another's.
    void weighCosts(std::vector<Candidate>& batch);
    // The proposal of a candidate bred, measured and named `takenName`: offered unless it rings
    // past its render. `centre`: its folder's median centre.
    [[nodiscard]] Proposal offer(const Candidate& c, const Lineage& lineage,
                                 const std::string& takenName, const BreedFolder& folder,
                                 double centre) const;
    // What a child's line says of its CPU time.
    [[nodiscard]] std::string costText(const Candidate& c) const;
    static void removeScratchFiles(const std::vector<Candidate>& batch);
    void keep(const Candidate& measured); // its print and centres, for the others' checks
    // How bright the preset a child's notes say it is bred from sounds (see zvcheck::bredColour):
    // one of `batch` or one measured before; null when neither.
    [[nodiscard]] const std::vector<zvcheck::KeyCentre>*
    bredFrom(const Candidate& child, const std::vector<Candidate>& batch) const;
    [[nodiscard]] double nearest(const std::vector<float>& print, std::string* name) const;
    // The median centre of a folder's presets on its register: those measured and `more`.
    [[nodiscard]] double folderCentreHz(const std::string& folder,
                                        const std::vector<Candidate>& more) const;

    const zvhost::PluginModule& module_;
    std::filesystem::path tree_;
    ScratchFolder scratch_;
    int jobs_;
    zvcheck::Limits limits_;
    zvcheck::TailLimits tails_;
    std::map<std::string, std::vector<float>> prints_; // by path relative to the tree
    std::map<std::string, double> centres_;            // on the folder's register, by path
    std::map<std::string, std::vector<zvcheck::KeyCentre>> brightness_; // by path
    std::set<std::string> replaced_;
    bool weighCost_;
    std::map<std::string, double> rootCosts_; // CPU percent, by root
    std::vector<BredPreset> bred_;
    std::vector<std::pair<std::string, double>> costRises_;
    int asked_ = 0;
};

} // namespace zvbreed
