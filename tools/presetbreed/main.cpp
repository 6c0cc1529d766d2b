// zv-presetbreed: fills the folders a recipe names with the children the recipe keeps, each
// bred from its folder's hand-made presets by its seeds and named, tagged and annotated as the
// recipe says; a child that fails the preset checks is an error. The bred files are listed in a
// manifest; a new run replaces the files the manifest lists in the folders it fills, so the same
// recipe rebuilds the same set. Nothing in the tree changes until every folder is bred and
// checked: a run that fails for any reason leaves the tree and the manifest as they were. Then
// the new files replace the old ones all at once (LibraryWrite), so a failed write (a full disk)
// leaves the library as it was too, and a killed one is undone by the next run. With --propose
// it instead breeds N candidates from every hand-made preset of each folder into a separate
// folder and prints what each does, so that a sound designer can choose children and give them
// their recipe lines.
//
// --tails gives the presets meant to ring long their own limits, as it does to zv-presetcheck.
// A child must also come to rest after its tail, as the checks ask of every preset, and take at
// most kCostBound times its root's CPU time for eight voices; --no-cpu leaves the time out (its
// options: kOptions).

#include "platform/commandline/CommandLine.h"
#include "platform/commandline/RunFiles.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/HeldTemporary.h"
#include "tools/headless/PluginModule.h"
#include "tools/headless/PluginReads.h"
#include "tools/presetbreed/BreedRecipe.h"
#include "tools/presetbreed/CandidateFolder.h"
#include "tools/presetbreed/LibraryWrite.h"
#include "tools/presetbreed/PresetBreeder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <set>
#include <string>
#include <sys/stat.h>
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
    bool weighCost = true;
};

// The table of candidates --propose writes into its folder beside them.
constexpr std::string_view kCandidateFiles[] = {kTableName};

// A rebuild reads the manifest and writes it anew with the presets of the tree it fills;
// candidates go to a folder of their own, outside the tree, where the next rebuild would count
// them.
using ovcli::Role;
constexpr ovcli::Option kOptions[] = {
    zvhost::kPluginOption,
    {.name = "TREE",
     .role = Role::FolderRead,
     .help = "the preset library whose folders the recipe fills",
     .required = true},
    {.name = "RECIPE",
     .role = Role::FileRead,
     .help = "the recipe: a line per folder and a line per bred preset kept",
     .required = true},
    {.name = "MANIFEST",
     .role = Role::FileUpdated,
     .help = "the list of the bred presets, which a rebuild writes anew (--propose only reads "
             "it); none yet in a folder that exists",
     .required = true,
     .within = "TREE",
     .readOnlyWith = "--propose"},
    {.name = "--jobs",
     .role = Role::Number,
     .value = "N",
     .help = "how many children are bred and checked at once (3 when not given)",
     .range = {.least = 1, .most = 64, .whole = true}},
    {.name = "--no-cpu", .help = "leaves out the CPU time of each child against its root's"},
    {.name = "--only",
     .role = Role::Text,
     .value = "FOLDER",
     .help = "breeds that folder of the recipe alone"},
    {.name = "--tails",
     .role = Role::FileRead,
     .value = "LIMITS.tsv",
     .help = "the presets meant to ring longer, each with its limit"},
    {.name = "--propose",
     .role = Role::Number,
     .value = "N",
     .help = "breeds N candidates from every hand-made preset into --out instead of rebuilding",
     .range = {.least = 1, .most = 1000, .whole = true}},
    {.name = "--out",
     .role = Role::FolderWritten,
     .value = "DIR",
     .help = "the folder the candidates and their table, candidates.tsv, go to (made when "
             "missing)",
     .files = kCandidateFiles},
    {.name = "--generations",
     .role = Role::Number,
     .value = "G",
     .help = "how many generations each candidate is bred over (1 when not given)",
     .range = {.least = 1, .most = 8, .whole = true}},
};

// Reads the options of `line` into `o`; what stops the run, if anything does.
std::optional<ovcli::Stop> readOptions(const ovcli::CommandLine& line, Options& o) {
    o.pluginPath = line.value("PLUGIN.clap");
    o.tree = fs::u8path(line.value("TREE"));
    o.recipe = fs::u8path(line.value("RECIPE"));
    o.manifest = fs::u8path(line.value("MANIFEST"));
    o.jobs = static_cast<int>(line.number("--jobs", o.jobs));
    o.weighCost = !line.has("--no-cpu");
    o.only = line.value("--only");
    o.tails = line.value("--tails");
    o.propose = static_cast<int>(line.number("--propose", 0));
    o.generations = static_cast<int>(line.number("--generations", o.generations));
    o.out = fs::u8path(line.value("--out"));
    // Candidates alone go to --out, bred over --generations; a rebuild would pass both over.
    if (const std::string idle = line.firstOf({"--out", "--generations"});
        !idle.empty() && o.propose == 0)
        return line.refusal(idle + " does nothing without --propose");
    if (o.propose > 0 && o.out.empty()) return line.refusal("--propose needs --out DIR");
    return std::nullopt;
}

