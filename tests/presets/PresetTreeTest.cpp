// The preset library on disk: scanning, favourites, tag groups and file operations that stay
// inside the library, on temporary library folders.

#include "presets/PresetTree.h"
#include "platform/os/AtomicFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using ovclap::PresetEntry;
using ovclap::PresetFolder;
using ovclap::PresetMeta;
using ovclap::PresetTree;

// Each test gets a data home of its own, a library configured for the product and a temporary
// folder outside the library to aim operations at. Members are built in the order they are
// declared: home comes before presets because presets is computed from home.productFolder(), so
// swapping the two would read home before it exists.
class Library : public ::testing::Test {
protected:
    // Configuring is the only step before each test runs. The first test checks nothing else, so
    // it shows that configure alone makes the presets folder and scans it.
    void SetUp() override { tree.configure("Zorvalinth", ".ovpreset"); }

    // Joins a relative path onto the library folder without checking it. Tests pass ".." or
    // absolute paths through other routes when they want a path that leaves the library.
    fs::path at(const std::string& relative) const { return presets / relative; }
    // Returns the path it wrote, so a test can create a file and keep its name in one step. Files
    // such as "Factory/Bass/Sub.ovpreset" are written without creating their folders first, so the
    // tests depend on writeFile making missing parent folders.
    fs::path touch(const std::string& relative, const std::string& content = "x") const {
        zvtest::writeFile(at(relative), content);
        return at(relative);
    }
    // create_directories makes the whole chain and does not fail when the folder already exists.
    // That lets a test call folder() on a path that touch() has already created.
    fs::path folder(const std::string& relative) const {
        fs::create_directories(at(relative));
        return at(relative);
    }
    // Reads the favourites file at the library's top. The expected strings show its format: one
    // path per line, relative to the library, each line ending in a newline.
    std::string favoritesFile() const { return zvtest::readFile(at("favorites.txt")); }
    // Works for any range whose items have a name member: folders, presets and tag groups. It
    // keeps their order, so comparing its result checks how the library sorted them.
    static std::vector<std::string> names(const auto& items) {
        std::vector<std::string> out;
        for (const auto& i : items)
            out.push_back(i.name);
        return out;
    }

    zvtest::ScopedDataHome home;
    fs::path presets = home.productFolder() / "Presets";
    zvtest::TempDir outside;
    PresetTree tree;
    // Where the last file operation put its entry, and that path for an operation that made it;
    // these tests look only at results.
    fs::path madeBy(const std::error_code& error) const { return error ? fs::path() : made; }
    // Every file operation fills this as an out-parameter. In madeBy(tree.rename(..., made)) the
    // call runs before madeBy reads made, so madeBy sees that call's result. A failed call yields
    // an empty path even when made still holds an earlier success.
    fs::path made;
};

// ---- scanning ----

TEST_F(Library, AnEmptyPresetsFolderIsCreatedAndGivesAnEmptyRoot) {
    // Nothing was created by hand, so this directory exists only because configure made it. The
    // root is named after the product, not after the folder.
    EXPECT_TRUE(fs::is_directory(presets));
    EXPECT_EQ(tree.root.name, "Zorvalinth");
    EXPECT_EQ(tree.root.path, presets);
    EXPECT_TRUE(tree.root.folders.empty());
    EXPECT_TRUE(tree.root.presets.empty());
}

