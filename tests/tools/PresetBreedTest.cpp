// The breeding recipe and manifest, and the shipped tree against the recipe: every folder holds
// exactly its count, the tree holds no folder the recipe does not name, and the bred presets are
// the recipe's children as it describes them and as its lines breed them.

#include "core/ParameterIds.h"
#include "core/ParameterRig.h"
#include "platform/os/ChangeLock.h"
#include "platform/os/SharedFile.h"
#include "presets/PresetFile.h"
#include "presets/PresetMeta.h"
#include "support/ChildProcess.h"
#include "support/HeldLock.h"
#include "support/TempDir.h"
#include "tools/headless/PluginModule.h"
#include "tools/presetbreed/BreedLine.h"
#include "tools/presetbreed/BreedRecipe.h"
#include "tools/presetbreed/CandidateFolder.h"
#include "tools/presetbreed/LibraryWrite.h"
#include "tools/presetbreed/PitchMovers.h"
#include "tools/presetbreed/PresetBreeder.h"
#include "tools/presetbreed/TakenCandidates.h"
#include "tools/presetcheck/CentreVerdict.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using zvbreed::BreedFolder;

fs::path writeText(const fs::path& dir, const std::string& text) {
    const fs::path file = dir / "recipe.tsv";
    std::ofstream(file) << text;
    return file;
}

