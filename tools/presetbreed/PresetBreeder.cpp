/*
 * Breeds presets for one tree in two ways that share one measuring path. measureTree probes the
 * presets already there and keeps each one's spectral print, register centre and brightness.
 * fill() rebuilds the children a recipe lists for a folder and keeps those that pass the checks.
 * propose() breeds new lines of seeds from each hand-made root and turns them into Proposals. Each
 * candidate is staged as a scratch file, probed by probeAll over jobs_ threads, optionally weighed
 * for CPU cost, then removed. The checks compare against what keep() stored, so children kept by
 * fill() count as neighbours for every candidate judged after them.
 */
#include "tools/presetbreed/PresetBreeder.h"

#include "platform/os/AtomicFile.h"
#include "presets/PresetFile.h"
#include "presets/PresetTree.h"
#include "tools/presetcheck/BredColour.h"
#include "tools/presetcheck/SpectralPrint.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <thread>

namespace zvbreed {

namespace fs = std::filesystem;

namespace {

// The file name without folder or extension: "Bass/Deep.ext" gives "Deep".
std::string stemOf(const std::string& path) {
    return fs::u8path(path).stem().string();
}

// Generic form, with '/' separators, so it compares equal to the folder names of the recipe:
// "Bass/Deep.ext" gives "Bass", and a bare name gives "".
std::string parentFolderOf(const std::string& path) {
    return fs::u8path(path).parent_path().generic_string();
}

// Puts "; " between texts and none before the first; an empty list gives an empty string.
std::string joined(const std::vector<std::string>& texts) {
    std::string out;
    for (const std::string& t : texts) {
        out += (out.empty() ? "" : "; ");
        out += t;
    }
    return out;
}

// Each failure reads "check: detail", so the joined text names which check failed and by how much.
std::string joined(const std::vector<zvcheck::Failure>& failures) {
    std::vector<std::string> texts;
    for (const zvcheck::Failure& f : failures)
        texts.push_back(f.check + ": " + f.detail);
    return joined(texts);
}

// The presets lying in `folder` of the tree, not below it, as paths relative to the tree, but for
// those `left`; each place of the folder that could not be read goes to `unread`.
std::vector<std::string> presetsIn(const fs::path& tree, const std::string& folder,
                                   const std::set<std::string>& left,
                                   std::vector<std::string>& unread) {
    // Places that cannot be read are reported, but the presets that could be read are still
    // returned, so callers must look at `unread` before trusting the list.
    const ovclap::PresetTreeRead read =
        ovclap::readPresetTree(tree / fs::u8path(folder), zorvalinth::kPresetExtension);
    for (const ovclap::UnreadPlace& place : read.unread)
        unread.push_back(ovclap::unreadText(place));
    std::vector<std::string> presets;
    for (const ovclap::PresetEntry& preset : read.folder.presets)
        if (std::string relative = preset.path.lexically_relative(tree).generic_string();
            !left.count(relative))
            presets.push_back(std::move(relative));
    return presets;
}

// The first snprintf, with no buffer, only measures the text. The second writes it into the sized
// string; passing size()+1 lets the terminating null land in the string's own terminator slot, so
// no character is cut.
template <typename... Args> std::string formatted(const char* format, Args... args) {
    std::string text(std::size_t(std::snprintf(nullptr, 0, format, args...)), '\0');
    std::snprintf(text.data(), text.size() + 1, format, args...);
    return text;
}

// A candidate's name as the lines that show candidates start with it: a column of 30.
std::string padded(const std::string& name) {
    // "%-30s" pads short names with spaces to 30 columns; a longer name is not cut and pushes its
    // line's measures right.
    return formatted("%-30s", name.c_str());
}

// Each root's k-th line of seeds for a number of generations, k under this: a thousand lines per
// root keep the roots' seeds apart.
constexpr int kLinesPerRoot = 1000;

// Why a root offers `made` of the `asked` candidates: earlier ones hold the rest of its lines.
std::string linesRunOut(int made, int asked, int generations) {
    // For made 3, asked 5, generations 2 this reads "offers 3 of the 5 candidates asked for: …
    // hold the other 997 of its 1000 lines of seeds of 2 generations; …". When one is asked, made
    // can only be 0, hence "offers no candidate".
    const std::string offers =
        asked == 1 ? "offers no candidate"
                   : "offers " + (made == 0 ? std::string("none") : std::to_string(made)) +
                         " of the " + std::to_string(asked) + " candidates asked for";
    return offers +
           ": earlier candidates (rows of the table, runs under way or the recipe's children) "
           "hold " +
           (made == 0 ? "all " : "the other ") + std::to_string(kLinesPerRoot - made) + " of its " +
           std::to_string(kLinesPerRoot) + " lines of seeds of " + std::to_string(generations) +
           (generations == 1 ? " generation" : " generations") +
           "; another --generations breeds from other seeds";
}

} // namespace

// The bound on a rebuilt file is tried first, so a child over both bounds is named by that one
// alone. A ratio that was never measured (NaN) fails neither comparison and gives no failure, so
// an empty result means either within bounds or not weighed.
std::string costFailure(double ratio, double rebuiltRatio) {
    if (rebuiltRatio > kRebuildCostBound)
        return formatted("%.1f x the CPU time for eight voices of the file it replaces (at most "
                         "%.1f x)",
                         rebuiltRatio, kRebuildCostBound);
    if (!(ratio > kCostBound)) return {};
    return formatted("%.1f x its root's CPU time for eight voices (at most %.1f x)", ratio,
                     kCostBound);
}

// A tail that reaches the render's end (less a millisecond) is as long as the render can show, so
// the sound may go on ringing past it; propose() then leaves the line unoffered.
bool ringsPastItsRender(const zvcheck::ProbeReport& report) {
    // A tail is read to the render's last frame at most; a millisecond spares the rounding.
    const double end = report.tailLimit + zvcheck::kSilenceSeconds - 1e-3;
    return report.tailSeconds >= end || report.loudTailSeconds >= end;
}

// jobs below 1 become 1, so probing always runs at least on the calling thread.
PresetBreeder::PresetBreeder(const zvhost::PluginModule& module, fs::path tree, int jobs,
                             zvcheck::TailLimits tails, bool weighCost,
                             std::set<std::string> replaced)
    : module_(module), tree_(std::move(tree)), jobs_(std::max(1, jobs)), tails_(std::move(tails)),
      replaced_(std::move(replaced)), weighCost_(weighCost) {}

// Any unreadable place stops the measuring before a single probe and is returned; an empty result
// means the tree was measured. Files listed in replaced_ are left out, so new children are judged
// against the tree as it will be rather than against the files they replace.
std::vector<ovclap::UnreadPlace> PresetBreeder::measureTree() {
    ovclap::PresetTreeRead read = ovclap::readPresetTree(tree_, zorvalinth::kPresetExtension);
    if (!read.unread.empty()) return std::move(read.unread);
    std::vector<Candidate> present;
    read.folder.forEachPreset([&](const ovclap::PresetEntry& preset) {
        Candidate c;
        c.file = preset.path;
        c.path = c.file.lexically_relative(tree_).generic_string();
        if (!replaced_.count(c.path)) present.push_back(std::move(c));
    });
    probeAll(present, false);
    for (const Candidate& c : present)
        if (c.report.loaded) keep(c);
    return {};
}

// An empty bred text returns a candidate with no file and no write error, which fill() and
// propose() later report as "cannot be bred". The scratch folder must already exist
// (MissingFolder::Fail). `shownAs` only names the file in the error, so the user sees the preset's
// place rather than the scratch name.
PresetBreeder::Candidate PresetBreeder::stage(BredFile bred, const Lineage& lineage,
                                              const std::string& scratchName,
                                              const fs::path& shownAs) const {
    Candidate c;
    if (bred.text.empty()) return c;
    c.parent = c.root = lineage.root;
    c.seeds = joinSeeds(lineage.seeds);
    c.focus = std::move(bred.focus);
    c.text = std::move(bred.text);
    if (!scratch_.error().empty()) {
        c.writeError = scratch_.error();
        return c;
    }
    c.file = scratch_.path() / (scratchName + zorvalinth::kPresetExtension);
    std::error_code ec;
    if (!ovos::replaceFileAtomically(c.file, c.text, ec, ovos::MissingFolder::Fail)) {
        c.writeError = "cannot write " + shownAs.string() + ": " + ec.message();
        c.file.clear();
    }
    return c;
}

// The threads share one atomic counter: each takes the next unclaimed index until the batch runs
// out, so each candidate's report is written by exactly one thread. jobs_ - 1 extra threads run
// beside the calling one. Candidates with no file are skipped and keep the report they were made
// with.
void PresetBreeder::probeAll(std::vector<Candidate>& batch, bool expressive,
                             TailLimitOf limitOf) const {
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i = next++; i < batch.size(); i = next++) {
            zvcheck::ProbeOptions options;
            options.measureCpu = false;
            options.probeExpression = expressive;
            options.tailLimit = tails_.limitFor(
                limitOf == TailLimitOf::Root ? batch[i].root : batch[i].path, limits_.tailSeconds);
            options.category = zvcheck::categoryOf(batch[i].path);
            if (!batch[i].file.empty())
                batch[i].report = zvcheck::probePreset(module_, batch[i].file.string(), options);
        }
    };
    std::vector<std::thread> threads;
    for (int t = 1; t < jobs_; ++t)
        threads.emplace_back(work);
    work();
    for (auto& t : threads)
        t.join();
}