// ".ovpreset" is matched without regard to case, so "Lead.OVPRESET" is listed. Dot-entries,
// __MACOSX and its contents, and other extensions are left out. Folders sort case-insensitively,
// which puts "ambient" before "Bass" and makes Keys index 2.
TEST_F(Library, SortsByNameAndHidesWhatIsNoPartOfTheLibrary) {
    for (const char* f : {"Keys", "Bass", "ambient", "__MACOSX", ".hidden", "Keys/Sub"})
        folder(f);
    for (const char* f :
         {"Pad 2.ovpreset", "Pad.ovpreset", "Lead.OVPRESET", ".dot.ovpreset", "notes.txt",
          "__MACOSX/x.ovpreset", "Keys/BANNER.PNG", "Keys/Sub/Deep.ovpreset"})
        touch(f);
    tree.rescan();
    EXPECT_EQ(names(tree.root.folders), (std::vector<std::string>{"ambient", "Bass", "Keys"}));
    EXPECT_EQ(names(tree.root.presets), (std::vector<std::string>{"Lead", "Pad", "Pad 2"}));
    // The listed name drops the extension, but the path keeps the file's real spelling
    // "Lead.OVPRESET".
    EXPECT_EQ(tree.root.presets[0].path, at("Lead.OVPRESET"));
    const PresetFolder& keys = tree.root.folders[2];
    // The banner is matched case-insensitively too: "BANNER.PNG" becomes Keys' banner and is not
    // listed as a preset.
    EXPECT_EQ(keys.banner, at("Keys/BANNER.PNG"));
    ASSERT_EQ(keys.folders.size(), 1u);
    EXPECT_EQ(names(keys.folders[0].presets), std::vector<std::string>{"Deep"});

    std::vector<std::string> visited;
    tree.root.forEachPreset([&](const PresetEntry& p) { visited.push_back(p.name); });
    // A folder's own presets come before those of its subfolders, depth first. Root's Lead, Pad
    // and Pad 2 come before Keys/Sub's Deep; ambient and Bass add nothing.
    EXPECT_EQ(visited, (std::vector<std::string>{"Lead", "Pad", "Pad 2", "Deep"}));
}

// A pack kept elsewhere and linked into the library is part of it; a link to a folder the scan
// is inside (a parent, the folder itself, inside the pack too) lists nothing, so the scan ends.
TEST_F(Library, FollowsLinkedFoldersButNeverRound) {
    // Each link added below points back into a folder the scan is inside. User/Loop and
    // Factory/Bass/Root lead to the root, Factory/Self to Factory itself, and Deep/Up to the pack.
    // Only User/Pack and the file link Alias lead anywhere new.
    touch("Factory/Bass/Sub.ovpreset");
    touch("User/Mine.ovpreset");
    for (const char* file : {"P1.ovpreset", "P2.ovpreset", "Deep/D.ovpreset"})
        zvtest::writeFile(outside.path() / file, "x");
    fs::create_directory_symlink(outside.path(), at("User/Pack"));
    fs::create_directory_symlink("..", at("User/Loop"));
    fs::create_directory_symlink(".", at("Factory/Self"));
    fs::create_directory_symlink(presets, at("Factory/Bass/Root"));
    fs::create_directory_symlink("..", outside.path() / "Deep" / "Up");
    fs::create_symlink(at("Factory/Bass/Sub.ovpreset"), at("Factory/Alias.ovpreset"));
    tree.rescan();
    ASSERT_EQ(names(tree.root.folders), (std::vector<std::string>{"Factory", "User"}));
    const PresetFolder& factory = tree.root.folders[0];
    EXPECT_EQ(names(factory.folders), std::vector<std::string>{"Bass"}) << "not itself again";
    EXPECT_TRUE(factory.folders[0].folders.empty()) << "no way back to the top";
    EXPECT_EQ(names(factory.presets), std::vector<std::string>{"Alias"}) << "file links stay";

    const PresetFolder& user = tree.root.folders[1];
    ASSERT_EQ(names(user.folders), std::vector<std::string>{"Pack"}) << "no loop back";
    const PresetFolder& pack = user.folders[0];
    EXPECT_EQ(pack.path, at("User/Pack"));
    EXPECT_EQ(names(pack.presets), (std::vector<std::string>{"P1", "P2"}));
    EXPECT_EQ(pack.presets[0].path, at("User/Pack/P1.ovpreset"));
    ASSERT_EQ(names(pack.folders), std::vector<std::string>{"Deep"});
    EXPECT_TRUE(pack.folders[0].folders.empty()) << "the pack's own loop ends too";

    int listed = 0;
    tree.root.forEachPreset([&](const PresetEntry&) { ++listed; });
    // The six presets are Factory's Alias and Bass/Sub, User's Mine, and the pack's P1, P2 and
    // Deep/D. Any loop that was followed would add more.
    EXPECT_EQ(listed, 6);
    // A preset of the pack is a favourite like any other, and stays one.
    EXPECT_FALSE(tree.toggleFavorite(at("User/Pack/P2.ovpreset")));
    tree.rescan();
    EXPECT_EQ(tree.favorites, std::vector<std::string>{"User/Pack/P2.ovpreset"});
    EXPECT_TRUE(tree.isFavorite(at("User/Pack/P2.ovpreset")));
}