bool inFolder(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/' && path.find('/', folder.size() + 1) == std::string::npos;
}

bool inFolders(const std::string& path, const std::vector<BreedFolder>& folders) {
    return std::any_of(folders.begin(), folders.end(),
                       [&](const BreedFolder& f) { return inFolder(path, f.folder); });
}

// Where the manifest is, past any links: a regular file, or none yet in a folder that exists (a
// path the user gives names a folder that exists). False with `error` naming the path and why.
bool manifestPlace(const fs::path& manifest, fs::path& place, std::string& error) {
    struct stat info {};
    if (::stat(manifest.c_str(), &info) == 0) {
        std::error_code ec;
        place = fs::canonical(manifest, ec);
        if (S_ISREG(info.st_mode) && !ec) return true;
        error = "cannot read " + manifest.string() + ": " +
                (ec                      ? ec.message()
                 : S_ISDIR(info.st_mode) ? "is a folder"
                                         : "is not a regular file");
        return false;
    }
    const std::error_code reason(errno, std::generic_category());
    std::error_code ec;
    // Absolute, so that a name alone ("bred.tsv") has the current folder as its folder.
    place = fs::absolute(manifest, ec);
    if (reason == std::errc::no_such_file_or_directory &&
        fs::is_directory(manifest.has_parent_path() ? manifest.parent_path() : ".", ec))
        return true;
    error = "cannot write " + manifest.string() + ": " + ovos::writeProblem(manifest, reason);
    return false;
}

// Keeps the row of each line not offered, whose seeds stay taken, and prints why; then saves each
// candidate offered into `out`, under the name it took or, where a file took that name meanwhile,
// the next free one, and prints it once saved. The lines not offered go first, as they have no
// file to keep their seeds: a run stopped among the saves tries none of them again. Adds the rows
// to `rows`. False at the first that cannot be kept or saved, with `error`.
bool saveCandidates(CandidateFolder& out, const std::vector<PresetBreeder::Proposal>& proposals,
                    std::string& rows, std::string& error) {
    for (const bool offered : {false, true})
        for (const PresetBreeder::Proposal& p : proposals) {
            if (p.offered != offered) continue;
            std::string name = p.name;
            if (offered ? !out.save(p.stem, p.seeds, name, p.text, p.row, error)
                        : !out.notOffered(p.row(name), error))
                return false;
            rows += p.row(name);
            std::printf("%s\n", p.summary(name).c_str());
        }
    return true;
}

// The last line of a run that offers fewer candidates than it was asked for: how many, and why
// the others are not. `notOffered` of them ring on, as their lines say; the rest could not be
// bred, which the run said as it went.
void printShortfall(int offered, int asked, int notOffered) {
    std::string line = "Offered " + std::to_string(offered) + " of the " + std::to_string(asked) +
                       " candidates asked for";
    if (notOffered > 0) {
        const bool one = notOffered == 1;
        line += ": " + std::to_string(notOffered) + " not offered, as " +
                (one ? "its line says" : "their lines say") + "; no later run tries " +
                (one ? "its" : "their") + " seeds again";
    }
    if (const int unbred = asked - offered - notOffered; unbred > 0)
        line +=
            (notOffered > 0 ? "; " : ": ") + std::to_string(unbred) + " not bred, as said above";
    std::printf("%s\n", line.c_str());
}

// Measures the tree's presets; false after naming each place of the tree that could not be read.
bool measured(PresetBreeder& breeder) {
    const std::vector<ovclap::UnreadPlace> unread = breeder.measureTree();
    for (const ovclap::UnreadPlace& place : unread)
        std::fprintf(stderr, "zv-presetbreed: %s\n", ovclap::unreadText(place).c_str());
    return unread.empty();
}

