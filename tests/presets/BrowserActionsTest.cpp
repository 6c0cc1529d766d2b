// The browser's library actions on a temporary library, with the files checked on disk:
// paste, save, rename, move by drag, favourites, delete and new folder.

#include "BrowserFixture.h"
#include "presets/PresetText.h"
#include "support/ChildProcess.h"

#include <csignal>
#include <sys/resource.h>

namespace {

using browsertest::BrowserFixture;
using browsertest::presetText;
using ovclap::PresetBrowser;
namespace fs = std::filesystem;

// The owner's check of a paste: why the text is no preset, else its name.
std::error_code isPreset(const std::string& text, std::string* name) {
    if (text.find("<UnitSettings") == std::string::npos)
        return std::make_error_code(std::errc::invalid_argument);
    *name = ovclap::textBetween(text, "PresetName=\"", "\"");
    return {};
}

class Actions : public BrowserFixture {
protected:
    // Puts the text on the browser's clipboard and sends Ctrl+V, so every paste goes through the
    // same key handling a user's would.
    void paste(const std::string& text) {
        browser.setClipboardText(text);
        key('v', kit::kModifierControl);
    }
    [[nodiscard]] std::string fileText(const std::string& relative) const {
        return zvtest::readFile(presets / relative);
    }
};

TEST_F(Actions, PasteWritesNumberedFilesWhoseNameIsTheFileStem) {
    browser.validatePreset = isPreset;
    open(0, 2); // into User
    paste(presetText("Warm Pad", "Zed"));
    paste(presetText("Warm Pad", "Zed"));
    EXPECT_EQ(filesIn("User"),
              (std::vector<std::string>{"Default.ovpreset", "Mine.ovpreset", "Warm Pad 2.ovpreset",
                                        "Warm Pad.ovpreset"}));
    EXPECT_EQ(fileText("User/Warm Pad.ovpreset"), presetText("Warm Pad", "Zed"));
    EXPECT_EQ(ovclap::getPresetMeta(presets / "User/Warm Pad 2.ovpreset").name, "Warm Pad 2");
    EXPECT_EQ(shownName(), "Warm Pad 2") << "the pasted preset is selected";
    EXPECT_EQ(browser.column(1).selectedRow(), 3) << "Warm Pad sorts before Warm Pad 2";

    paste("just some text");
    EXPECT_EQ(filesIn("User").size(), 4u) << "rejected by the validator";
    EXPECT_EQ(browser.statusText(), "Could not paste into \"User\": Invalid argument.")
        << "the validator's reason on the line";
    EXPECT_EQ(shownName(), "Warm Pad 2") << "the selection stays";
}

TEST_F(Actions, PasteFallsBackToPastedPresetForMissingOrUnsafeNames) {
    open(0, 2);
    // Without a validator the first paste has no name and becomes "Pasted Preset"; the two names
    // that would climb out of the folder fall back too and are numbered 2 and 3.
    paste("anything"); // no validator: any text, no name
    browser.validatePreset = isPreset;
    paste(presetText("../../outside"));
    paste(presetText(".."));
    EXPECT_EQ(filesIn("User"), (std::vector<std::string>{
                                   "Default.ovpreset", "Mine.ovpreset", "Pasted Preset 2.ovpreset",
                                   "Pasted Preset 3.ovpreset", "Pasted Preset.ovpreset"}));
    // Checks that nothing landed two levels above the library, where "../../outside" would point.
    EXPECT_FALSE(fs::exists(presets.parent_path().parent_path() / "outside.ovpreset"));
}

TEST_F(Actions, PasteThatCannotBeWrittenLeavesNoPartialFile) {
    browser.validatePreset = isPreset;
    open(0, 2);
    const std::string big = presetText("Big") + std::string(64 * 1024, ' ');
    // While pasting, files may not grow past 1 KiB and SIGXFSZ is ignored, so the 64 KiB write
    // fails with an error instead of killing the test. Both the limit and the handler are put back
    // before the checks.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 1024; // files may not grow past 1 KiB while pasting
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    paste(big);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(fs::exists(presets / "User/Big.ovpreset"));
    // Only Default and Mine remain: neither the preset nor anything written beside it survives the
    // failed paste.
    EXPECT_EQ(filesIn("User").size(), 2u);
}

// A paste killed while it writes (here by the file-size limit's signal) leaves no part of a
// preset under the name; what it left beside it goes at the next scan.
TEST_F(Actions, APasteKilledWhileWritingLeavesNoTornPreset) {
    browser.validatePreset = isPreset;
    open(0, 2);
    const std::string big = presetText("Big") + std::string(64 * 1024, ' ');
    // Runs in the child before the paste: SIGXFSZ goes back to its default action so exceeding the
    // 1 KiB limit kills the child, and core dumps are turned off.
    const auto limitFileSize = [] {
        const rlimit noCore{0, 0}, small{1024, 1024};
        return std::signal(SIGXFSZ, SIG_DFL) != SIG_ERR && setrlimit(RLIMIT_CORE, &noCore) == 0 &&
               setrlimit(RLIMIT_FSIZE, &small) == 0;
    };
    // "not killed" is returned only if the paste finishes, so a passing result means the child
    // died of SIGXFSZ part way through the write.
    EXPECT_EQ(zvtest::inChild(limitFileSize,
                              [&] {
                                  paste(big);
                                  return std::string("not killed");
                              }),
              zvtest::endedBy(SIGXFSZ));
    EXPECT_FALSE(fs::exists(presets / "User/Big.ovpreset"));
    // The rescan is what clears whatever the killed write left beside the preset.
    tree.rescan();
    EXPECT_EQ(filesIn("User"), (std::vector<std::string>{"Default.ovpreset", "Mine.ovpreset"}));
}

TEST_F(Actions, SaveAsksTheOwnerToWriteIntoTheTargetFolder) {
    std::vector<std::pair<fs::path, std::string>> saves;
    bool succeed = false;
    // The owner fails the first save with no_space_on_device, so the browser must keep the library
    // and the selection as they were and leave the box open.
    browser.onSave = [&](const fs::path& file, const std::string& name) {
        saves.emplace_back(file, name);
        if (!succeed) return std::make_error_code(std::errc::no_space_on_device);
        zvtest::writeFile(file, presetText(name));
        return std::error_code();
    };
    open(0, 2);
    open(1, 1); // Mine: the dialog suggests its name
    clickIcon(PresetBrowser::kSaveIcon);
    EXPECT_EQ(browser.dialog().field().text(), "Mine");
    confirmDialog("Lost");
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].first, presets / "User/Lost.ovpreset");
    EXPECT_EQ(filesIn("User").size(), 2u) << "the owner failed: nothing changes";
    EXPECT_EQ(shownName(), "Mine");
    ASSERT_TRUE(browser.dialog().isVisible()) << "the box stays to say why";

    succeed = true;
    // The surrounding spaces are trimmed and the slash becomes a dash. Bright-Keys then sorts
    // before Default and Mine, so it is selected at row 0.
    confirmDialog(" Bright/Keys ");
    EXPECT_EQ(saves.back().second, "Bright-Keys");
    EXPECT_TRUE(fs::exists(presets / "User/Bright-Keys.ovpreset"));
    EXPECT_EQ(shownName(), "Bright-Keys");
    EXPECT_EQ(browser.column(1).selectedRow(), 0);
}

