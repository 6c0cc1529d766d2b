// The breeding recipe and manifest, and the shipped tree against the recipe: every folder holds
// exactly its count, the tree holds no folder the recipe does not name, and the bred presets are
// the recipe's children as it describes them and as its lines breed them.

#include "core/ParameterRig.h"
#include "presets/PresetFile.h"
#include "presets/PresetMeta.h"
#include "support/TempDir.h"
#include "tools/presetbreed/BreedLine.h"
#include "tools/presetbreed/BreedRecipe.h"
#include "tools/presetbreed/PresetBreeder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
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
// notes its recipe line gives, so a rebuild from the recipe writes the same presets.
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
        EXPECT_EQ(meta.notes, c.notes);
        zorvalinth::ParameterRig rig;
        ASSERT_TRUE(zorvalinth::applyPresetFile(rig, file, nullptr));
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
