// zv-presetbreed: fills the folders a recipe names with the children the recipe keeps, each
// bred from its folder's hand-made presets by its seeds and named, tagged and annotated as the
// recipe says; a child that fails the preset checks is an error. The bred files are listed in a
// manifest; a new run replaces the files the manifest lists in the folders it fills, so the same
// recipe rebuilds the same set. Nothing in the tree changes until the breeding is done: then
// every new file is written beside its place, and only once all are written do they replace the
// old ones, so a failed write (a full disk) leaves the library as it was. With --propose it instead
// breeds N candidates from every hand-made preset of each folder into a separate folder and prints
// what each does, so that a sound designer can choose children and give them their recipe lines.
//
// --tails gives the presets meant to ring long their own limits, as it does to zv-presetcheck.
//
//   zv-presetbreed PLUGIN.clap TREE RECIPE MANIFEST [--jobs N] [--only FOLDER]
//                  [--tails LIMITS.tsv] [--propose N --out DIR [--generations G]]

#include "platform/os/AtomicFile.h"
#include "tools/headless/PluginModule.h"
#include "tools/presetbreed/BreedRecipe.h"
#include "tools/presetbreed/PresetBreeder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace zvbreed {
namespace {

namespace fs = std::filesystem;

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
        if (a == "--jobs" && i + 1 < argc)
            o.jobs = std::clamp(std::atoi(argv[++i]), 1, 64);
        else if (a == "--only" && i + 1 < argc)
            o.only = argv[++i];
        else if (a == "--tails" && i + 1 < argc)
            o.tails = argv[++i];
        else if (a == "--propose" && i + 1 < argc)
            o.propose = std::clamp(std::atoi(argv[++i]), 1, 1000);
        else if (a == "--generations" && i + 1 < argc)
            o.generations = std::clamp(std::atoi(argv[++i]), 1, 8);
        else if (a == "--out" && i + 1 < argc)
            o.out = fs::u8path(argv[++i]);
        else if (!a.empty() && a[0] == '-')
            usage(("unknown option " + a).c_str());
        else
            positional.push_back(a);
    }
    if (positional.size() != 4)
        usage("give the plug-in, the preset tree, the recipe and the manifest");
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
// anything. False with `error` at the first failure.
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
            std::error_code ec;
            fs::remove(o.tree / fs::u8path(path), ec);
        }
    return true;
}

// Candidates for the sound designer; the tree and the manifest stay as they are.
int propose(const Options& o, const zvhost::PluginModule& module, const Recipe& recipe,
            const std::vector<BreedFolder>& folders, const zvcheck::TailLimits& tails) {
    std::set<std::string> bred;
    for (const BredChild& c : recipe.children)
        bred.insert(c.path);
    for (const BredEntry& e : readManifest(o.manifest))
        bred.insert(e.path);
    PresetBreeder breeder(module, o.tree, o.jobs, tails);
    breeder.measureTree();
    int failures = 0;
    std::string error;
    for (const BreedFolder& folder : folders)
        if (!breeder.propose(folder, bred, o.propose, o.generations, o.out, error)) {
            std::fprintf(stderr, "zv-presetbreed: %s\n", error.c_str());
            ++failures;
        }
    return failures == 0 ? 0 : 1;
}

int run(const Options& o) {
    std::string error;
    Recipe recipe;
    if (!readRecipe(o.recipe, recipe, error)) {
        std::fprintf(stderr, "zv-presetbreed: %s\n", error.c_str());
        return 1;
    }
    std::vector<BreedFolder> folders = recipe.folders;
    if (!o.only.empty())
        std::erase_if(folders, [&](const BreedFolder& f) { return f.folder != o.only; });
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
    if (o.propose > 0) return propose(o, module, recipe, folders, tails);

    // Earlier children of the folders to fill are bred anew; those of other folders stay listed.
    std::vector<BredEntry> manifest = readManifest(o.manifest);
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
        if (outcome == PresetBreeder::Outcome::Filled) continue;
        std::fprintf(stderr, "zv-presetbreed: %s\n", error.c_str());
        if (outcome == PresetBreeder::Outcome::WriteFailed) {
            std::fprintf(stderr, "zv-presetbreed: stopped; the library is unchanged\n");
            return 1;
        }
        ++failures;
    }
    std::sort(manifest.begin(), manifest.end(),
              [](const BredEntry& a, const BredEntry& b) { return a.path < b.path; });
    if (!writeLibrary(o, breeder.bred(), manifest, earlier, error)) {
        std::fprintf(stderr, "zv-presetbreed: %s\n", error.c_str());
        return 1;
    }
    return failures == 0 ? 0 : 1;
}

} // namespace
} // namespace zvbreed

int main(int argc, char** argv) {
    return zvbreed::run(zvbreed::parseOptions(argc, argv));
}