// A folder only a machine-wide library has (the factory presets installed for every user):
// saving and pasting into it write into the user's copy of it, never beside the machine's
// presets, and a pasted name stays clear of theirs.
TEST_F(Actions, SavingAndPastingIntoAMachineFolderWriteTheUsersCopy) {
    zvtest::TempDir machine;
    const fs::path shared = machine.path() / "Ostrova/Zorvalinth/Presets";
    zvtest::writeFile(shared / "Factory/Pads/Warm Pad.ovpreset", presetText("Warm Pad"));
    // The machine-wide library is found through XDG_DATA_DIRS; the rescan and reload are needed
    // for the browser to see it.
    setenv("XDG_DATA_DIRS", machine.path().c_str(), 1); // the fixture's home restores it
    tree.rescan();
    browser.reload();
    browser.onSave = [](const fs::path& file, const std::string& name) {
        zvtest::writeFile(file, presetText(name));
        return std::error_code();
    };
    browser.validatePreset = isPreset;
    open(0, 1);
    // Factory is row 1 at the root; Pads is row 2 in it, after the fixture's Bass and Keys.
    open(1, 2); // Factory/Pads, so far the machine's only
    clickIcon(PresetBrowser::kSaveIcon);
    confirmDialog("Dusk");
    paste(presetText("Warm Pad"));
    EXPECT_EQ(filesIn("Factory/Pads"),
              (std::vector<std::string>{"Dusk.ovpreset", "Warm Pad 2.ovpreset"}));
    std::vector<std::string> machinePads;
    for (const auto& entry : fs::directory_iterator(shared / "Factory/Pads"))
        machinePads.push_back(entry.path().filename().string());
    EXPECT_EQ(machinePads, std::vector<std::string>{"Warm Pad.ovpreset"});
    EXPECT_EQ(browser.column(2).rowCount(), 3) << "Dusk, Warm Pad and Warm Pad 2 in one folder";
}