// A root's cost is measured once and cached in rootCosts_ across folders. A child that replaces a
// tree file is also weighed against that file, in rebuiltRatio. Candidates that were not staged or
// did not load are skipped.
void PresetBreeder::weighCosts(std::vector<Candidate>& batch) {
    zvcheck::ProbeOptions options;
    std::string error;
    for (Candidate& c : batch) {
        if (c.file.empty() || !c.report.loaded) continue;
        auto root = rootCosts_.find(c.root);
        if (root == rootCosts_.end())
            root = rootCosts_
                       .emplace(c.root,
                                zvcheck::eightVoiceCpuPercent(
                                    module_, (tree_ / fs::u8path(c.root)).string(), options, error))
                       .first;
        const double cost = zvcheck::eightVoiceCpuPercent(module_, c.file.string(), options, error);
        c.costRatio = cost / root->second;
        if (replaced_.count(c.path))
            c.rebuiltRatio =
                cost / zvcheck::eightVoiceCpuPercent(module_, (tree_ / fs::u8path(c.path)).string(),
                                                     options, error);
    }
}

// Example: "cost 1.35 x root, 0.90 x before".
std::string PresetBreeder::costText(const Candidate& c) const {
    if (!weighCost_) return "cost not measured";
    std::string text = formatted("cost %4.2f x root", c.costRatio);
    // A child that replaces no file has nothing to be weighed against.
    if (!std::isnan(c.rebuiltRatio)) text += formatted(", %4.2f x before", c.rebuiltRatio);
    return text;
}

