// zv-presetbreed: fills the folders a recipe names with the children the recipe keeps, each
// bred from its folder's hand-made presets by its seeds and named, tagged and annotated as the
// recipe says; a child that fails the preset checks is an error. The bred files are listed in a
// manifest; a new run replaces the files the manifest lists in the folders it fills, so the same
// recipe rebuilds the same set. Nothing in the tree changes until every folder is bred and
// checked: a run that fails for any reason leaves the tree and the manifest as they were. Then
// every new file is written beside its place, and only once all are written do they replace the
// old ones, so a failed write (a full disk) leaves the library as it was too; the children no
// longer bred are removed last. With --propose it instead breeds N candidates from every
// hand-made preset of each folder into a separate folder and prints what each does, so that a
// sound designer can choose children and give them their recipe lines.
//
// --tails gives the presets meant to ring long their own limits, as it does to zv-presetcheck.
//
//   zv-presetbreed PLUGIN.clap TREE RECIPE MANIFEST [--jobs N] [--only FOLDER]
//                  [--tails LIMITS.tsv] [--propose N --out DIR [--generations G]]

#include "platform/os/AtomicFile.h"
#include "platform/os/BoundedRead.h"
#include "presets/PresetFile.h"
#include "tools/headless/CommandLine.h"
#include "tools/headless/PluginModule.h"
#include "tools/presetbreed/BreedRecipe.h"
#include "tools/presetbreed/PresetBreeder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace zvbreed {
namespace {

namespace fs = std::filesystem;

// A table of candidates holds a line of some 300 bytes for each; more than this is no such table.
constexpr std::size_t kMaxTableBytes = 64u << 20;

struct Options {
    std::string pluginPath;
    fs::path tree, recipe, manifest;
    int jobs = 3;
    std::string only;
    std::string tails;
    int propose = 0;
    int generations = 1;
    fs::path out;
};

[[noreturn]] void usage(const char* why) {
    std::fprintf(stderr,
                 "%s\nusage: zv-presetbreed PLUGIN.clap TREE RECIPE MANIFEST [--jobs N] "
                 "[--only FOLDER] [--tails LIMITS.tsv] [--propose N --out DIR [--generations G]]\n",
                 why);
    std::exit(2);
}

Options parseOptions(int argc, char** argv) {
    Options o;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto value = [&] {
            std::string why;
            const char* given = zvhost::optionValue(argc, argv, i, why);
            if (!given) usage(why.c_str());
            return given;
        };
        if (a == "--jobs")
            o.jobs = std::clamp(std::atoi(value()), 1, 64);
        else if (a == "--only")
            o.only = value();
        else if (a == "--tails")
            o.tails = value();
        else if (a == "--propose")
            o.propose = std::clamp(std::atoi(value()), 1, 1000);
        else if (a == "--generations")
            o.generations = std::clamp(std::atoi(value()), 1, 8);
        else if (a == "--out")
            o.out = fs::u8path(value());
        else if (!a.empty() && a[0] == '-')
            usage(("unknown option " + a).c_str());
        else
            positional.push_back(a);
    }
    if (positional.size() != 4)
        usage("give the plug-in, the preset tree, the recipe and the manifest");
    constexpr const char* kPositional[] = {"PLUGIN.clap", "TREE", "RECIPE", "MANIFEST"};
    if (const std::string why = zvhost::emptyArgument(positional, kPositional); !why.empty())
        usage(why.c_str());
    if (o.propose > 0 && o.out.empty()) usage("--propose needs --out DIR");
    o.pluginPath = positional[0];
    o.tree = fs::u8path(positional[1]);
    o.recipe = fs::u8path(positional[2]);
    o.manifest = fs::u8path(positional[3]);
    return o;
}

bool inFolder(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/' && path.find('/', folder.size() + 1) == std::string::npos;
}

std::string failedWrite(const ovos::StagedFile& file) {
    return "cannot write " + file.path().string() + ": " + file.error().message();
}

