// zv-presetbreed: fills the folders a recipe names with variations bred from each folder's
// hand-made presets, keeping only children that pass the preset checks. The bred files are
// listed in a manifest; a new run first removes the files the manifest lists in the folders it
// fills, so the same recipe rebuilds the same set.
//
//   zv-presetbreed PLUGIN.clap TREE RECIPE MANIFEST [--jobs N] [--only FOLDER]

#include "tools/headless/PluginModule.h"
#include "tools/presetbreed/BreedRecipe.h"
#include "tools/presetbreed/PresetBreeder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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
};

[[noreturn]] void usage(const char* why) {
    std::fprintf(stderr,
                 "%s\nusage: zv-presetbreed PLUGIN.clap TREE RECIPE MANIFEST [--jobs N] "
                 "[--only FOLDER]\n",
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
        else if (!a.empty() && a[0] == '-')
            usage(("unknown option " + a).c_str());
        else
            positional.push_back(a);
    }
    if (positional.size() != 4)
        usage("give the plug-in, the preset tree, the recipe and the manifest");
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

int run(const Options& o) {
    std::string error;
    std::vector<BreedFolder> folders;
    if (!readRecipe(o.recipe, folders, error)) {
        std::fprintf(stderr, "zv-presetbreed: %s\n", error.c_str());
        return 1;
    }
    if (!o.only.empty())
        std::erase_if(folders, [&](const BreedFolder& f) { return f.folder != o.only; });
    zvhost::PluginModule module;
    if (!module.open(o.pluginPath, error)) {
        std::fprintf(stderr, "zv-presetbreed: %s\n", error.c_str());
        return 1;
    }

    // Earlier children of the folders to fill go; those of other folders stay listed.
    std::vector<BredEntry> manifest = readManifest(o.manifest);
    std::erase_if(manifest, [&](const BredEntry& e) {
        for (const BreedFolder& f : folders)
            if (inFolder(e.path, f.folder)) {
                std::error_code ec;
                fs::remove(o.tree / fs::u8path(e.path), ec);
                return true;
            }
        return false;
    });

    PresetBreeder breeder(module, o.tree, o.jobs);
    breeder.measureTree();
    int failures = 0;
    for (const BreedFolder& folder : folders)
        if (!breeder.fill(folder, manifest, error)) {
            std::fprintf(stderr, "zv-presetbreed: %s\n", error.c_str());
            ++failures;
        }
    std::sort(manifest.begin(), manifest.end(),
              [](const BredEntry& a, const BredEntry& b) { return a.path < b.path; });
    if (!writeManifest(o.manifest, manifest)) {
        std::fprintf(stderr, "zv-presetbreed: cannot write %s\n", o.manifest.string().c_str());
        return 1;
    }
    return failures == 0 ? 0 : 1;
}

} // namespace
} // namespace zvbreed

int main(int argc, char** argv) {
    return zvbreed::run(zvbreed::parseOptions(argc, argv));
}