// The error_code form keeps fs::remove from throwing, so a file already gone does not stop the
// others from being removed.
void PresetBreeder::removeScratchFiles(const std::vector<Candidate>& batch) {
    for (const Candidate& c : batch) {
        std::error_code ec;
        if (!c.file.empty()) fs::remove(c.file, ec);
    }
}

// Smallest print distance to any kept preset. It is INFINITY when nothing is kept, and then `name`
// is left unchanged. It is updated only on a strictly closer match, so of equal distances the
// first in path order wins.
double PresetBreeder::nearest(const std::vector<float>& print, std::string* name) const {
    double best = INFINITY;
    for (const auto& [path, other] : prints_) {
        const double d = zvcheck::printDistance(print, other);
        if (d < best) {
            best = d;
            if (name) *name = path;
        }
    }
    return best;
}

// Keyed by relative path, so keeping a path a second time replaces its earlier measurement.
void PresetBreeder::keep(const Candidate& c) {
    prints_[c.path] = c.report.print;
    centres_[c.path] = zvcheck::registerCentreHz(c.report, zvcheck::categoryOf(c.path));
    brightness_[c.path] = c.report.brightness;
}

// The child's notes claim a colour relative to a parent ("bred from …"). The parent's brightness
// is taken from a loaded candidate of the same batch first, measured in this run, and otherwise
// from what keep() stored. Null when the notes make no claim or the parent was never measured.
const std::vector<zvcheck::KeyCentre>*
PresetBreeder::bredFrom(const Candidate& child, const std::vector<Candidate>& batch) const {
    const auto claim = zvcheck::bredColour(child.report.notes);
    if (!claim) return nullptr;
    const std::string path = zvcheck::parentPath(child.path, *claim);
    for (const Candidate& c : batch)
        if (c.path == path && c.report.loaded) return &c.report.brightness;
    const auto measured = brightness_.find(path);
    return measured == brightness_.end() ? nullptr : &measured->second;
}