// Candidates for the sound designer, each file written into the folder --out names (made when
// missing) and added to the table there, folder by folder; the tree and the manifest stay as
// they are. A candidate is printed once its file is saved; the first file that cannot be ends
// the run, the rows of those saved added all the same. A folder that offers none, or not all
// (a root that cannot be read), is named and fails the run, what it offers saved all the same.
// A line of seeds not offered (it rings on) gets its row too, and is kept in DIR's record of such
// lines, so that no later run tries it again; a run that offers fewer candidates than asked says
// so in its last line. `table` is the table's FIFO or socket, opened before the run.
int propose(const Options& o, const zvhost::PluginModule& module, const Recipe& recipe,
            const std::vector<BredEntry>& manifest, const std::vector<BreedFolder>& folders,
            const zvcheck::TailLimits& tails, std::optional<ovos::StagedFile> table) {
    PresetBreeder::Bred bred;
    for (const BredChild& c : recipe.children) {
        bred.paths.insert(c.path);
        bred.lines.insert(c.parent + '\t' + joinSeeds(c.seeds));
    }
    for (const BredEntry& e : manifest) {
        bred.paths.insert(e.path);
        bred.lines.insert(e.parent + '\t' + e.seeds);
    }
    // Checked before the breeding, which takes minutes: a folder that takes no files ends the
    // run at once.
    CandidateFolder out(o.out, std::move(table));
    std::string error;
    if (!out.open(error)) {
        std::fprintf(stderr, "zv-presetbreed: %s\n", error.c_str());
        return 1;
    }
    PresetBreeder breeder(module, o.tree, o.jobs, tails, o.weighCost);
    if (!measured(breeder)) return 1;
    const auto reserve = [&](const std::string& stem, const std::string& seeds, std::string& name,
                             std::string& why) { return out.reserve(stem, seeds, name, why); };
    int failures = 0, offered = 0, notOffered = 0;
    for (const BreedFolder& folder : folders) {
        std::vector<PresetBreeder::Proposal> proposals;
        const auto outcome = breeder.propose(folder, bred, o.propose, o.generations, reserve, o.out,
                                             proposals, error);
        if (outcome != PresetBreeder::Outcome::Done) {
            std::fprintf(stderr, "zv-presetbreed: %s\n", error.c_str());
            if (outcome == PresetBreeder::Outcome::WriteFailed) return 1;
            ++failures;
        }
        std::string rows, tableError;
        // A signal that ends the run waits until the folder's candidates have their rows, as it
        // would take the run's list that holds their rows until then.
        const ovos::EndingSignalsDeferred deferred;
        const bool saved = saveCandidates(out, proposals, rows, error);
        for (const PresetBreeder::Proposal& p : proposals)
            ++(p.offered ? offered : notOffered);
        const bool listed = rows.empty() || out.addRows(rows, tableError);
        if (!saved) std::fprintf(stderr, "zv-presetbreed: %s\n", error.c_str());
        if (!listed) std::fprintf(stderr, "zv-presetbreed: %s\n", tableError.c_str());
        if (!saved || !listed) return 1;
    }
    if (offered < breeder.asked()) printShortfall(offered, breeder.asked(), notOffered);
    return failures == 0 ? 0 : 1;
}

// Breeds the recipe's children of `folders` anew and, once every folder passes, writes them and
// the manifest.
// What a rebuild would add to a host's load, before it lands.
void printCostRises(const std::vector<std::pair<std::string, double>>& rises) {
    if (rises.empty()) return;
    std::printf("%zu rebuilt children take over %.0f %% more CPU time than the files they "
                "replace:\n",
                rises.size(), (zvbreed::kCostRiseNamed - 1.0) * 100.0);
    for (const auto& [path, ratio] : rises)
        std::printf("  %s: %.2f x\n", path.c_str(), ratio);
}