// SAVE PRESET under the name of another file of the folder (a preset, a file that is no preset,
// a machine-wide preset the save would hide) asks first, in the box's own confirmation: Cancel
// goes back to the name as typed and nothing is written, Replace saves. The preset the box opened
// on, under the name it offers, and a new name are saved without asking.
TEST_F(Actions, SaveAsksBeforeReplacingAnotherFileOfTheFolder) {
    zvtest::TempDir machine;
    zvtest::writeFile(machine.path() / "Ostrova/Zorvalinth/Presets/Factory/Pads/Warm Pad.ovpreset",
                      presetText("Warm Pad"));
    setenv("XDG_DATA_DIRS", machine.path().c_str(), 1); // the fixture's home restores it
    const std::string notes = "my own notes, no preset";
    zvtest::writeFile(presets / "User/Notes.ovpreset", notes);
    std::vector<std::string> saved;
    browser.onSave = [&](const fs::path& file, const std::string& name) {
        saved.push_back(file.lexically_relative(presets).string());
        zvtest::writeFile(file, presetText(name, "saved"));
        return std::error_code();
    };
    // Clicks 4 pixels inside a button of the dialog, whose layout bounds are relative to the
    // dialog's position in the window.
    const auto clickButton = [&](const kit::Bounds& b) {
        click(browser.dialog().positionInWindow() + kit::Point{b.x + 4, b.y + 4});
    };
    const struct {
        const char* what;
        std::vector<int> rows; // opened level by level
        const char* typed;
        const char* asked; // the confirmation's message; empty: saved at once
    } cases[] = {
        {"over the preset it opened on", {2, 1}, "Mine", ""},
        {"a new name", {2, 1}, "Fresh", ""},
        {"another preset", {2, 1}, "Default", "\"Default\" already exists in User. Replace it?"},
        {"a file that is no preset", {2}, "Notes", "\"Notes\" already exists in User. Replace it?"},
        {"a machine-wide preset",
         {1, 2},
         "Warm Pad",
         "\"Warm Pad\" already exists in Factory/Pads. Replace it?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from the same library: Default and Notes are written again and the
        // user's copy of Warm Pad from the previous case is removed, then the tree and browser are
        // refreshed.
        zvtest::writeFile(presets / "User/Default.ovpreset", presetText("Default"));
        zvtest::writeFile(presets / "User/Notes.ovpreset", notes);
        fs::remove(presets / "Factory/Pads/Warm Pad.ovpreset");
        tree.rescan();
        browser.reload();
        saved.clear();
        for (std::size_t level = 0; level < c.rows.size(); ++level)
            open(int(level), c.rows[level]);
        // A first row of 2 opens User; the only other first row here, 1, leads to Factory/Pads.
        const std::string folder = c.rows[0] == 2 ? "User/" : "Factory/Pads/";
        const std::string file = folder + c.typed + ".ovpreset";
        const std::string before = zvtest::readFile(presets / file);
        clickIcon(PresetBrowser::kSaveIcon);
        confirmDialog(c.typed);
        const ovclap::BrowserDialogSpec& spec = browser.dialog().spec();
        // A non-empty message means the save must stop at the REPLACE PRESET confirmation, with no
        // field and the destructive style, before anything is saved.
        if (*c.asked) {
            ASSERT_TRUE(browser.dialog().isVisible());
            EXPECT_EQ(spec.title, "REPLACE PRESET");
            EXPECT_EQ(spec.message, c.asked);
            EXPECT_EQ(spec.actionLabel, "Replace");
            EXPECT_TRUE(spec.destructive);
            EXPECT_FALSE(spec.hasField);
            EXPECT_TRUE(saved.empty());

            clickButton(browser.dialog().layout().cancel);
            EXPECT_TRUE(saved.empty()) << "Cancel writes nothing";
            EXPECT_EQ(zvtest::readFile(presets / file), before);
            ASSERT_TRUE(browser.dialog().isVisible()) << "back to the name";
            EXPECT_EQ(spec.title, "SAVE PRESET");
            EXPECT_EQ(browser.dialog().field().text(), c.typed);
            EXPECT_EQ(window.focusedFrame(), &browser.dialog().field());

            // Return in the restored name field brings the confirmation back, and Replace then
            // saves.
            key(kit::keys::kReturn); // asks again
            ASSERT_EQ(spec.title, "REPLACE PRESET");
            clickButton(browser.dialog().layout().action);
        }
        // On every path the owner saves exactly once, into the typed file. The author "saved"
        // proves the file was written by onSave, and the keyboard returns to the browser.
        EXPECT_EQ(saved, std::vector<std::string>{file});
        EXPECT_FALSE(browser.dialog().isVisible());
        EXPECT_EQ(ovclap::getPresetMeta(presets / file).author, "saved");
        EXPECT_EQ(shownName(), c.typed);
        EXPECT_EQ(window.focusedFrame(), &browser);
    }
}

TEST_F(Actions, SaveSuggestionsSkipNamesThatExist) {
    browser.onSave = [](const fs::path&, const std::string&) { return std::error_code(); };
    const char* names[] = {"Mine", "Default", "Fresh", "Later"};
    int call = 0;
    // Names cycle through the list on each call. Mine and Default already exist in User, so the
    // suggestion skips them and stops at Fresh on the third call.
    browser.suggestName = [&] { return std::string(names[call++ % 4]); };
    open(0, 2);
    clickIcon(PresetBrowser::kSaveIcon);
    const kit::Bounds suggest = browser.dialog().layout().suggest;
    const kit::Point origin = browser.dialog().positionInWindow();
    click({origin.x + suggest.x + 3, origin.y + suggest.y + 3});
    EXPECT_EQ(browser.dialog().field().text(), "Fresh");
    EXPECT_EQ(call, 3);
}

TEST_F(Actions, RenamingAPresetRewritesItsNameInside) {
    std::vector<std::pair<fs::path, fs::path>> renames;
    browser.onRenamed = [&](const fs::path& from, const fs::path& to) {
        renames.emplace_back(from, to);
    };
    open(0, 2);
    open(1, 1);
    clickIcon(PresetBrowser::kRenameIcon);
    EXPECT_EQ(browser.dialog().field().text(), "Mine");
    // The library refuses a name already taken. The error with the full path of the preset and
    // "File exists" appears in the box's message, and onRenamed is not called.
    confirmDialog("Default"); // taken: refused by the library, and the box says so
    EXPECT_TRUE(fs::exists(presets / "User/Mine.ovpreset"));
    EXPECT_TRUE(renames.empty());
    EXPECT_EQ(browser.dialog().spec().message, "Could not rename \"" +
                                                   (presets / "User/Mine.ovpreset").string() +
                                                   "\": File exists.");

    confirmDialog("Ours");
    EXPECT_FALSE(fs::exists(presets / "User/Mine.ovpreset"));
    // After the rename the name inside the file is rewritten to Ours, while other fields such as
    // the author "Me" are kept.
    EXPECT_EQ(ovclap::getPresetMeta(presets / "User/Ours.ovpreset").name, "Ours");
    EXPECT_EQ(ovclap::getPresetMeta(presets / "User/Ours.ovpreset").author, "Me");
    ASSERT_EQ(renames.size(), 1u);
    EXPECT_EQ(renames[0].second, presets / "User/Ours.ovpreset");
    EXPECT_EQ(shownName(), "Ours") << "the renamed preset stays selected";
    EXPECT_EQ(browser.column(1).selectedRow(), 1);
}

TEST_F(Actions, RenamingAnOpenFolderKeepsTheColumnsAndTheFavourites) {
    // Makes Sub a favourite before the rescan, so the root gains Favorites at row 0 and Factory
    // moves to row 2.
    ASSERT_FALSE(tree.toggleFavorite(presets / "Factory/Bass/Sub.ovpreset"));
    tree.rescan();
    browser.reload(); // root: [0] Favorites, [1] Artist, [2] Factory, [3] User
    open(0, 2);
    open(1, 0);            // Bass
    open(2, 1);            // Sub
    key(kit::keys::kLeft); // the Factory column, where Bass is selected
    clickIcon(PresetBrowser::kRenameIcon);
    EXPECT_EQ(browser.dialog().field().text(), "Bass");
    confirmDialog("Low End");
    EXPECT_TRUE(fs::is_directory(presets / "Factory/Low End"));
    // Renaming a folder rewrites favorites.txt to the new path. The columns stay open at three
    // levels with Sub still selected at row 1.
    EXPECT_EQ(zvtest::readFile(presets / "favorites.txt"), "Factory/Low End/Sub.ovpreset\n");
    EXPECT_EQ(fileText("Factory/Low End/Sub.ovpreset"), presetText("Sub", "Ann", {"Bass", "Dark"}))
        << "a folder rename leaves its presets alone";
    ASSERT_EQ(browser.levels(), 3);
    EXPECT_EQ(browser.column(2).folder()->name, "Low End");
    EXPECT_EQ(shownName(), "Sub");
    EXPECT_EQ(browser.column(2).selectedRow(), 1);
}

TEST_F(Actions, DraggingMovesPresetsAndFoldersIntoOtherFolders) {
    std::vector<std::pair<fs::path, fs::path>> renames;
    browser.onRenamed = [&](const fs::path& from, const fs::path& to) {
        renames.emplace_back(from, to);
    };
    open(0, 2);                           // User
    // Dropping a row onto a folder row of the column to its left moves the file there and reports
    // the move through onRenamed.
    drag(rowPoint(1, 1), rowPoint(0, 1)); // Mine onto Factory
    EXPECT_TRUE(fs::exists(presets / "Factory/Mine.ovpreset"));
    EXPECT_FALSE(fs::exists(presets / "User/Mine.ovpreset"));
    ASSERT_EQ(renames.size(), 1u);
    EXPECT_EQ(renames[0].second, presets / "Factory/Mine.ovpreset");
    EXPECT_FALSE(browser.isDragging());

    open(0, 1); // Factory: [0] Bass, [1] Keys, [2] Mine
    // The drop point lies 22 pixels below Bass's row, taken here to be the Keys row. Moving Bass
    // into Keys removes the open path, so the columns stop at level 2.
    drag(rowPoint(1, 0), rowPoint(1, 0) + kit::Point{0, 22}); // Bass onto Keys
    EXPECT_TRUE(fs::is_directory(presets / "Factory/Keys/Bass/Low"));
    EXPECT_EQ(browser.levels(), 2) << "the columns end at the last folder that still exists";
}

TEST_F(Actions, DropsIntoTheSameFolderItselfOrFavouritesAreRefused) {
    ASSERT_FALSE(tree.toggleFavorite(presets / "User/Mine.ovpreset"));
    tree.rescan();
    browser.reload(); // root: [0] Favorites, [1] Artist, [2] Factory, [3] User
    open(0, 2);
    open(1, 0);                                              // Bass
    // Each of these five drops must be refused: into its own sub-folder, onto itself, into the
    // folder it is already in, into Favorites, and a drag that starts on Favorites.
    drag(rowPoint(0, 2), rowPoint(1, 0));                    // Factory into its own sub-folder Bass
    drag(rowPoint(0, 2), rowPoint(0, 2) + kit::Point{0, 3}); // onto itself
    open(0, 3);
    drag(rowPoint(1, 1), rowPoint(0, 3)); // Mine into User, where it is
    drag(rowPoint(1, 1), rowPoint(0, 0)); // into Favorites
    drag(rowPoint(0, 0), rowPoint(0, 1)); // Favorites cannot be dragged
    EXPECT_TRUE(fs::is_directory(presets / "Factory/Bass"));
    EXPECT_TRUE(fs::exists(presets / "User/Mine.ovpreset"));
    // The library root still holds exactly what the fixture made, so none of the refused drops
    // moved anything.
    EXPECT_EQ(filesIn(""),
              (std::vector<std::string>{"Artist", "Factory", "User", "favorites.txt"}));
}

TEST_F(Actions, StarTogglesTheFavouriteAndRescansOnTheNextTimerTick) {
    int libraryChanges = 0;
    browser.onLibraryChanged = [&] { ++libraryChanges; };
    open(0, 2);
    // Clicks 4 pixels inside the star of Mine's row, which writes favorites.txt at once but does
    // not select the row or rescan.
    const float starX = browser.column(1).starBounds(1).x + 4;
    window.handleMouseDown(rowPoint(1, 1, starX));
    window.handleMouseUp(rowPoint(1, 1, starX));
    EXPECT_EQ(zvtest::readFile(presets / "favorites.txt"), "User/Mine.ovpreset\n");
    EXPECT_EQ(tree.root.folders.front().name, "Artist") << "not rescanned inside the click";
    EXPECT_EQ(libraryChanges, 0);
    EXPECT_EQ(browser.column(1).selectedRow(), -1) << "the star does not select";

    // The rescan waits for the next timer tick. Favorites is then inserted at row 0,
    // onLibraryChanged runs once, and the open User row moves from 2 to 3.
    tick(1);
    EXPECT_EQ(tree.root.folders.front().name, "Favorites");
    EXPECT_EQ(libraryChanges, 1);
    EXPECT_EQ(browser.column(0).selectedRow(), 3) << "User stays open, now one row lower";
    EXPECT_EQ(browser.column(1).folder()->name, "User");
}

TEST_F(Actions, DeletingRemovesFilesAndEmptiesTheDetailColumnFirst) {
    open(0, 2);
    open(1, 1); // Mine
    clickIcon(PresetBrowser::kDeleteIcon);
    EXPECT_TRUE(browser.dialog().isVisible());
    // Escape cancels the confirmation and Return accepts it; after the deletion User has only
    // Default left.
    key(kit::keys::kEscape);
    EXPECT_TRUE(fs::exists(presets / "User/Mine.ovpreset")) << "cancelled";
    clickIcon(PresetBrowser::kDeleteIcon);
    key(kit::keys::kReturn);
    EXPECT_FALSE(fs::exists(presets / "User/Mine.ovpreset"));
    EXPECT_EQ(browser.column(1).rowCount(), 1);

    open(0, 1);
    open(1, 0);
    open(2, 1); // Sub, shown
    key(kit::keys::kLeft);
    key(kit::keys::kLeft); // the root column, Factory selected
    // Deleting Factory while its Sub is shown empties the detail column and leaves only the root
    // column.
    clickIcon(PresetBrowser::kDeleteIcon);
    key(kit::keys::kReturn);
    EXPECT_FALSE(fs::exists(presets / "Factory"));
    EXPECT_TRUE(browser.detailColumn().path().empty());
    EXPECT_EQ(browser.levels(), 1);
}

// A pack the user keeps elsewhere and links into User is listed with its presets, a link back
// to a parent is not; deleting the pack's folder removes the link and leaves the pack whole.
TEST_F(Actions, ALinkedPackIsListedAndDeletingItRemovesOnlyTheLink) {
    zvtest::TempDir pack;
    zvtest::writeFile(pack.path() / "Far.ovpreset", presetText("Far"));
    // Pack links to a folder outside the library, and Loop links back to the library root. Only
    // Pack is listed, so User shows Pack, Default and Mine.
    fs::create_directory_symlink(pack.path(), presets / "User/Pack");
    fs::create_directory_symlink("..", presets / "User/Loop");
    tree.rescan();
    browser.reload();
    open(0, 2);
    ASSERT_EQ(browser.column(1).rowCount(), 3) << "Pack, Default, Mine";
    open(1, 0);
    ASSERT_EQ(browser.levels(), 3);
    EXPECT_EQ(browser.column(2).folder()->name, "Pack");
    open(2, 0);
    EXPECT_EQ(selected, std::vector<std::string>{"Far"});

    key(kit::keys::kLeft); // Pack selected in the User column
    clickIcon(PresetBrowser::kDeleteIcon);
    key(kit::keys::kReturn);
    // symlink_status shows the link itself is gone, while the pack's preset is left as it was.
    EXPECT_FALSE(fs::exists(fs::symlink_status(presets / "User/Pack")));
    EXPECT_EQ(zvtest::readFile(pack.path() / "Far.ovpreset"), presetText("Far"));
    EXPECT_EQ(browser.column(1).rowCount(), 2);
}

TEST_F(Actions, NewFolderIsCreatedInsideTheTargetAndSelected) {
    // Factory is selected in the root column, so the new folder is created inside it.
    open(0, 1); // Factory selected: new folders go inside it
    clickIcon(PresetBrowser::kNewFolderIcon);
    ASSERT_TRUE(browser.dialog().isVisible());
    key(kit::keys::kReturn); // empty: refused, the box stays
    EXPECT_TRUE(browser.dialog().isVisible());
    confirmDialog("Pads");
    EXPECT_TRUE(fs::is_directory(presets / "Factory/Pads"));
    ASSERT_EQ(browser.levels(), 3);
    EXPECT_EQ(browser.activeLevel(), 1) << "the column that lists the new folder";
    // Factory now lists Bass, Keys and Pads, so Pads is row 2 and is opened as the third column.
    EXPECT_EQ(browser.column(1).selectedRow(), 2);
    EXPECT_EQ(browser.column(2).folder()->name, "Pads");
    EXPECT_EQ(window.focusedFrame(), &browser) << "the keyboard comes back to the browser";
}

TEST_F(Actions, DialogTextsFollowTheTarget) {
    browser.onSave = [](const fs::path&, const std::string&) { return std::error_code(); };
    const ovclap::BrowserDialogSpec& spec = browser.dialog().spec();
    struct Case {
        std::vector<int> rows; // opened level by level
        int icon;
        const char* title;
        const char* message;
        const char* text;
        const char* placeholder;
        const char* action;
    };
    const Case cases[] = {
        {{},
         PresetBrowser::kNewFolderIcon,
         "NEW FOLDER",
         "Inside Zorvalinth",
         "",
         "Folder name",
         "Create"},
        {{1, 1},
         PresetBrowser::kNewFolderIcon,
         "NEW FOLDER",
         "Inside Factory/Keys",
         "",
         "Folder name",
         "Create"},
        {{1, 1}, PresetBrowser::kRenameIcon, "RENAME FOLDER", "", "Keys", "Folder name", "Rename"},
        {{1, 1},
         PresetBrowser::kDeleteIcon,
         "DELETE FOLDER",
         "Are you sure? This can't be undone!",
         "",
         "",
         "Delete"},
        {{2, 0},
         PresetBrowser::kSaveIcon,
         "SAVE PRESET",
         "Into User",
         "Default",
         "Preset name",
         "Save"},
        {{2, 0},
         PresetBrowser::kRenameIcon,
         "RENAME PRESET",
         "",
         "Default",
         "Preset name",
         "Rename"},
        {{2, 0},
         PresetBrowser::kDeleteIcon,
         "DELETE PRESET",
         "Are you sure? This can't be undone!",
         "",
         "",
         "Delete"},
    };
    // Each case reloads the browser, opens its rows and reads the dialog through the one spec
    // reference. With no rows opened, the target is the library root.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        browser.reload();
        for (std::size_t level = 0; level < c.rows.size(); ++level)
            open(int(level), c.rows[level]);
        clickIcon(c.icon);
        ASSERT_TRUE(browser.dialog().isVisible());
        EXPECT_EQ(spec.title, c.title);
        EXPECT_EQ(spec.message, c.message);
        // A field is shown only when the case has a placeholder, and only the delete dialogs are
        // marked destructive.
        EXPECT_EQ(spec.hasField, c.placeholder[0] != 0);
        EXPECT_EQ(spec.text, c.text);
        EXPECT_EQ(spec.placeholder, c.placeholder);
        EXPECT_EQ(spec.actionLabel, c.action);
        EXPECT_EQ(spec.destructive, c.icon == PresetBrowser::kDeleteIcon);
        key(kit::keys::kEscape);
        EXPECT_FALSE(browser.dialog().isVisible());
    }
}

} // namespace