// What killed writes left is cleared, whatever its age; a write still under way (its writer
// holds its temporary) keeps its temporary, however long it takes.
TEST_F(Library, AScanClearsTemporariesOfKilledWrites) {
    // Pushing the times an hour back makes both files old. Clearing the killed write's leftovers
    // and keeping the busy one therefore cannot depend on age.
    const auto backdate = [](const fs::path& p) {
        fs::last_write_time(p, fs::last_write_time(p) - std::chrono::hours(1));
    };
    // A leftover of a killed write, named as a staged write names its temporary: a dot, the
    // target's name, then ".zv-staged-" and a suffix.
    touch("Bass/.Sub.ovpreset.zv-staged-k1lled");
    backdate(touch(".favorites.txt.zv-staged-AbC123"));
    // An uncommitted StagedFile keeps its temporary in Bass under a name starting ".Wobble". The
    // loop below finds that name by its prefix because the suffix is not known in advance.
    ovos::StagedFile underWay(at("Bass/Wobble.ovpreset"));
    ASSERT_TRUE(underWay.write("half"));
    std::string busy;
    for (const auto& entry : fs::directory_iterator(at("Bass")))
        if (entry.path().filename().string().starts_with(".Wobble")) busy = entry.path();
    ASSERT_FALSE(busy.empty());
    backdate(busy);
    tree.rescan();
    EXPECT_FALSE(fs::exists(at("Bass/.Sub.ovpreset.zv-staged-k1lled")));
    EXPECT_FALSE(fs::exists(at(".favorites.txt.zv-staged-AbC123")));
    EXPECT_TRUE(fs::exists(busy));
    // Committing only after the rescan shows that the scan left the busy temporary in place and
    // usable.
    EXPECT_TRUE(underWay.commit());
}

// ---- favourites ----

