// The breeding recipe and manifest, and the shipped tree against the recipe: every folder holds
// exactly its count, and the tree holds no folder the recipe does not name.

#include "support/TempDir.h"
#include "tools/presetbreed/BreedRecipe.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;
using zvbreed::BreedFolder;

fs::path writeText(const fs::path& dir, const std::string& text) {
    const fs::path file = dir / "recipe.tsv";
    std::ofstream(file) << text;
    return file;
}

TEST(BreedRecipe, ReadsFoldersAndNamesTheLineThatDoesNotParse) {
    zvtest::TempDir dir;
    struct Case {
        const char* text;
        bool ok;
        const char* errorHas;
    };
    const Case cases[] = {
        {"# comment\nFactory/Keys\t30\tOstrova\t106\n\nArtist/A B\t7\tA B\t1\n", true, ""},
        {"Factory/Keys\t30\tOstrova\n", false, ":1:"},
        {"Factory/Keys\t30\tOstrova\t106\nFactory/Bass\tmany\tOstrova\t1\n", false, ":2:"},
        {"Factory/Keys\t0\tOstrova\t106\n", false, ":1:"},
        {"Factory/Keys\t30\tOstrova\t-1\n", false, ":1:"},
        {"\t30\tOstrova\t1\n", false, ":1:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<BreedFolder> folders;
        std::string error;
        EXPECT_EQ(zvbreed::readRecipe(writeText(dir.path(), c.text), folders, error), c.ok);
        EXPECT_NE(error.find(c.errorHas), std::string::npos) << error;
        if (c.ok) {
            ASSERT_EQ(folders.size(), 2u);
            EXPECT_EQ(folders[1].folder, "Artist/A B");
            EXPECT_EQ(folders[1].author, "A B");
            EXPECT_EQ(folders[0].count, 30);
            EXPECT_EQ(folders[0].seed, 106u);
        }
    }
}

TEST(BreedRecipe, ManifestRoundTripsAndAMissingOneIsEmpty) {
    zvtest::TempDir dir;
    EXPECT_TRUE(zvbreed::readManifest(dir.path() / "none.tsv").empty());
    const std::vector<zvbreed::BredEntry> entries{
        {"Factory/Keys/Near Zap.ovpreset", "Factory/Keys/Tine Piano.ovpreset", 4, 0},
        {"Artist/A B/X.ovpreset", "Artist/A B/Root.ovpreset", 17, 6}};
    zvtest::writeFile(dir.path() / "bred.tsv", zvbreed::manifestText(entries));
    const auto back = zvbreed::readManifest(dir.path() / "bred.tsv");
    ASSERT_EQ(back.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(back[i].path, entries[i].path);
        EXPECT_EQ(back[i].parent, entries[i].parent);
        EXPECT_EQ(back[i].attempt, entries[i].attempt);
        EXPECT_EQ(back[i].focus, entries[i].focus);
    }
}

TEST(ShippedPresets, EveryFolderHoldsItsCountAndNothingElseIsShipped) {
    const fs::path content = ZV_CONTENT_DIR;
    std::vector<BreedFolder> folders;
    std::string error;
    ASSERT_TRUE(zvbreed::readRecipe(content / "breeding.tsv", folders, error)) << error;
    std::set<std::string> named;
    int factory = 0;
    for (const BreedFolder& f : folders) {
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

} // namespace