// Counts kept presets lying directly in `folder`, and every candidate of `more` whatever its
// folder and whether or not it passed.
double PresetBreeder::folderCentreHz(const std::string& folder,
                                     const std::vector<Candidate>& more) const {
    std::vector<double> centres;
    for (const auto& [path, centre] : centres_)
        if (parentFolderOf(path) == folder) centres.push_back(centre);
    for (const Candidate& c : more)
        centres.push_back(zvcheck::registerCentreHz(c.report, zvcheck::categoryOf(c.path)));
    return zvcheck::folderMedianHz(std::move(centres));
}

PresetBreeder::Outcome PresetBreeder::fill(const BreedFolder& folder, const Recipe& recipe,
                                           std::vector<BredEntry>& manifest, std::string& error) {
    const std::string category = zvcheck::categoryOf(folder.folder + "/x");
    // Presets of the MPE category are probed with expression, and the checks are told so.
    const bool expressive = category == "MPE";
    std::vector<const BredChild*> children;
    std::vector<Candidate> batch;
    std::vector<std::string> failures;
    for (const BredChild& child : recipe.children) {
        if (parentFolderOf(child.path) != folder.folder) continue;
        std::error_code ec;
        // symlink_status makes a link count as a file too, even one whose target is gone.
        if (!replaced_.count(child.path) &&
            fs::symlink_status(tree_ / fs::u8path(child.path), ec).type() !=
                fs::file_type::not_found) {
            // Most likely a hand-made preset: it is never written over.
            failures.push_back(child.path + ": the tree holds a file there that the manifest " +
                               "does not list as bred");
            continue;
        }
        Lineage lineage;
        if (!lineageOf(recipe, child, lineage)) {
            failures.push_back(child.path + ": its line of parents loops or is too long");
            continue;
        }
        BredFile bred;
        std::string why;
        (void)recipeChildFile(tree_, recipe, folder, child, bred, why); // failed: no file, below
        children.push_back(&child);
        // Scratch names are numbered by batch index ("child-0", "child-1", …), so two children of
        // one folder never share a scratch file.
        batch.push_back(stage(std::move(bred), lineage, "child-" + std::to_string(batch.size()),
                              tree_ / fs::u8path(child.path)));
        batch.back().path = child.path;
        batch.back().parent = child.parent;
        if (!batch.back().writeError.empty()) {
            error = batch.back().writeError;
            return Outcome::WriteFailed;
        }
    }
    probeAll(batch, expressive);
    if (weighCost_) weighCosts(batch);

    // The folder's median as it will be: what it holds but for the presets bred anew, and them.
    const double centre = folderCentreHz(folder.folder, batch);
    // A child that passes is added to bred_ and the manifest and is kept, so children judged after
    // it (here and in later folders) measure their nearness against it too.
    for (size_t i = 0; i < batch.size(); ++i) {
        Candidate& c = batch[i];
        const std::string& relative = children[i]->path;
        const double distance = nearest(c.report.print, nullptr);
        zvcheck::Surroundings around{category, distance, expressive, centre};
        around.bredFrom = bredFrom(c, batch);
        auto failed = zvcheck::failedChecks(c.report, around, limits_);
        if (std::string cost = costFailure(c.costRatio, c.rebuiltRatio); !cost.empty())
            failed.push_back({"cost", std::move(cost)});
        if (c.file.empty() || !failed.empty()) {
            failures.push_back(relative + ": " +
                               (c.file.empty() ? std::string("cannot be bred") : joined(failed)));
            continue;
        }
        bred_.push_back({relative, c.text});
        // Cost rises past kCostRiseNamed are collected for naming later; they do not fail the
        // child.
        if (c.rebuiltRatio > kCostRiseNamed) costRises_.emplace_back(relative, c.rebuiltRatio);
        keep(c);
        manifest.push_back({relative, c.parent, c.seeds, c.focus});
        std::printf("%-48s %6.1f LUFS  nearest %5.2f dB  %s  from %s\n", relative.c_str(),
                    c.report.loudness, distance, costText(c).c_str(), c.parent.c_str());
    }
    removeScratchFiles(batch);

    // The folder as it will be: what it holds now but for the presets bred anew, and the
    // children kept.
    std::set<std::string> presets;
    // The folder's presets now, less those bred anew, plus its kept children; the set merges a
    // child that is also found on disk. For a count of 12, 9 hand-made presets and 3 kept children
    // pass, while a failed child leaves 11 and fails the folder.
    for (std::string& relative : presetsIn(tree_, folder.folder, replaced_, failures))
        presets.insert(std::move(relative));
    for (const BredPreset& b : bred_)
        if (parentFolderOf(b.path) == folder.folder) presets.insert(b.path);
    if (int(presets.size()) != folder.count)
        failures.push_back(folder.folder + ": holds " + std::to_string(presets.size()) +
                           " presets, not " + std::to_string(folder.count));
    if (failures.empty()) return Outcome::Done;
    error = joined(failures);
    return Outcome::Failed;
}