TEST(BreedRecipe, ReadsFoldersAndChildrenAndNamesTheLineThatDoesNotParse) {
    zvtest::TempDir dir;
    const std::string keys = "Factory/Keys\t30\tOstrova\t106\n";
    const std::string child =
        "Factory/Keys/Amber Tines.ovpreset\tFactory/Keys/Tine Piano.ovpreset\t11+12\t"
        "Keys, Electric Piano,\tA soft tine.\n";
    struct Case {
        std::string text;
        bool ok;
        const char* errorHas;
    };
    const Case cases[] = {
        {"# comment\n" + keys + "\nArtist/A B\t7\tA B\t1\n" + child, true, ""},
        {"Factory/Keys\t30\tOstrova\n", false, ":1:"},
        {keys + "Factory/Bass\tmany\tOstrova\t1\n", false, ":2:"},
        {"Factory/Keys\t0\tOstrova\t106\n", false, ":1:"},
        {"Factory/Keys\t30\tOstrova\t-1\n", false, ":1:"},
        {"\t30\tOstrova\t1\n", false, ":1:"},
        // A child before its folder's line, in no folder, without seeds, with a bad seed, with
        // itself as its parent, or with a field missing.
        {child + keys, false, ":1: the child lies in a folder"},
        {keys + "Factory/Pads/X.ovpreset\tFactory/Keys/Tine Piano.ovpreset\t1\t\t\n", false,
         ":2: the child lies in a folder"},
        {keys + "Factory/Keys/X.ovpreset\tFactory/Keys/Y.ovpreset\t\t\t\n", false, ":2:"},
        {keys + "Factory/Keys/X.ovpreset\tFactory/Keys/Y.ovpreset\t1+x\t\t\n", false, ":2:"},
        {keys + "Factory/Keys/X.ovpreset\tFactory/Keys/X.ovpreset\t1\t\t\n", false, ":2:"},
        {keys + "Factory/Keys/X.ovpreset\tFactory/Keys/Y.ovpreset\t1\t\n", false, ":2:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        zvbreed::Recipe recipe;
        std::string error;
        EXPECT_EQ(zvbreed::readRecipe(writeText(dir.path(), c.text), recipe, error), c.ok);
        EXPECT_NE(error.find(c.errorHas), std::string::npos) << error;
        if (c.ok) {
            ASSERT_EQ(recipe.folders.size(), 2u);
            EXPECT_EQ(recipe.folders[1].folder, "Artist/A B");
            EXPECT_EQ(recipe.folders[1].author, "A B");
            EXPECT_EQ(recipe.folders[0].count, 30);
            EXPECT_EQ(recipe.folders[0].seed, 106u);
            ASSERT_EQ(recipe.children.size(), 1u);
            const zvbreed::BredChild& bred = recipe.children[0];
            EXPECT_EQ(bred.parent, "Factory/Keys/Tine Piano.ovpreset");
            EXPECT_EQ(bred.seeds, (std::vector<std::uint64_t>{11, 12}));
            EXPECT_EQ(bred.tags, (std::vector<std::string>{"Keys", "Electric Piano"}));
            EXPECT_EQ(bred.notes, "A soft tine.");
            EXPECT_EQ(zvbreed::joinSeeds(bred.seeds), "11+12");
            EXPECT_EQ(zvbreed::joinTags(bred.tags), "Keys, Electric Piano");
        }
    }
}

// The optional sixth field: parameters the sound designer set on the child after breeding.
TEST(BreedRecipe, ReadsTheParametersSetOnAChild) {
    zvtest::TempDir dir;
    const std::string line = "Factory/Keys\t30\tOstrova\t106\n"
                             "Factory/Keys/X.ovpreset\tFactory/Keys/Y.ovpreset\t1\tKeys\tA note.";
    struct Case {
        const char* edits;
        bool ok;
        std::vector<std::pair<std::uint32_t, double>> expected;
    };
    const Case cases[] = {
        {"", true, {}},
        {"1000=55.5 2130=-3", true, {{1000, 55.5}, {2130, -3.0}}},
        {"1000=55.5  2130=-3 ", true, {{1000, 55.5}, {2130, -3.0}}},
        {"1000", false, {}},
        {"x=1", false, {}},
        {"1000=loud", false, {}},
        {"1000=nan", false, {}},
        {"-1=2", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edits);
        zvbreed::Recipe recipe;
        std::string error;
        ASSERT_EQ(
            zvbreed::readRecipe(writeText(dir.path(), line + "\t" + c.edits + "\n"), recipe, error),
            c.ok);
        if (!c.ok) {
            EXPECT_NE(error.find(":2:"), std::string::npos) << error;
            continue;
        }
        ASSERT_EQ(recipe.children.size(), 1u);
        std::vector<std::pair<std::uint32_t, double>> edits;
        for (const zvbreed::ParameterEdit& e : recipe.children[0].edits)
            edits.emplace_back(e.id, e.value);
        EXPECT_EQ(edits, c.expected);
        EXPECT_EQ(recipe.children[0].notes, "A note.");
    }
}

// A manifest the run cannot read in full is an error, not an empty list: the run writes the
// manifest anew, and would drop what it did not read.
TEST(BreedRecipe, ManifestRoundTripsAMissingOneIsEmptyAndOneNotReadIsAnError) {
    zvtest::TempDir dir;
    std::vector<zvbreed::BredEntry> back;
    std::string error;
    EXPECT_TRUE(zvbreed::readManifest(dir.path() / "none.tsv", back, error)) << error;
    EXPECT_TRUE(back.empty());
    fs::create_directory(dir.path() / "folder.tsv");
    std::ofstream(dir.path() / "short.tsv")
        << "# comment\nArtist/A B/X.ovpreset\tArtist/A B/R.ovpreset\t1\n";
    const std::pair<const char*, const char*> unread[] = {
        {"folder.tsv", "folder.tsv: Is a directory"},
        {"short.tsv", "short.tsv:2: expected path, parent, seeds and focus"},
    };
    for (const auto& [name, expected] : unread) {
        EXPECT_FALSE(zvbreed::readManifest(dir.path() / name, back, error)) << name;
        EXPECT_NE(error.find(expected), std::string::npos) << error;
    }
    zvbreed::Recipe recipe;
    EXPECT_FALSE(zvbreed::readRecipe(dir.path() / "folder.tsv", recipe, error));
    EXPECT_NE(error.find("folder.tsv: Is a directory"), std::string::npos) << error;

    const std::vector<zvbreed::BredEntry> entries{
        {"Factory/Keys/Near Zap.ovpreset", "Factory/Keys/Tine Piano.ovpreset", "4", "0"},
        {"Artist/A B/X.ovpreset", "Artist/A B/Root.ovpreset", "17+18", "6+2"}};
    std::ofstream(dir.path() / "bred.tsv") << zvbreed::manifestText(entries);
    back.clear();
    ASSERT_TRUE(zvbreed::readManifest(dir.path() / "bred.tsv", back, error)) << error;
    ASSERT_EQ(back.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(back[i].path, entries[i].path);
        EXPECT_EQ(back[i].parent, entries[i].parent);
        EXPECT_EQ(back[i].seeds, entries[i].seeds);
        EXPECT_EQ(back[i].focus, entries[i].focus);
    }
}

// A child up to three times its root's CPU time passes; one past it fails and says by how much;
// one that could not be timed is left to the other checks. A rebuilt child is also held to half
// as much again as the file it replaces.
TEST(BreedCost, AChildFailsPastThreeTimesItsRootsCpuTimeOrHalfAgainTheFileItReplaces) {
    struct Case {
        double ratio, rebuilt;
        const char* failure;
    };
    const Case cases[] = {
        {0.6, NAN, ""},
        {2.4, 1.0, ""},
        {3.0, 1.5, ""},
        {NAN, NAN, ""},
        {1.2, 1.14, ""},
        {5.04, NAN, "5.0 x its root's CPU time for eight voices (at most 3.0 x)"},
        {5.04, 1.0, "5.0 x its root's CPU time for eight voices (at most 3.0 x)"},
        {1.1, 4.6, "4.6 x the CPU time for eight voices of the file it replaces (at most 1.5 x)"},
        {3.1, 1.6, "1.6 x the CPU time for eight voices of the file it replaces (at most 1.5 x)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zvbreed::costFailure(c.ratio, c.rebuilt), c.failure)
            << c.ratio << " " << c.rebuilt;
}

// A child still sounding where its judge stops listening, a second past its tail limit, after
// either phrase rings on; one that falls silent before, or whose tails were not read, does not.
TEST(BreedJudge, AChildRingingToTheEndOfItsTailsRenderRingsOn) {
    struct Case {
        double limit, tail, loudTail;
        bool ringsOn;
    };
    const Case cases[] = {
        {5.0, 4.2, 5.5, false}, {5.0, 6.0, 3.0, true},  {8.0, 2.0, 9.0, true},
        {8.0, 8.9, 8.9, false}, {5.0, NAN, NAN, false},
    };
    for (const Case& c : cases) {
        zvcheck::ProbeReport report;
        report.tailLimit = c.limit;
        report.tailSeconds = c.tail;
        report.loudTailSeconds = c.loudTail;
        EXPECT_EQ(zvbreed::ringsPastItsRender(report), c.ringsOn)
            << c.limit << " " << c.tail << " " << c.loudTail;
    }
}

// A candidate bred from a root whose delay holds its echoes for ever (the root's own regen of
// 0 dB, which breeding leaves it) is not offered, and is judged by its root's tail limit, not by
// the default of a name the tree does not list.
TEST(BreedJudge, ACandidateThatRingsOnIsNotOfferedAndIsHeldToItsRootsLimit) {
    const zvtest::TempDir dir;
    const fs::path tree = dir.path() / "presets";
    fs::create_directories(tree / "Factory/FX");
    zorvalinth::ParameterRig rig;
    ASSERT_FALSE(zorvalinth::applyPresetFile(
        rig, fs::path(ZV_CONTENT_PRESETS) / "Factory/FX/Laser Zap.ovpreset", nullptr));
    rig.setValue(zorvalinth::param::kMurlRegen, 0.0);
    ovclap::PresetMeta meta;
    meta.name = "Ringing Zap";
    std::ofstream(tree / "Factory/FX/Ringing Zap.ovpreset")
        << zorvalinth::presetFileText(meta, rig, nullptr);

    zvhost::PluginModule module;
    std::string error;
    ASSERT_TRUE(module.open(ZV_PLUGIN_PATH, error)) << error;
    zvcheck::TailLimits tails;
    tails.byPath["Factory/FX/Ringing Zap.ovpreset"] = 7.0;
    zvbreed::PresetBreeder breeder(module, tree, 1, tails, false);
    std::vector<zvbreed::PresetBreeder::Proposal> proposals;
    ASSERT_EQ(breeder.propose(
                  {"Factory/FX", 2, "Test", 1}, {}, 1, 1,
                  [](const std::string& stem, const std::string&, std::string& name, std::string&) {
                      name = stem + " 0";
                      return true;
                  },
                  dir.path() / "out", proposals, error),
              zvbreed::PresetBreeder::Outcome::Done)
        << error;
    ASSERT_EQ(proposals.size(), 1u);
    EXPECT_FALSE(proposals[0].offered);
    const std::string summary = proposals[0].summary("Ringing Zap 0");
    EXPECT_EQ(summary.rfind("Ringing Zap 0 ", 0), 0u) << summary;
    EXPECT_NE(summary.find("not offered: it still sounds 8 s after its last note, "
                           "its root's limit 7 s"),
              std::string::npos)
        << summary;
    // Its row says so too, which keeps its seeds from the next run.
    const auto row = zvbreed::tabFields(proposals[0].row("Ringing Zap 0"));
    ASSERT_EQ(row.size(), 11u);
    EXPECT_EQ(row[1], "Ringing Zap 0");
    EXPECT_EQ(row[3], proposals[0].seeds);
    EXPECT_EQ(row[10].rfind("not offered: it still sounds 8 s", 0), 0u) << row[10];
}

// A root whose lines of seeds earlier candidates hold offers what is left of them and says so,
// failing the folder: none once all a thousand are held, one of the two asked with one left.
TEST(BreedProposals, ARootWhoseSeedsAreHeldSaysHowManyItOffersAndWhy) {
    const zvtest::TempDir dir;
    const fs::path tree = dir.path() / "presets";
    const std::string folder = "Artist/Tidewell Sound";
    fs::create_directories(tree / folder);
    fs::copy_file(fs::path(ZV_CONTENT_PRESETS) / folder / "Buoy Bell.ovpreset",
                  tree / folder / "Buoy Bell.ovpreset");
    zvhost::PluginModule module;
    std::string error;
    ASSERT_TRUE(module.open(ZV_PLUGIN_PATH, error)) << error;
    struct Case {
        int held;
        size_t offered;
        const char* said;
    };
    const Case cases[] = {
        {1000, 0,
         "Artist/Tidewell Sound/Buoy Bell.ovpreset: offers none of the 2 candidates asked for: "
         "earlier candidates (rows of the table, runs under way or the recipe's children) hold all "
         "1000 of its 1000 "
         "lines of seeds of 1 generation; another --generations breeds from other seeds"},
        {999, 1,
         "Artist/Tidewell Sound/Buoy Bell.ovpreset: offers 1 of the 2 candidates asked for: "
         "earlier candidates (rows of the table, runs under way or the recipe's children) hold the "
         "other 999 of its "
         "1000 lines of seeds of 1 generation; another --generations breeds from other seeds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held);
        // The first `held` lines of the root's seeds are held: the folder's seed, then the
        // root's place and the line's, one generation each.
        std::set<std::string> held;
        for (int k = 0; k < c.held; ++k)
            held.insert(std::to_string(201'0000000ull + k * 10 + 1));
        zvbreed::PresetBreeder breeder(module, tree, 1, {}, false);
        std::vector<zvbreed::PresetBreeder::Proposal> proposals;
        const auto outcome = breeder.propose(
            {folder, 3, "Test", 201}, {}, 2, 1,
            [&](const std::string& stem, const std::string& seeds, std::string& name,
                std::string&) {
                name = held.count(seeds) ? "" : stem + " " + seeds;
                return true;
            },
            dir.path() / "out", proposals, error);
        EXPECT_EQ(outcome, zvbreed::PresetBreeder::Outcome::Failed);
        EXPECT_EQ(error, c.said);
        EXPECT_EQ(proposals.size(), c.offered);
    }
}

// A proposal never offers again a child the recipe keeps: the root's lines of seeds its children
// hold are passed over, however new the candidates' folder.
TEST(BreedProposals, SeedsOfAChildTheRecipeKeepsAreNotOfferedAgain) {
    const zvtest::TempDir dir;
    const fs::path tree = dir.path() / "presets";
    const std::string folder = "Artist/Tidewell Sound";
    const std::string root = folder + "/Buoy Bell.ovpreset";
    fs::create_directories(tree / folder);
    fs::copy_file(fs::path(ZV_CONTENT_PRESETS) / root, tree / root);
    zvhost::PluginModule module;
    std::string error;
    ASSERT_TRUE(module.open(ZV_PLUGIN_PATH, error)) << error;
    zvbreed::PresetBreeder breeder(module, tree, 1, {}, false);
    zvbreed::PresetBreeder::Bred bred;
    bred.paths.insert(folder + "/Kept Bell.ovpreset");
    bred.lines.insert(root + "\t2010000001");
    std::vector<zvbreed::PresetBreeder::Proposal> proposals;
    ASSERT_EQ(
        breeder.propose(
            {folder, 3, "Test", 201}, bred, 1, 1,
            [](const std::string& stem, const std::string& seeds, std::string& name, std::string&) {
                name = stem + " " + seeds;
                return true;
            },
            dir.path() / "out", proposals, error),
        zvbreed::PresetBreeder::Outcome::Done)
        << error;
    ASSERT_EQ(proposals.size(), 1u);
    EXPECT_EQ(proposals[0].seeds, "2010000011");
}

// The limit on open files, narrowed while it lives to a few more than are open.
class FewDescriptors {
public:
    explicit FewDescriptors(rlim_t more) {
        ::getrlimit(RLIMIT_NOFILE, &before_);
        rlimit narrow = before_;
        narrow.rlim_cur = std::distance(fs::directory_iterator("/proc/self/fd"), {}) + more;
        ::setrlimit(RLIMIT_NOFILE, &narrow);
    }
    ~FewDescriptors() { ::setrlimit(RLIMIT_NOFILE, &before_); }
    FewDescriptors(const FewDescriptors&) = delete;
    FewDescriptors& operator=(const FewDescriptors&) = delete;

private:
    rlimit before_{};
};

// A candidate's file, and its row of the table for its seeds, as a run saves them under a name.
std::string textOf(const std::string& name) {
    return "the candidate " + name;
}
zvbreed::CandidateFolder::Named rowOf(const std::string& seeds) {
    return [seeds](const std::string& name) {
        return "Artist/Tidewell Sound\t" + name + "\tArtist/Tidewell Sound/Buoy Bell.ovpreset\t" +
               seeds + "\t1\t-14\t3\t3\tArtist/Tidewell Sound/Buoy Bell.ovpreset\tpass\n";
    };
}

// The rows a table holds, by their names.
std::set<std::string> namesInTable(const fs::path& table) {
    std::set<std::string> names;
    std::ifstream in(table);
    for (std::string line; std::getline(in, line);)
        names.insert(zvbreed::tabFields(line).at(1));
    return names;
}

// A run takes as many candidates' seeds and names as it asks for, far more than it may open
// files (64 candidates of each of a large folder's roots outgrow the usual 1024), and saves them
// all; another run into the folder at the same time takes none of them.
TEST(CandidateFolder, ARunTakesManyNamesWithFewDescriptorsAndAnotherRunNoneOfThem) {
    zvtest::TempDir dir;
    const fs::path out = dir.path() / "candidates";
    std::string error;
    std::set<std::string> names;
    {
        const FewDescriptors few(16);
        zvbreed::CandidateFolder first(out), second(out);
        ASSERT_TRUE(first.open(error)) << error;
        ASSERT_TRUE(second.open(error)) << error;
        for (int i = 0; i < 100; ++i) {
            const std::string seeds = std::to_string(1000 + i);
            std::string name, again;
            ASSERT_TRUE(first.reserve("Buoy Bell", seeds, name, error)) << error;
            ASSERT_TRUE(second.reserve("Buoy Bell", seeds, again, error)) << error;
            EXPECT_EQ(name, "Buoy Bell " + std::to_string(i));
            EXPECT_EQ(again, "") << "the seeds " << seeds << " the first run took";
            names.insert(name);
        }
        std::string other;
        ASSERT_TRUE(second.reserve("Buoy Bell", "7", other, error)) << error;
        EXPECT_EQ(other, "Buoy Bell 100");
        for (std::string name : names)
            ASSERT_TRUE(first.save("Buoy Bell", "", name, textOf, rowOf(""), error)) << error;
    }
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(out))
        left.insert(entry.path().stem().string());
    EXPECT_EQ(left, names) << "the candidates saved, and nothing of the runs";
}

// A run killed before its candidates' rows reached the table leaves them listed with the digest
// of each file: the next run adds the rows of the files saved as listed, and no others (a file a
// user made under the name first, whose candidate took the next name; one changed since), and
// the row of a line not offered, and removes the list. The seeds of the rows added stay held;
// those of a candidate never saved, and its name, are free again.
TEST(CandidateFolder, AKilledRunsRowsReachTheTableForTheFilesItSavedOnly) {
    zvtest::TempDir dir;
    const fs::path out = dir.path() / "candidates";
    const std::string killed = zvtest::inChild([&] {
        zvbreed::CandidateFolder run(out);
        std::string error, name;
        if (!run.open(error)) return error;
        for (const char* seeds : {"10", "20", "30", "40"})
            if (!run.reserve("Buoy Bell", seeds, name, error)) return error;
        std::ofstream(out / "Buoy Bell 2.ovpreset") << "a user's preset";
        for (const char* seeds : {"10", "20", "30"}) {
            name = "Buoy Bell " + std::to_string(std::stoi(seeds) / 10 - 1);
            if (!run.save("Buoy Bell", seeds, name, textOf, rowOf(seeds), error)) return error;
        }
        if (!run.reserve("Buoy Bell", "50", name, error) ||
            !run.notOffered(rowOf("50")(name), error))
            return error;
        ::raise(SIGKILL);
        return std::string("not killed");
    });
    ASSERT_EQ(killed, zvtest::endedBy(SIGKILL));
    ASSERT_TRUE(fs::exists(out / "Buoy Bell 4.ovpreset")) << "the third took the next name";
    std::ofstream(out / "Buoy Bell 1.ovpreset") << "changed since";

    zvbreed::CandidateFolder next(out);
    std::string error, name;
    ASSERT_TRUE(next.open(error)) << error;
    EXPECT_EQ(namesInTable(next.table()),
              (std::set<std::string>{"Buoy Bell 0", "Buoy Bell 4", "Buoy Bell 5"}));
    for (const char* seeds : {"10", "50"}) {
        ASSERT_TRUE(next.reserve("Buoy Bell", seeds, name, error)) << error;
        EXPECT_EQ(name, "") << "the seeds " << seeds << " of a row added";
    }
    ASSERT_TRUE(next.reserve("Buoy Bell", "40", name, error)) << error;
    EXPECT_EQ(name, "Buoy Bell 3") << "the seeds and name of a candidate never saved are free";
    size_t lists = 0;
    for (const auto& entry : fs::directory_iterator(out))
        lists += zvbreed::isCandidateList(entry.path()) ? 1 : 0;
    EXPECT_EQ(lists, 1u) << "the killed run's list goes, the next run's own stays";
    EXPECT_EQ(zvtest::readFile(out / "Buoy Bell 2.ovpreset"), "a user's preset");
}

// Rows the table cannot take stay in the run's list, which the next run adds once the table takes
// them: a folder in its place (a full disk elsewhere), and rows that would grow it past what a
// table is read to, which the run that would write them says, with what to do, rather than
// leave a table every later run refuses.
TEST(CandidateFolder, RowsTheTableCannotTakeWaitInTheListForTheNextRun) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&table)> block, clear;
        const char* said;
    };
    const Case cases[] = {
        {"a folder in its place", [](const fs::path& table) { fs::create_directory(table); },
         [](const fs::path& table) { fs::remove(table); }, ""},
        {"a table all but full",
         [](const fs::path& table) {
             std::ofstream(table).close();
             fs::resize_file(table, zvbreed::kMaxTableBytes - 100);
         },
         [](const fs::path& table) { fs::rename(table, table.string() + ".full"); },
         "these rows would grow it past 64 MiB, more than a table of candidates is read to; move "
         "it aside"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zvtest::TempDir dir;
        const fs::path out = dir.path() / "candidates";
        std::string error, name;
        {
            zvbreed::CandidateFolder run(out);
            ASSERT_TRUE(run.open(error)) << error;
            ASSERT_TRUE(run.reserve("Buoy Bell", "10", name, error)) << error;
            ASSERT_TRUE(run.save("Buoy Bell", "10", name, textOf, rowOf("10"), error)) << error;
            c.block(run.table());
            EXPECT_FALSE(run.addRows(rowOf("10")(name), error));
            EXPECT_NE(error.find(c.said), std::string::npos) << error;
            EXPECT_NE(error.find("the next run into " + out.string() +
                                 " adds the rows of the candidates saved"),
                      std::string::npos)
                << error;
        }
        c.clear(out / "candidates.tsv");
        zvbreed::CandidateFolder next(out);
        ASSERT_TRUE(next.open(error)) << error;
        EXPECT_EQ(namesInTable(next.table()), (std::set<std::string>{"Buoy Bell 0"}));
    }
}

// A preset's text as the writer lays it out, all a candidate's file needs here.
std::string presetOf(const std::string& name) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<UnitSettings PresetName=\"" + name +
           "\" Version=\"65536\" Author=\"Tidewell Sound\">\n  <Notes></Notes>\n  <Tags/>\n"
           "  <Parameters>\n  </Parameters>\n</UnitSettings>\n";
}

// What a run took keeps its seeds and name taken whatever became of the table or of a killed
// run's list: a candidate by its file, which carries its seeds, and a line not offered, which has
// none, by the folder's record of such lines. The table emptied, moved aside (as one grown past
// what is read is asked to be) or deleted, or a FIFO another program reads; the list of a run
// killed before its rows reached the table emptied, or its candidate edited in place (its notes,
// as an editor of a preset's metadata writes them), which keeps its row out of the table.
TEST(CandidateFolder, WhatARunTookStaysTakenWhateverBecameOfTheTableOrTheList) {
    using Damage = std::function<void(const fs::path& out)>;
    const Damage emptied = [](const fs::path& out) {
        std::ofstream(out / "candidates.tsv").close();
    };
    const Damage fifo = [](const fs::path& out) {
        fs::remove(out / "candidates.tsv");
        ASSERT_EQ(::mkfifo((out / "candidates.tsv").c_str(), 0600), 0);
    };
    const Damage listEmptied = [](const fs::path& out) {
        for (const auto& entry : fs::directory_iterator(out))
            if (zvbreed::isCandidateList(entry.path())) fs::resize_file(entry.path(), 0);
    };
    enum class Took { Candidate, NotOffered };
    struct Case {
        const char* what;
        Took took;
        bool killed; // the run that took it, before its row reached the table
        Damage damage;
    };
    const Case cases[] = {
        {"a candidate, the table emptied", Took::Candidate, false, emptied},
        {"a candidate, the table a FIFO", Took::Candidate, false, fifo},
        {"a candidate, the killed run's list emptied", Took::Candidate, true, listEmptied},
        {"a candidate, the killed run's candidate edited in place", Took::Candidate, true,
         [](const fs::path& out) {
             const fs::path file = out / "Buoy Bell 0.ovpreset";
             std::string text = zvtest::readFile(file);
             text.replace(text.find("<Notes>"), 7, "<Notes>A bell.");
             std::ofstream(file, std::ios::in | std::ios::out) << text;
         }},
        {"a line not offered, the table emptied", Took::NotOffered, false, emptied},
        {"a line not offered, the table moved aside", Took::NotOffered, false,
         [](const fs::path& out) { fs::rename(out / "candidates.tsv", out / "old.tsv"); }},
        {"a line not offered, the table deleted", Took::NotOffered, false,
         [](const fs::path& out) { fs::remove(out / "candidates.tsv"); }},
        {"a line not offered, the table a FIFO", Took::NotOffered, false, fifo},
        {"a line not offered, the killed run's list emptied", Took::NotOffered, true, listEmptied},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zvtest::TempDir dir;
        const fs::path out = dir.path() / "candidates";
        const std::string saved = zvtest::inChild([&] {
            zvbreed::CandidateFolder run(out);
            std::string error, name;
            if (!run.open(error) || !run.reserve("Buoy Bell", "10", name, error) ||
                !(c.took == Took::Candidate
                      ? run.save("Buoy Bell", "10", name, presetOf, rowOf("10"), error)
                      : run.notOffered(rowOf("10")(name), error)))
                return error;
            if (c.killed) ::raise(SIGKILL);
            return run.addRows(rowOf("10")(name), error) ? std::string("saved") : error;
        });
        ASSERT_EQ(saved, c.killed ? zvtest::endedBy(SIGKILL) : std::string("saved"));
        c.damage(out);
        zvbreed::CandidateFolder next(out);
        std::string error, name;
        ASSERT_TRUE(next.open(error)) << error;
        ASSERT_TRUE(next.reserve("Buoy Bell", "10", name, error)) << error;
        EXPECT_EQ(name, "") << "the seeds of Buoy Bell 0 taken again";
        ASSERT_TRUE(next.reserve("Buoy Bell", "20", name, error)) << error;
        EXPECT_EQ(name, "Buoy Bell 1");
    }
}

// A library a write rebuilds: in Pads, bred presets it replaces ("Bred", "Zed") and one it retires
// ("Gone"); new presets into Pads/Fresh, which holds none yet, and beside the manifest at the
// tree's top, whose folder the write holds itself. A bred preset's sound is its sequencer level;
// a rebuild keeps its words, as the same recipe line gives them.
class BredLibrary {
public:
    BredLibrary() {
        fs::create_directories(tree_ / "Pads/Fresh");
        for (const char* name : {"Pads/Bred.ovpreset", "Pads/Zed.ovpreset", "Pads/Gone.ovpreset"})
            std::ofstream(tree_ / name) << bredText(kEarlier);
    }

    [[nodiscard]] const fs::path& tree() const noexcept { return tree_; }

    // Starts the rebuild in a thread of its own (as a run, which never shares this thread's
    // waiting changes); `waits` is set once it says it waits, with what it named.
    [[nodiscard]] std::future<std::string> rebuild() {
        return std::async(std::launch::async, [this] {
            std::string error;
            zvbreed::LibraryWrite library(tree_, tree_ / "bred.tsv",
                                          [this](const fs::path& held, const std::string& holder) {
                                              const std::lock_guard lock(mutex_);
                                              said_.push_back(held.string() + ": " + holder);
                                              waits_ = true;
                                          });
            std::vector<zvbreed::BredPreset> bred;
            for (const char* name : {"Loose.ovpreset", "Pads/Bred.ovpreset", "Pads/Zed.ovpreset",
                                     "Pads/Fresh/New A.ovpreset", "Pads/Fresh/New B.ovpreset"})
                bred.push_back({name, bredText(kRebuilt)});
            return library.write(bred, "the manifest\n", {"Pads/Gone.ovpreset"}, error)
                       ? std::string()
                       : error;
        });
    }

    // True once the rebuild says it waits; false when it ended first.
    bool waitsBefore(const std::future<std::string>& done) const {
        while (!waits_)
            if (done.wait_for(std::chrono::milliseconds(10)) == std::future_status::ready)
                return waits_;
        return true;
    }

    [[nodiscard]] std::vector<std::string> said() const {
        const std::lock_guard lock(mutex_);
        return said_;
    }

    // The sound of `name`: the sequencer level it holds, NaN when it cannot be read.
    [[nodiscard]] double soundOf(const std::string& name) const {
        zorvalinth::ParameterRig rig;
        if (zorvalinth::applyPresetFile(rig, tree_ / name, nullptr)) return std::nan("");
        return rig.find(zorvalinth::param::kSqLevel)->plain();
    }

    // Whether the library is as it was, or as the rebuild leaves it, whole.
    void expectEarlier(const std::string& when) const {
        EXPECT_EQ(soundOf("Pads/Bred.ovpreset"), kEarlier) << when;
        EXPECT_EQ(soundOf("Pads/Zed.ovpreset"), kEarlier) << when;
        EXPECT_TRUE(fs::exists(tree_ / "Pads/Gone.ovpreset")) << when;
        for (const char* name : {"bred.tsv", "Loose.ovpreset", "Pads/Fresh/New A.ovpreset"})
            EXPECT_FALSE(fs::exists(tree_ / name)) << when << ": " << name;
    }
    void expectRebuilt() const {
        for (const char* name : {"Loose.ovpreset", "Pads/Bred.ovpreset", "Pads/Zed.ovpreset",
                                 "Pads/Fresh/New A.ovpreset", "Pads/Fresh/New B.ovpreset"})
            EXPECT_EQ(soundOf(name), kRebuilt) << name;
        EXPECT_FALSE(fs::exists(tree_ / "Pads/Gone.ovpreset"));
        EXPECT_TRUE(fs::exists(tree_ / "bred.tsv"));
    }

    static constexpr double kEarlier = 0.25;
    static constexpr double kRebuilt = 0.75;

private:
    static std::string bredText(double sound) {
        ovclap::PresetMeta meta;
        meta.name = "Bred";
        meta.author = "Breeder";
        meta.notes = "As the recipe says.";
        meta.tags = {"Pad"};
        zorvalinth::ParameterRig rig;
        rig.setValue(zorvalinth::param::kSqLevel, sound);
        return zorvalinth::presetFileText(meta, rig, nullptr);
    }

    zvtest::TempDir dir_;
    fs::path tree_ = dir_.path() / "lib";
    mutable std::mutex mutex_;
    std::vector<std::string> said_;
    std::atomic<bool> waits_ = false;
};

// The lock an editor takes to save `file` or change its words, held by the test until it goes.
std::unique_ptr<ovos::ChangeLock> editorLock(const fs::path& file) {
    auto lock = std::make_unique<ovos::ChangeLock>();
    EXPECT_FALSE(lock->take(file, std::chrono::milliseconds(0))) << file;
    return lock;
}

// A rebuild waits for each lock an editor holds (a preset it replaces, one it retires, the folder
// of new presets while an editor saves one there), says once what and for whom, changes nothing
// until it goes, then writes the library whole; the folders of several new presets and the
// manifest's own do not hold it up.
TEST(LibraryWrite, WaitsForEachPresetsLockAnEditorHoldsSayingForWhomThenWritesWhole) {
    struct Case {
        const char* editorSaves; // the preset whose lock the editor holds
        const char* held;        // what that lock is on
    };
    const Case cases[] = {
        {"Pads/Bred.ovpreset", "Pads/Bred.ovpreset"},
        {"Pads/Gone.ovpreset", "Pads/Gone.ovpreset"},
        {"Pads/Fresh/New A.ovpreset", "Pads/Fresh"},
    };
    for (const Case& c : cases) {
        BredLibrary library;
        auto editor = editorLock(library.tree() / c.editorSaves);
        std::future<std::string> done = library.rebuild();
        ASSERT_TRUE(library.waitsBefore(done))
            << c.editorSaves << ": the rebuild did not wait: " << done.get();
        library.expectEarlier(std::string("while the editor holds ") + c.editorSaves);
        editor.reset();
        EXPECT_EQ(done.get(), "") << c.editorSaves;
        library.expectRebuilt();
        EXPECT_EQ(library.said(), std::vector<std::string>{(library.tree() / c.held).string() +
                                                           ": " + zvtest::thisProcessHolding()})
            << c.editorSaves;
    }
}

// Words typed for a bred preset while a rebuild holds its lock (the rebuild waits for another
// preset, whose lock it takes after, in the order of their paths) wait in the editor and land on
// the file the rebuild made: its sound and the words, neither undone.
TEST(LibraryWrite, WordsTypedWhileARebuildHoldsThePresetLandOnTheRebuiltFile) {
    BredLibrary library;
    const fs::path bred = library.tree() / "Pads/Bred.ovpreset";
    const ovclap::PresetMeta shown = ovclap::getPresetMeta(bred);
    auto editor = editorLock(library.tree() / "Pads/Zed.ovpreset");
    std::future<std::string> done = library.rebuild();
    ASSERT_TRUE(library.waitsBefore(done)) << "the rebuild did not wait: " << done.get();

    ovclap::PresetMeta typed = shown;
    typed.notes = "Typed while it rebuilt.";
    typed.tags.push_back("Mine");
    ovos::SharedChangeListener listener;
    std::vector<std::error_code> settled;
    listener.onSettled = [&](const fs::path&, const std::vector<std::string>&,
                             const std::error_code& result) { settled.push_back(result); };
    EXPECT_EQ(ovclap::writePresetMeta(bred, shown, typed, &listener),
              ovos::SharedFileProblem::Waiting);
    EXPECT_EQ(ovclap::getPresetMeta(bred).notes, shown.notes);

    editor.reset();
    ASSERT_EQ(done.get(), "");
    EXPECT_EQ(library.soundOf("Pads/Bred.ovpreset"), BredLibrary::kRebuilt);
    // The editor's loop tries again.
    for (int tries = 0; ovos::retryWaitingChanges() && tries < 100; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(settled, std::vector<std::error_code>{std::error_code()});
    const ovclap::PresetMeta now = ovclap::getPresetMeta(bred);
    EXPECT_EQ(now.notes, typed.notes);
    EXPECT_EQ(now.tags, typed.tags);
    EXPECT_EQ(library.soundOf("Pads/Bred.ovpreset"), BredLibrary::kRebuilt);
}

// A bred sound's notes name what moves its heard pitch by more than a semitone while a note is
// held, or an LFO's vibrato of more than a quarter tone either way: a case per mover, and what
// does not count (a small depth, a sequencer whose steps stay level, an operator that is not
// heard).
TEST(PitchMovers, NameWhatMovesAHeardPitchByMoreThanASemitoneOrAVibrato) {
    namespace param = zorvalinth::param;
    struct Route {
        uint8_t source;
        int op;
        double depth;
    };
    struct Case {
        const char* what;
        std::vector<Route> routes;
        std::vector<std::pair<uint32_t, double>> values;
        const char* words;
    };
    // Sequencer steps 0, 58 and 100 %: up to 12 semitones at depth 0.25.
    const std::vector<std::pair<uint32_t, double>> stepping{
        {param::kSqLength, 4}, {param::sqStep(1), 58.3}, {param::sqStep(2), 100.0}};
    const Case cases[] = {
        {"a sequencer on the carrier",
         {{27, 0, 0.25}},
         stepping,
         "Its pitch steps with the sequencer."},
        {"a sequencer and an LFO",
         {{27, 0, 0.25}, {3, 0, -0.05}},
         stepping,
         "Its pitch steps with the sequencer and wavers with an LFO."},
        {"an envelope", {{2, 0, 0.5}}, {}, "Its pitch sweeps with an envelope."},
        // 48 semitones at full depth: a vibrato 46 cents either way, as Glassy Strings' swung
        // unsaid, and one of 19 cents.
        {"an LFO's vibrato", {{3, 0, 0.0096}}, {}, "Its pitch wavers with an LFO."},
        {"an LFO under a quarter tone", {{3, 0, 0.004}}, {}, ""},
        {"an envelope under a semitone", {{2, 0, 0.02}}, {}, ""},
        {"a sequencer at level 0", {{27, 0, 0.25}}, {{param::kSqLevel, 0.0}}, ""},
        {"a sequencer whose steps are all 0", {{27, 0, 0.25}}, {}, ""},
        {"an envelope on an operator not heard", {{2, 1, 0.5}}, {}, ""},
        {"the mod wheel", {{7, 0, 0.5}}, {}, ""},
    };
    for (const Case& c : cases) {
        zorvalinth::ParameterRig rig;
        rig.setValue(param::kAlgorithm, 1000.0); // the custom graph: operator 1 alone heard
        rig.customEdges = 0;
        rig.customAudible = 0x01;
        for (const auto& [id, value] : c.values)
            rig.setValue(id, value);
        for (const Route& r : c.routes) {
            ASSERT_TRUE(rig.addRouting(r.source, param::pitch(r.op))) << c.what;
            rig.setRoutingDepth(r.source, param::pitch(r.op), r.depth);
        }
        EXPECT_EQ(zvbreed::pitchMoverWords(rig), c.words) << c.what;
    }
}

TEST(ShippedPresets, EveryFolderHoldsItsCountAndNothingElseIsShipped) {
    const fs::path content = ZV_CONTENT_DIR;
    zvbreed::Recipe recipe;
    std::string error;
    ASSERT_TRUE(zvbreed::readRecipe(content / "breeding.tsv", recipe, error)) << error;
    std::set<std::string> named;
    int factory = 0;
    for (const BreedFolder& f : recipe.folders) {
        int presets = 0;
        for (const auto& e : fs::directory_iterator(content / "presets" / fs::u8path(f.folder)))
            presets += e.path().extension() == ".ovpreset";
        EXPECT_EQ(presets, f.count) << f.folder;
        named.insert(f.folder);
        if (f.folder.rfind("Factory/", 0) == 0) factory += f.count;
    }
    EXPECT_EQ(factory, 270);
    for (const auto& e : fs::recursive_directory_iterator(content / "presets"))
        if (e.is_regular_file()) {
            const std::string relative =
                e.path().lexically_relative(content / "presets").generic_string();
            const std::string folder =
                e.path().parent_path().lexically_relative(content / "presets").generic_string();
            EXPECT_TRUE(named.count(folder) || relative == "User/Default.ovpreset") << relative;
        }
}

// The bred files are exactly the recipe's children, and each carries the name, author, tags and
// notes its recipe line gives (the notes ending with what moves the pitch, unless they say it), so
// a rebuild from the recipe writes the same presets.
TEST(ShippedPresets, BredPresetsAreTheRecipesChildrenWithTheirNamesTagsAndNotes) {
    const fs::path content = ZV_CONTENT_DIR;
    zvbreed::Recipe recipe;
    std::string error;
    ASSERT_TRUE(zvbreed::readRecipe(content / "breeding.tsv", recipe, error)) << error;
    std::vector<zvbreed::BredEntry> manifest;
    ASSERT_TRUE(zvbreed::readManifest(content / "bred.tsv", manifest, error)) << error;
    std::set<std::string> listed;
    for (const zvbreed::BredEntry& e : manifest)
        listed.insert(e.path);
    std::set<std::string> children;
    for (const zvbreed::BredChild& c : recipe.children) {
        SCOPED_TRACE(c.path);
        children.insert(c.path);
        const auto folder =
            std::find_if(recipe.folders.begin(), recipe.folders.end(), [&](const BreedFolder& f) {
                return c.path.rfind(f.folder + "/", 0) == 0;
            });
        ASSERT_NE(folder, recipe.folders.end());
        const fs::path file = content / "presets" / fs::u8path(c.path);
        ASSERT_TRUE(fs::exists(file));
        EXPECT_TRUE(fs::exists(content / "presets" / fs::u8path(c.parent)));
        const ovclap::PresetMeta meta = ovclap::getPresetMeta(file);
        EXPECT_EQ(meta.name, file.stem().string());
        EXPECT_EQ(meta.author, folder->author);
        EXPECT_EQ(meta.tags, c.tags);
        zorvalinth::ParameterRig rig;
        ASSERT_FALSE(zorvalinth::applyPresetFile(rig, file, nullptr));
        const std::string movers = zvbreed::pitchMoverWords(rig);
        const bool said = movers.empty() || zvcheck::saysPitchMoves(c.notes);
        EXPECT_EQ(meta.notes, c.notes + (said ? "" : " " + movers));
        for (const zvbreed::ParameterEdit& e : c.edits) {
            ASSERT_NE(rig.find(e.id), nullptr) << e.id;
            EXPECT_DOUBLE_EQ(rig.find(e.id)->value.load(), e.value) << e.id;
        }
    }
    EXPECT_EQ(listed, children);
}

// A change to the genetics engine that alters a shipped child shows here, without rendering:
// every line must breed its shipped file byte for byte, through the generations the manifest
// lists, or the recipe no longer rebuilds the library.
TEST(ShippedPresets, EveryRecipeLineBreedsItsShippedFileByteForByte) {
    const fs::path content = ZV_CONTENT_DIR;
    zvbreed::Recipe recipe;
    std::string error;
    ASSERT_TRUE(zvbreed::readRecipe(content / "breeding.tsv", recipe, error)) << error;
    std::vector<zvbreed::BredEntry> manifest;
    ASSERT_TRUE(zvbreed::readManifest(content / "bred.tsv", manifest, error)) << error;
    std::map<std::string, std::string> focus;
    for (const zvbreed::BredEntry& e : manifest)
        focus[e.path] = e.focus;
    for (const zvbreed::BredChild& c : recipe.children) {
        SCOPED_TRACE(c.path);
        const auto folder =
            std::find_if(recipe.folders.begin(), recipe.folders.end(), [&](const BreedFolder& f) {
                return c.path.rfind(f.folder + "/", 0) == 0;
            });
        ASSERT_NE(folder, recipe.folders.end());
        zvbreed::BredFile bred;
        ASSERT_TRUE(zvbreed::recipeChildFile(content / "presets", recipe, *folder, c, bred, error))
            << error;
        std::ifstream in(content / "presets" / fs::u8path(c.path), std::ios::binary);
        std::ostringstream shipped;
        shipped << in.rdbuf();
        EXPECT_TRUE(bred.text == shipped.str()) << "the recipe line breeds another preset";
        EXPECT_EQ(bred.focus, focus[c.path]);
    }
}

} // namespace