TEST_F(Library, FavouritesToggleIntoALineFileAndAFolderInFront) {
    const fs::path a = touch("Factory/Bass/A.ovpreset");
    const fs::path b = touch("User/B.ovpreset");
    touch("User/C.ovpreset");
    tree.rescan();
    // Stars are appended in the order given: B then A is written as B then A, not sorted by path.
    EXPECT_FALSE(tree.toggleFavorite(b));
    EXPECT_FALSE(tree.toggleFavorite(a));
    EXPECT_EQ(favoritesFile(), "User/B.ovpreset\nFactory/Bass/A.ovpreset\n");
    EXPECT_TRUE(tree.isFavorite(a));
    EXPECT_FALSE(tree.isFavorite(at("User/C.ovpreset")));

    // Unstarring and starring B again moves it behind A. Every new star goes to the end of the
    // file.
    EXPECT_FALSE(tree.toggleFavorite(b));
    EXPECT_FALSE(tree.toggleFavorite(b));
    EXPECT_EQ(favoritesFile(), "Factory/Bass/A.ovpreset\nUser/B.ovpreset\n") << "moved to the end";

    // true means refused. The three refusals are a file outside the library, a path that climbs
    // out through "..", and a file without the preset extension. The file is left unchanged each
    // time.
    EXPECT_TRUE(tree.toggleFavorite(outside.path() / "X.ovpreset"));
    EXPECT_TRUE(tree.toggleFavorite(presets / ".." / "X.ovpreset"));
    EXPECT_TRUE(tree.toggleFavorite(touch("User/notes.txt")));
    EXPECT_EQ(favoritesFile(), "Factory/Bass/A.ovpreset\nUser/B.ovpreset\n");

    tree.rescan();
    ASSERT_FALSE(tree.root.folders.empty());
    // After a rescan the favourites appear as a virtual first folder whose path,
    // presets/.favorites, is not a real folder. Each entry keeps the real path of its preset.
    const PresetFolder& favorites = tree.root.folders[0];
    EXPECT_EQ(favorites.name, "Favorites");
    EXPECT_TRUE(favorites.isVirtual);
    EXPECT_EQ(favorites.path, presets / ".favorites");
    EXPECT_EQ(names(favorites.presets), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(favorites.presets[1].path, b);
}

// A folder named as the favourites file, at the library's top, is neither a preset folder nor
// a list of favourites: it is not listed, and a star says that the list cannot be changed. A
// folder of that name further down is a folder like any other.
TEST_F(Library, AFolderNamedAsTheFavouritesFileIsNeitherListedNorAList) {
    const fs::path mine = touch("User/Mine.ovpreset");
    touch("favorites.txt/Stray.ovpreset");
    touch("User/favorites.txt/Deep.ovpreset");
    tree.rescan();
    EXPECT_EQ(names(tree.root.folders), std::vector<std::string>{"User"});
    EXPECT_EQ(names(tree.root.folders[0].folders), std::vector<std::string>{"favorites.txt"});
    EXPECT_TRUE(tree.favorites.empty());
    // A favourites "file" that is a folder makes every star fail with errc::is_a_directory.
    // Nothing is listed as a favourite.
    EXPECT_EQ(tree.toggleFavorite(mine), std::errc::is_a_directory);
    EXPECT_FALSE(tree.isFavorite(mine));
}

// Favourites name presets by their path below the library, through a linked folder too, and
// never climb out of it.
TEST_F(Library, ReadsOnlyFavouritesThatNamePresetsInsideTheLibrary) {
    touch("User/B.ovpreset");
    touch("User/A.ovpreset");
    zvtest::writeFile(outside.path() / "Out.ovpreset", "x");
    fs::create_directory_symlink(outside.path(), at("User/Link"));
    // Line by line: "User/B" with a trailing CR is kept, the empty line and the second B are
    // dropped, and the absolute path and "../Presets/..." are dropped for climbing.
    // "User/../User/A" is dropped too, which is why A comes after Link/Out. The linked Out is
    // kept, the later User/A is kept, and the missing Gone and the folder "User" are dropped.
    touch("favorites.txt",
          "User/B.ovpreset\r\n\nUser/B.ovpreset\n" + outside.path().string() +
              "/Out.ovpreset\n../Presets/User/A.ovpreset\nUser/../User/A.ovpreset\n"
              "User/Link/Out.ovpreset\nUser/A.ovpreset\nUser/Gone.ovpreset\nUser\n");
    tree.rescan();
    const std::vector<std::string> kept{"User/B.ovpreset", "User/Link/Out.ovpreset",
                                        "User/A.ovpreset"};
    EXPECT_EQ(tree.favorites, kept);
    // The rescan writes the cleaned list back, so what was dropped is gone from the file as well.
    EXPECT_EQ(favoritesFile(), "User/B.ovpreset\nUser/Link/Out.ovpreset\nUser/A.ovpreset\n")
        << "dropped ones are gone";
    // fs::remove on a symlink deletes only the link, so Out.ovpreset outside stays. The link's
    // favourite now names nothing.
    fs::remove(at("User/Link"));

    fs::remove(at("User/B.ovpreset"));
    fs::remove(at("User/A.ovpreset"));
    tree.rescan();
    EXPECT_EQ(favoritesFile(), "");
    // Once no favourite names an existing preset, the file is emptied and no virtual folder heads
    // the root.
    EXPECT_TRUE(tree.root.folders.empty() || !tree.root.folders[0].isVirtual);
}

// Bassline shares the prefix "Bass", so remapping must match whole path components. The remapped X
// moves to the end of the file: X, Y becomes Y, Low/X.
TEST_F(Library, RemapsFavouritesOfARenamedFolderOnly) {
    const fs::path x = touch("Factory/Bass/X.ovpreset");
    const fs::path y = touch("Factory/Bassline/Y.ovpreset");
    tree.rescan();
    ASSERT_FALSE(tree.toggleFavorite(x));
    ASSERT_FALSE(tree.toggleFavorite(y));
    const fs::path low = madeBy(tree.rename(at("Factory/Bass"), "Low", made));
    ASSERT_EQ(low, at("Factory/Low"));
    EXPECT_FALSE(tree.remapFavorites(at("Factory/Bass"), low));
    EXPECT_EQ(favoritesFile(), "Factory/Bassline/Y.ovpreset\nFactory/Low/X.ovpreset\n");
    EXPECT_TRUE(tree.isFavorite(at("Factory/Low/X.ovpreset")));
}

// Another instance's rescan, run while a preset of this one was being renamed (its file not there
// for a moment), dropped its star from the file: the rename's star moves all the same.
TEST_F(Library, AStarDroppedByAnotherRescanDuringARenameMovesWithIt) {
    const fs::path x = touch("User/X.ovpreset");
    tree.rescan();
    ASSERT_FALSE(tree.toggleFavorite(x));
    const fs::path y = madeBy(tree.rename(x, "Y", made));
    // Emptying the file stands in for the other instance's rescan. Remapping still writes the new
    // path, so it does not require the old entry to be in the file.
    zvtest::writeFile(at("favorites.txt"), ""); // the other instance's tidy
    EXPECT_FALSE(tree.remapFavorites(x, y));
    EXPECT_EQ(favoritesFile(), "User/Y.ovpreset\n");
}

// Two libraries over one favourites file, as two editors hold them, each read before the other
// wrote: a star, an unstar and a rename in one keep what the other did, in either order, and
// each then lists what the file holds.
TEST_F(Library, TwoLibrariesKeepEachOthersFavourites) {
    const fs::path def = touch("User/Default.ovpreset");
    const fs::path zed = touch("User/Zed.ovpreset");
    const fs::path y = touch("Factory/Bass/Y.ovpreset");
    // Both trees are configured before either one stars, so each holds a list that lacks the
    // other's star. The resulting file in each order shows that a toggle keeps what is already on
    // disk.
    for (const bool aFirst : {true, false}) {
        SCOPED_TRACE(aFirst ? "A first" : "B first");
        fs::remove(at("favorites.txt"));
        ovclap::PresetTree a;
        ovclap::PresetTree b;
        a.configure("Zorvalinth", ".ovpreset");
        b.configure("Zorvalinth", ".ovpreset");
        const auto starA = [&] { ASSERT_FALSE(a.toggleFavorite(def)); };
        const auto starB = [&] { ASSERT_FALSE(b.toggleFavorite(zed)); };
        aFirst ? starA() : starB();
        aFirst ? starB() : starA();
        const std::string both = aFirst ? "User/Default.ovpreset\nUser/Zed.ovpreset\n"
                                        : "User/Zed.ovpreset\nUser/Default.ovpreset\n";
        EXPECT_EQ(favoritesFile(), both);
        EXPECT_TRUE((aFirst ? b : a).isFavorite(aFirst ? def : zed)) << "the later lists both";
    }
    // A unstars Zed and B stars Y, each from what it saw: both stand.
    ovclap::PresetTree a;
    ovclap::PresetTree b;
    a.configure("Zorvalinth", ".ovpreset");
    b.configure("Zorvalinth", ".ovpreset");
    // a was configured after Zed was starred, so this toggle unstars Zed. b then stars Y. The file
    // keeps Default, loses Zed and gains Y.
    ASSERT_FALSE(a.toggleFavorite(zed));
    ASSERT_FALSE(b.toggleFavorite(y));
    EXPECT_EQ(favoritesFile(), "User/Default.ovpreset\nFactory/Bass/Y.ovpreset\n");
    // A renames the folder B starred in, from a list that lacks B's star: the star moves along.
    const fs::path low = madeBy(a.rename(at("Factory/Bass"), "Low", made));
    ASSERT_EQ(low, at("Factory/Low"));
    EXPECT_FALSE(a.remapFavorites(at("Factory/Bass"), low));
    EXPECT_EQ(favoritesFile(), "User/Default.ovpreset\nFactory/Low/Y.ovpreset\n");
    EXPECT_TRUE(a.isFavorite(at("Factory/Low/Y.ovpreset")));
}

// ---- file operations ----

TEST_F(Library, NewNamesAreCheckedEverywhere) {
    const fs::path user = folder("User");
    const fs::path preset = touch("User/P.ovpreset");
    // The rejected names are: empty, "." and "..", either separator, a newline, DEL, and 201
    // characters. Just below, 200 characters, quotes, ampersand, angle brackets and non-ASCII
    // letters are accepted.
    const std::string bads[] = {"",     ".",    "..",    "a/b",
                                "a\\b", "a\nb", "a\x7f", std::string(201, 'n')};
    for (const std::string& bad : bads) {
        EXPECT_FALSE(ovclap::isValidEntryName(bad)) << bad;
        EXPECT_TRUE(madeBy(tree.createFolder(user, bad, made)).empty()) << bad;
        EXPECT_TRUE(madeBy(tree.rename(preset, bad, made)).empty()) << bad;
        EXPECT_TRUE(tree.uniquePresetPath(user, bad).empty()) << bad;
    }
    EXPECT_TRUE(ovclap::isValidEntryName(std::string(200, 'n')));
    EXPECT_TRUE(ovclap::isValidEntryName("Pad \"2\" & <Ümlaut>"));
    // Every rename was refused, so the preset is still there.
    EXPECT_TRUE(fs::exists(preset));
}

TEST_F(Library, CreatesFoldersOnlyInsideTheLibrary) {
    EXPECT_EQ(madeBy(tree.createFolder(presets, "Mine", made)), at("Mine"));
    // A trailing separator on the parent is accepted.
    EXPECT_EQ(madeBy(tree.createFolder(presets / "Mine/", "Sub", made)), at("Mine/Sub"));
    EXPECT_TRUE(madeBy(tree.createFolder(presets, "Mine", made)).empty()) << "exists";
    EXPECT_TRUE(madeBy(tree.createFolder(at("Missing"), "Sub", made)).empty());
    EXPECT_TRUE(madeBy(tree.createFolder(outside.path(), "Sub", made)).empty());
    fs::create_directory_symlink(outside.path(), at("Link"));
    // The link's name is inside the library, but the folder it leads to is not. The next check
    // proves nothing was made outside.
    EXPECT_TRUE(madeBy(tree.createFolder(at("Link"), "Sub", made)).empty()) << "through a link";
    EXPECT_FALSE(fs::exists(outside.path() / "Sub"));
}

TEST_F(Library, RenamesKeepTheExtensionAndNeverReplace) {
    const fs::path pad = touch("User/Pad.ovpreset", "pad");
    touch("User/Lead.ovpreset", "lead");
    folder("User/Folder");
    EXPECT_EQ(madeBy(tree.rename(pad, "Soft", made)), at("User/Soft.ovpreset"));
    EXPECT_TRUE(madeBy(tree.rename(at("User/Soft.ovpreset"), "Lead", made)).empty()) << "exists";
    EXPECT_EQ(zvtest::readFile(at("User/Lead.ovpreset")), "lead");
    EXPECT_TRUE(madeBy(tree.rename(at("User/Soft.ovpreset"), "Soft", made)).empty()) << "same name";
    // The extension is always appended, so a name that already ends in it gets a second one: "x" +
    // ".ovpreset" + ".ovpreset".
    EXPECT_EQ(madeBy(tree.rename(at("User/Soft.ovpreset"), "x.ovpreset", made)),
              at("User/x.ovpreset.ovpreset"));
    EXPECT_EQ(madeBy(tree.rename(at("User/Folder"), "Other.ovpreset", made)),
              at("User/Other.ovpreset"))
        << "a folder keeps no extension";
    EXPECT_TRUE(madeBy(tree.rename(at("User/Missing.ovpreset"), "M", made)).empty());
    // The library folder itself can never be renamed.
    EXPECT_TRUE(madeBy(tree.rename(presets, "Renamed", made)).empty()) << "the library itself";
    const fs::path foreign = outside.path() / "F.ovpreset";
    zvtest::writeFile(foreign, "f");
    EXPECT_TRUE(madeBy(tree.rename(foreign, "G", made)).empty());
    EXPECT_TRUE(fs::exists(foreign));
}

TEST_F(Library, MovesStayInsideAndNeverIntoThemselves) {
    const fs::path bass = folder("Factory/Bass");
    folder("Factory/Bass/Deep");
    const fs::path x = touch("Factory/Bass/X.ovpreset");
    touch("User/X.ovpreset", "mine");
    fs::create_directory_symlink(at("Factory/Bass/Deep"), at("User/DeepLink"));
    fs::create_directory_symlink(outside.path(), at("Out"));

    EXPECT_TRUE(madeBy(tree.moveInto(bass, at("Factory/Bass/Deep"), made)).empty())
        << "into itself";
    EXPECT_TRUE(madeBy(tree.moveInto(bass, bass, made)).empty());
    // DeepLink resolves to Bass/Deep, so moving Bass into it would put Bass below itself. The move
    // is refused the same way as the direct case above.
    EXPECT_TRUE(madeBy(tree.moveInto(bass, at("User/DeepLink"), made)).empty())
        << "below itself via a link";
    EXPECT_TRUE(madeBy(tree.moveInto(x, at("Factory/Bass"), made)).empty()) << "already there";
    // User already holds an X.ovpreset. The move is refused and that file keeps its content
    // "mine".
    EXPECT_TRUE(madeBy(tree.moveInto(x, at("User"), made)).empty()) << "never replaces";
    EXPECT_EQ(zvtest::readFile(at("User/X.ovpreset")), "mine");
    EXPECT_TRUE(madeBy(tree.moveInto(x, at("Out"), made)).empty()) << "out through a link";
    EXPECT_TRUE(madeBy(tree.moveInto(x, outside.path(), made)).empty());
    EXPECT_TRUE(fs::exists(x));

    // Bass keeps its name at the top. X moved with it, which is why the next line starts from
    // Bass/X.ovpreset.
    EXPECT_EQ(madeBy(tree.moveInto(bass, presets, made)), at("Bass")) << "up to the top";
    EXPECT_EQ(madeBy(tree.moveInto(at("Bass/X.ovpreset"), at("Factory"), made)),
              at("Factory/X.ovpreset"));
    const fs::path foreign = outside.path() / "F.ovpreset";
    zvtest::writeFile(foreign, "f");
    EXPECT_TRUE(madeBy(tree.moveInto(foreign, at("User"), made)).empty()) << "nothing is pulled in";
}

TEST_F(Library, RemovesOnlyInsideTheLibraryAndNeverThroughLinks) {
    touch("Factory/Bass/X.ovpreset");
    zvtest::writeFile(outside.path() / "Keep.ovpreset", "keep");
    fs::create_directory_symlink(outside.path(), at("Factory/Bass/Link"));
    fs::create_directory_symlink(outside.path(), at("Out"));

    // remove returns true when it refuses: for the library root in either spelling, a file
    // outside, a file reached through a link, and a missing file.
    EXPECT_TRUE(tree.remove(presets));
    EXPECT_TRUE(tree.remove(presets / "."));
    EXPECT_TRUE(tree.remove(outside.path() / "Keep.ovpreset"));
    EXPECT_TRUE(tree.remove(at("Out/Keep.ovpreset"))) << "inside only by a link";
    EXPECT_TRUE(tree.remove(at("Factory/Missing.ovpreset")));
    // Bass holds a link to the outside folder. Removing Bass deletes the link, not what it leads
    // to, and Keep.ovpreset survives.
    EXPECT_FALSE(tree.remove(at("Factory/Bass")));
    EXPECT_FALSE(fs::exists(at("Factory/Bass")));
    EXPECT_FALSE(tree.remove(at("Out"))) << "the link itself";
    EXPECT_EQ(zvtest::readFile(outside.path() / "Keep.ovpreset"), "keep");
}

TEST_F(Library, HandsOutFreePresetPathsOnly) {
    const fs::path user = folder("User");
    const fs::path first = tree.uniquePresetPath(user, "Pasted Preset");
    EXPECT_EQ(first, at("User/Pasted Preset.ovpreset"));
    zvtest::writeFile(first, "x");
    // Once the plain name is taken, numbering starts at 2: "Pasted Preset 2".
    EXPECT_EQ(tree.uniquePresetPath(user, "Pasted Preset"), at("User/Pasted Preset 2.ovpreset"));
    EXPECT_TRUE(tree.uniquePresetPath(outside.path(), "Pasted Preset").empty());

    // Every name from "Full 2" to "Full 999" plus the plain "Full" is taken, and no path is
    // returned. Numbering therefore stops at 999.
    for (int n = 2; n <= 999; ++n)
        std::ofstream(at("User/Full " + std::to_string(n) + ".ovpreset")).close();
    touch("User/Full.ovpreset");
    EXPECT_TRUE(tree.uniquePresetPath(user, "Full").empty()) << "every name taken";
}

// ---- tags and authors ----

TEST_F(Library, GroupsTagsAndAuthorsCaseInsensitively) {
    const fs::path a = touch("Factory/A.ovpreset");
    const fs::path b = touch("Factory/B.ovpreset");
    const fs::path c = touch("User/C.ovpreset");
    tree.rescan();
    ASSERT_FALSE(tree.toggleFavorite(a));
    tree.rescan();
    // metas.at throws for any path not listed. That shows collectTags passes real preset paths,
    // not paths below .favorites, for A.
    const std::map<fs::path, PresetMeta> metas{
        {a, {"", "Ann", "", {"Bass", "Warm", "Bass"}}},
        {b, {"", "ann", "", {"bass", ""}}},
        {c, {"", "", "", {"Pad"}}},
    };
    tree.collectTags([&](const fs::path& p) { return metas.at(p); });

    std::vector<std::pair<std::string, int>> counts;
    for (const auto& t : tree.tagCounts)
        counts.emplace_back(t.name, t.count);
    // Bass = A's two Bass tags + B's "bass" = 3. The first spelling seen names the group, empty
    // tags are skipped, and A counted once more as a favourite would make 5.
    EXPECT_EQ(counts,
              (std::vector<std::pair<std::string, int>>{{"Bass", 3}, {"Pad", 1}, {"Warm", 1}}))
        << "the favourite is not counted twice; a tag twice on one preset counts twice";
    EXPECT_EQ(names(tree.tagGroups), (std::vector<std::string>{"Bass", "Pad", "Warm"}));
    // Tag lookup ignores case. A appears twice because it carries the tag twice.
    EXPECT_EQ(names(tree.presetsWithTag("BASS")), (std::vector<std::string>{"A", "A", "B"}));
    EXPECT_TRUE(tree.presetsWithTag("Lead").empty());
    ASSERT_EQ(tree.authorCounts.size(), 1u);
    EXPECT_EQ(tree.authorCounts[0].name, "Ann");
    // "Ann" and "ann" make one author with two presets. C's empty author forms no group.
    EXPECT_EQ(tree.authorCounts[0].count, 2);
    EXPECT_EQ(names(tree.presetsByAuthor("ANN")), (std::vector<std::string>{"A", "B"}));

    // An empty reader clears every tag and author list rather than keeping the old ones.
    tree.collectTags({});
    EXPECT_TRUE(tree.tagCounts.empty() && tree.authorGroups.empty());

    tree.collectTags([&](const fs::path& p) { return metas.at(p); });
    tree.rescan();
    EXPECT_TRUE(tree.tagCounts.empty() && tree.tagGroups.empty() && tree.authorCounts.empty() &&
                tree.authorGroups.empty())
        << "a rescan drops the lists of the tree before it";
}

TEST(CompareNames, SortsCaseInsensitivelyWithPrefixesFirst) {
    struct Case {
        const char* a;
        const char* b;
        bool before;
    };
    // compareNames is a strict less-than. "PAD" and "pad" tie in both directions, and a name sorts
    // before a longer name it begins. "Z" not before "_" shows letters are compared lowered: 'z'
    // (0x7A) is above '_' (0x5F), while 'Z' (0x5A) would sort first.
    const Case cases[] = {
        {"ambient", "Bass", true}, {"Bass", "ambient", false}, {"Pad", "Pad 2", true},
        {"Pad 2", "Pad", false},   {"PAD", "pad", false},      {"pad", "PAD", false},
        {"a", "\xc3\xa4", true},   {"Z", "_", false},          {"", "a", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ovclap::compareNames(c.a, c.b), c.before) << c.a << " < " << c.b;
}

} // namespace