int rebuild(const Options& o, const zvhost::PluginModule& module, const Recipe& recipe,
            std::vector<BredEntry> manifest, const std::vector<BreedFolder>& folders,
            const zvcheck::TailLimits& tails, LibraryWrite& library) {
    // Earlier children of the folders to fill are bred anew; those of other folders stay listed.
    std::string error;
    std::vector<std::string> earlier;
    std::erase_if(manifest, [&](const BredEntry& e) {
        if (!inFolders(e.path, folders)) return false;
        earlier.push_back(e.path);
        return true;
    });

    // What the write would find it cannot replace or remove is found before the breeding.
    std::vector<std::string> written;
    for (const BredChild& c : recipe.children)
        if (inFolders(c.path, folders)) written.push_back(c.path);
    std::vector<std::string> retired;
    std::copy_if(earlier.begin(), earlier.end(), std::back_inserter(retired),
                 [&](const std::string& path) {
                     return std::find(written.begin(), written.end(), path) == written.end();
                 });
    if (!library.changeable(written, retired, error)) {
        std::fprintf(stderr, "zv-presetbreed: %s; the library is unchanged\n", error.c_str());
        return 1;
    }
    PresetBreeder breeder(module, o.tree, o.jobs, tails, o.weighCost,
                          {earlier.begin(), earlier.end()});
    if (!measured(breeder)) return 1;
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
    printCostRises(breeder.costRises());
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
    // The earlier children no longer bred go with the write.
    std::erase_if(earlier, [&](const std::string& path) {
        return std::any_of(breeder.bred().begin(), breeder.bred().end(),
                           [&](const BredPreset& b) { return b.path == path; });
    });
    if (!library.write(breeder.bred(), manifestText(manifest), earlier, error)) {
        std::fprintf(stderr, "zv-presetbreed: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

// What a rebuild writes besides its arguments, the presets of the folders it fills, and what the
// plug-in reads; then the check of all the run's files, before any is written.
std::optional<ovcli::Stop> checkFiles(const Options& o, const Recipe& recipe,
                                      const std::vector<BreedFolder>& folders,
                                      ovcli::RunFiles& files) {
    if (o.propose == 0)
        for (const BredChild& c : recipe.children)
            if (inFolders(c.path, folders))
                files.add("the bred preset", (o.tree / fs::u8path(c.path)).string(),
                          ovcli::Role::FileWritten, {.within = "TREE", .folderMade = true});
    zvhost::addPluginReads(files);
    return files.check();
}

int run(Options o, ovcli::RunFiles& files) {
    // The recipe names what a rebuild writes: it is read once it is known to be there.
    if (const auto stop = files.checkInputs()) return ovcli::end(*stop);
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
    if (const auto stop = checkFiles(o, recipe, folders, files)) return ovcli::end(*stop);
    // The table as the command line names it, before the folder is taken where it was judged.
    const std::string table = tableOf(o.out).string();
    o.out = files.written("--out");
    // A run stopped while it wrote the library is undone before anything else.
    fs::path manifestFile;
    if (!manifestPlace(o.manifest, manifestFile, error)) {
        std::fprintf(stderr, "zv-presetbreed: %s\n", error.c_str());
        return 1;
    }
    // An editor saving a preset the run replaces, or changing its words, holds it a moment; any
    // other holder may hold it for long, and is named.
    LibraryWrite library(o.tree, manifestFile, [](const fs::path& held, const std::string& holder) {
        std::fprintf(stderr, "zv-presetbreed: %s is held by %s; waiting for it\n",
                     held.string().c_str(), holder.c_str());
    });
    const auto waiting = [&] {
        std::fprintf(stderr, "zv-presetbreed: another run is writing %s; waiting for it to end\n",
                     o.manifest.string().c_str());
    };
    std::vector<BredEntry> manifest;
    if ((o.propose == 0 && !library.hold(waiting, error)) || !library.recover(waiting, error) ||
        !readManifest(o.manifest, manifest, error)) {
        std::fprintf(stderr, "zv-presetbreed: %s\n", error.c_str());
        return 1;
    }
    // What killed runs left in the recipe's folders goes, whichever they filled.
    std::vector<std::string> recipeFolders;
    for (const BreedFolder& f : recipe.folders)
        recipeFolders.push_back(f.folder);
    library.clearLeftovers(recipeFolders);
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
    if (o.propose > 0)
        return propose(o, module, recipe, manifest, folders, tails, files.opened(table));
    return rebuild(o, module, recipe, std::move(manifest), folders, tails, library);
}

// `status`, once what the run printed has reached standard output; 1 after saying why when it
// cannot (its reader gone, a full disk), the files the run wrote saved all the same.
int withOutputWritten(int status) {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
    std::fprintf(stderr, "zv-presetbreed: cannot write standard output: %s\n",
                 std::strerror(errno));
    return 1;
}

} // namespace
} // namespace zvbreed

int main(int argc, char** argv) {
    ovos::removeTemporariesOnTermination();
    // A write whose reader has gone (a table that is a FIFO, standard output into a pipe) fails
    // with EPIPE, said as any failed write is, rather than ending the run with nothing said and
    // its scratch folder left.
    ovcli::failWritesIntoClosedPipes();
    const ovcli::CommandLine line(argc, argv, "zv-presetbreed", zvbreed::kOptions,
                                  {"PLUGIN.clap TREE RECIPE MANIFEST [--jobs] [--no-cpu] [--only] "
                                   "[--tails] [--propose --out [--generations]]"});
    if (line.stop()) return ovcli::end(*line.stop());
    zvbreed::Options options;
    if (const auto stop = zvbreed::readOptions(line, options)) return ovcli::end(*stop);
    ovcli::RunFiles files(line);
    return zvbreed::withOutputWritten(zvbreed::run(std::move(options), files));
}