// The row, summary and text are closures over a name, so a proposal renamed later still gives
// matching lines. `offered` is false when the candidate rings past its render.
PresetBreeder::Proposal PresetBreeder::offer(const Candidate& c, const Lineage& lineage,
                                             const std::string& takenName,
                                             const BreedFolder& folder, double centre) const {
    const std::string category = zvcheck::categoryOf(folder.folder + "/x");
    const bool expressive = category == "MPE";
    Proposal p{takenName, stemOf(c.root), c.seeds, {}, {}, {}, !ringsPastItsRender(c.report)};
    std::string nearestName;
    const double distance = nearest(c.report.print, &nearestName);
    const auto parent = prints_.find(c.parent);
    // NaN when the parent was never measured; the row then shows it as such.
    const double fromParent =
        parent == prints_.end() ? NAN : zvcheck::printDistance(c.report.print, parent->second);
    // Its colour against its root as the check measures it, in the words a recipe line's
    // notes take ("bred from ROOT: brighter (42 % higher spectral centre)").
    const auto root = brightness_.find(c.parent);
    std::string colour =
        root == brightness_.end()
            ? std::string()
            : zvcheck::colourWords(zvcheck::colourChange(c.report.brightness, root->second));
    if (colour.empty()) colour = "colour not measured";
    const auto failed =
        zvcheck::failedChecks(c.report, {category, distance, expressive, centre}, limits_);
    // A candidate that fails checks is still offered; its verdict lists them so the reader
    // decides.
    std::string verdict = failed.empty() ? "pass" : joined(failed);
    // A line not offered has its row all the same, which says why: its seeds stay taken.
    if (!p.offered)
        verdict = formatted("not offered: it still sounds %.0f s after its last note, its root's "
                            "limit %.0f s",
                            c.report.tailLimit + zvcheck::kSilenceSeconds, c.report.tailLimit);
    std::ostringstream fields;
    fields << c.parent << '\t' << c.seeds << '\t' << c.focus << '\t' << c.report.loudness << '\t'
           << fromParent << '\t' << distance << '\t' << nearestName << '\t' << colour << '\t'
           << verdict << '\n';
    // Tab-separated fields: folder, name, parent, seeds, focus, loudness, distance from parent,
    // nearest distance, nearest preset, colour, verdict.
    p.row = [folderField = folder.folder, rest = fields.str()](const std::string& name) {
        return folderField + '\t' + name + '\t' + rest;
    };
    if (!p.offered) {
        const std::string why = formatted(" %-24s %s", c.seeds.c_str(), verdict.c_str());
        p.summary = [why](const std::string& name) { return padded(name) + why; };
        return p;
    }
    const std::string measures =
        formatted(" %-24s %6.1f LUFS  parent %5.2f dB  nearest %5.2f dB  %s  %s", c.seeds.c_str(),
                  c.report.loudness, fromParent, distance, colour.c_str(), verdict.c_str());
    // Another name gives the same child bred again under it.
    p.text = [tree = tree_, lineage, author = folder.author, taken = takenName,
              text = c.text](const std::string& name) {
        if (name == taken) return text;
        ovclap::PresetMeta meta;
        meta.name = name;
        meta.author = author;
        return breedFile(tree, lineage, {}, meta).text;
    };
    p.summary = [measures](const std::string& name) { return padded(name) + measures; };
    return p;
}