// Writes the bred presets and the manifest, then removes the earlier children that no new file
// replaced. Every file is written and flushed beside its place before the first one replaces
// anything. False with `error` at the first failure, or when an earlier child stays.
bool writeLibrary(const Options& o, const std::vector<PresetBreeder::BredPreset>& bred,
                  const std::vector<BredEntry>& manifest, const std::vector<std::string>& earlier,
                  std::string& error) {
    std::vector<ovos::StagedFile> staged;
    staged.reserve(bred.size() + 1);
    const auto stage = [&](const fs::path& path, std::string_view text) {
        staged.emplace_back(path);
        return staged.back().write(text) && staged.back().flush();
    };
    bool ok = true;
    for (const auto& preset : bred)
        if (ok) ok = stage(o.tree / fs::u8path(preset.path), preset.text);
    if (ok) ok = stage(o.manifest, manifestText(manifest));
    std::size_t committed = 0;
    for (auto& file : staged)
        if (ok && (ok = file.commit())) ++committed;
    if (!ok) {
        for (const auto& file : staged)
            if (!file.ok()) error = failedWrite(file);
        error += committed == 0 ? "; the library is unchanged"
                                : "; " + std::to_string(committed) + " files were already replaced";
        return false;
    }
    for (const std::string& path : earlier)
        if (std::none_of(bred.begin(), bred.end(), [&](const auto& b) { return b.path == path; })) {
            const fs::path file = o.tree / fs::u8path(path);
            std::error_code ec;
            if (!fs::remove(file, ec) && ec) {
                error = "cannot remove " + file.string() + ": " + ec.message() +
                        "; the new presets and manifest are in place";
                ok = false;
            }
        }
    return ok;
}

// What a table of candidates holds already: nothing when there is none, or when it is no regular
// file (a FIFO takes the new rows as they are).
bool earlierRows(const fs::path& path, std::string& rows, std::string& error) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return true;
    const ovos::FileBytes table = ovos::readRegularFile(path, kMaxTableBytes);
    if (table.status == ovos::ReadStatus::Read) {
        rows = table.bytes;
        if (!rows.empty() && rows.back() != '\n') rows += '\n';
        return true;
    }
    error = "cannot read " + path.string() + ": " +
            (table.status == ovos::ReadStatus::TooLarge ? "larger than a table of candidates is"
                                                        : std::strerror(errno));
    return false;
}

// Writes each candidate into `out`, adds its row to `rows` and prints it once it is saved. False
// at the first that cannot be written, having said why.
bool saveCandidates(const fs::path& out, const std::vector<PresetBreeder::Proposal>& proposals,
                    std::string& rows) {
    for (const PresetBreeder::Proposal& p : proposals) {
        const fs::path file = out / fs::u8path(p.name + zorvalinth::kPresetExtension);
        std::string problem;
        if (!ovos::writeGivenPath(file, p.text, problem)) {
            std::fprintf(stderr, "zv-presetbreed: cannot write %s: %s\n", file.c_str(),
                         problem.c_str());
            return false;
        }
        rows += p.row;
        std::printf("%s\n", p.summary.c_str());
    }
    return true;
}

// Candidates for the sound designer, each file written into the folder --out names (made when
// missing) and added to the table there; the tree and the manifest stay as they are. A candidate
// is printed once its file is saved; the first file that cannot be ends the run.
int propose(const Options& o, const zvhost::PluginModule& module, const Recipe& recipe,
            const std::vector<BredEntry>& manifest, const std::vector<BreedFolder>& folders,
            const zvcheck::TailLimits& tails) {
    std::set<std::string> bred;
    for (const BredChild& c : recipe.children)
        bred.insert(c.path);
    for (const BredEntry& e : manifest)
        bred.insert(e.path);
    // Made and staged before the breeding, which takes minutes: a folder that takes no files ends
    // the run at once. The rows of earlier runs stay, as their candidates do.
    std::error_code ec;
    if (fs::symlink_status(o.out, ec).type() == fs::file_type::not_found &&
        !fs::create_directories(o.out, ec) && ec) {
        std::fprintf(stderr, "zv-presetbreed: cannot make %s: %s\n", o.out.c_str(),
                     ec.message().c_str());
        return 1;
    }
    const fs::path tablePath = o.out / "candidates.tsv";
    ovos::StagedFile table(tablePath);
    std::string rows, error;
    if (!table.ok()) {
        std::fprintf(stderr, "zv-presetbreed: %s\n", failedWrite(table).c_str());
        return 1;
    }
    if (!earlierRows(tablePath, rows, error)) {
        std::fprintf(stderr, "zv-presetbreed: %s\n", error.c_str());
        return 1;
    }
    const std::size_t earlier = rows.size();
    PresetBreeder breeder(module, o.tree, o.jobs, tails);
    breeder.measureTree();
    int failures = 0;
    for (const BreedFolder& folder : folders) {
        std::vector<PresetBreeder::Proposal> proposals;
        const auto outcome =
            breeder.propose(folder, bred, o.propose, o.generations, proposals, error);
        if (outcome != PresetBreeder::Outcome::Done) {
            std::fprintf(stderr, "zv-presetbreed: %s\n", error.c_str());
            if (outcome == PresetBreeder::Outcome::WriteFailed) return 1;
            ++failures;
            continue;
        }
        if (!saveCandidates(o.out, proposals, rows)) return 1;
    }
    if (rows.size() > earlier && !(table.write(rows) && table.commit())) {
        std::fprintf(stderr, "zv-presetbreed: %s\n", failedWrite(table).c_str());
        return 1;
    }
    return failures == 0 ? 0 : 1;
}