PresetBreeder::Outcome PresetBreeder::propose(const BreedFolder& folder, const Bred& bred,
                                              int perRoot, int generations, const Reserve& reserve,
                                              const fs::path& into, std::vector<Proposal>& out,
                                              std::string& error) {
    std::vector<std::string> unread;
    // Roots are the folder's presets less the bred ones in `bred.paths`, i.e. the hand-made
    // presets.
    std::vector<std::string> roots = presetsIn(tree_, folder.folder, bred.paths, unread);
    if (!unread.empty()) {
        error = joined(unread);
        return Outcome::Failed;
    }
    std::sort(roots.begin(), roots.end()); // in byte order: a root's index is in its seeds
    if (roots.empty()) {
        error = folder.folder + ": no hand-made presets to breed from";
        return Outcome::Failed;
    }
    // asked_ counts every candidate requested, including those later unoffered, for a run total.
    asked_ += perRoot * int(roots.size());
    generations = std::clamp(generations, 1, kMaxGenerations);
    std::vector<Candidate> batch;
    std::vector<Lineage> lineages;
    std::vector<std::string> names;
    std::vector<std::string> failures;
    for (size_t r = 0; r < roots.size(); ++r) {
        if (const std::error_code problem = rootProblem(tree_, roots[r])) {
            failures.push_back(roots[r] + ": " + problem.message() + "; nothing is bred from it");
            continue;
        }
        int made = 0;
        for (int k = 0; made < perRoot && k < kLinesPerRoot; ++k) {
            Lineage lineage{roots[r], {}};
            for (int g = 1; g <= generations; ++g)
                lineage.seeds.push_back(folder.seed * 10'000'000u + r * 10'000u + k * 10u + g);
            const std::string seeds = joinSeeds(lineage.seeds);
            if (bred.lines.count(roots[r] + '\t' + seeds)) continue; // a child the recipe keeps
            ovclap::PresetMeta meta;
            // A false return is a write error and abandons the whole folder. An empty name means
            // an earlier proposal already took these seeds, so the line is skipped and does not
            // count as made.
            if (!reserve(stemOf(roots[r]), seeds, meta.name, error)) {
                removeScratchFiles(batch);
                return Outcome::WriteFailed;
            }
            if (meta.name.empty()) continue; // an earlier proposal's seeds
            ++made;
            meta.author = folder.author;
            names.push_back(meta.name);
            lineages.push_back(lineage);
            batch.push_back(stage(breedFile(tree_, lineage, {}, meta), lineage, meta.name,
                                  into / fs::u8path(meta.name + zorvalinth::kPresetExtension)));
            batch.back().path = folder.folder + "/" + meta.name + zorvalinth::kPresetExtension;
            if (!batch.back().writeError.empty()) {
                error = batch.back().writeError;
                removeScratchFiles(batch);
                return Outcome::WriteFailed;
            }
        }
        if (made < perRoot)
            failures.push_back(roots[r] + ": " + linesRunOut(made, perRoot, generations));
    }
    const std::string category = zvcheck::categoryOf(folder.folder + "/x");
    const bool expressive = category == "MPE";
    probeAll(batch, expressive, TailLimitOf::Root);
    // Scratch files go once probed; offers use the candidate's text, not its file.
    removeScratchFiles(batch);
    // The centre comes from kept presets alone, so every proposal is judged against the same
    // median, unaffected by its fellow candidates.
    const double centre = folderCentreHz(folder.folder, {});

    for (size_t i = 0; i < batch.size(); ++i) {
        const Candidate& c = batch[i];
        // A candidate that loaded reaches the offers; one that did not stage or load is named here
        // with the probe's error when there is one.
        if (c.file.empty() || !c.report.loaded) {
            failures.push_back(
                names[i] + ": " +
                (c.file.empty() || c.report.error.empty() ? "cannot be bred" : c.report.error));
            continue;
        }
        out.push_back(offer(c, lineages[i], names[i], folder, centre));
    }
    if (failures.empty()) return Outcome::Done;
    error = joined(failures);
    return Outcome::Failed;
}

} // namespace zvbreed