// Breeds the recipe's children of `folders` anew and, once every folder passes, writes them and
// the manifest.
int rebuild(const Options& o, const zvhost::PluginModule& module, const Recipe& recipe,
            std::vector<BredEntry> manifest, const std::vector<BreedFolder>& folders,
            const zvcheck::TailLimits& tails) {
    // Earlier children of the folders to fill are bred anew; those of other folders stay listed.
    std::string error;
    std::vector<std::string> earlier;
    std::erase_if(manifest, [&](const BredEntry& e) {
        for (const BreedFolder& f : folders)
            if (inFolder(e.path, f.folder)) {
                earlier.push_back(e.path);
                return true;
            }
        return false;
    });

    PresetBreeder breeder(module, o.tree, o.jobs, tails, {earlier.begin(), earlier.end()});
    breeder.measureTree();
    int failures = 0;
    for (const BreedFolder& folder : folders) {
        const auto outcome = breeder.fill(folder, recipe, manifest, error);
        if (outcome == PresetBreeder::Outcome::Done) continue;
        std::fprintf(stderr, "zv-presetbreed: %s\n", error.c_str());
        if (outcome == PresetBreeder::Outcome::WriteFailed) {
            std::fprintf(stderr, "zv-presetbreed: stopped; the library is unchanged\n");
            return 1;
        }
        ++failures;
    }
    // Every folder is checked, so that one run names all that fail; one that fails keeps the
    // others from being written, as the recipe and the tree no longer agree.
    if (failures > 0) {
        const std::string failed =
            failures == 1 ? "one folder" : std::to_string(failures) + " folders";
        std::fprintf(stderr, "zv-presetbreed: %s failed; the library is unchanged\n",
                     failed.c_str());
        return 1;
    }
    std::sort(manifest.begin(), manifest.end(),
              [](const BredEntry& a, const BredEntry& b) { return a.path < b.path; });
    if (!writeLibrary(o, breeder.bred(), manifest, earlier, error)) {
        std::fprintf(stderr, "zv-presetbreed: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

int run(const Options& o) {
    std::string error;
    Recipe recipe;
    if (!readRecipe(o.recipe, recipe, error)) {
        std::fprintf(stderr, "zv-presetbreed: %s\n", error.c_str());
        return 1;
    }
    std::vector<BreedFolder> folders = recipe.folders;
    if (!o.only.empty()) {
        std::erase_if(folders, [&](const BreedFolder& f) { return f.folder != o.only; });
        if (folders.empty()) {
            std::fprintf(stderr, "zv-presetbreed: %s names no folder %s\n",
                         o.recipe.string().c_str(), o.only.c_str());
            return 1;
        }
    }
    std::vector<BredEntry> manifest;
    if (!readManifest(o.manifest, manifest, error)) {
        std::fprintf(stderr, "zv-presetbreed: %s\n", error.c_str());
        return 1;
    }
    zvhost::PluginModule module;
    if (!module.open(o.pluginPath, error)) {
        std::fprintf(stderr, "zv-presetbreed: %s\n", error.c_str());
        return 1;
    }
    zvcheck::TailLimits tails;
    if (!o.tails.empty() &&
        !zvcheck::readTailLimits(o.tails, zvcheck::Limits{}.longestTailSeconds, tails, error)) {
        std::fprintf(stderr, "zv-presetbreed: %s\n", error.c_str());
        return 1;
    }
    if (o.propose > 0) return propose(o, module, recipe, manifest, folders, tails);
    return rebuild(o, module, recipe, std::move(manifest), folders, tails);
}

} // namespace
} // namespace zvbreed

int main(int argc, char** argv) {
    ovos::removeTemporariesOnTermination();
    return zvbreed::run(zvbreed::parseOptions(argc, argv));
}
