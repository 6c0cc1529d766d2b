// Library actions that fail, made to fail on the disk: a dialog's action keeps its box open and
// says what failed and why, the others say it on the browser's line, and nothing that is not
// on the disk is listed, selected or shown.

#include "BrowserFixture.h"
#include "platform/gui/ui/frame_renderer.h"
#include "platform/os/AtomicFile.h"
#include "support/ChildProcess.h"
#include "support/HeldLock.h"

#include <cstdlib>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using browsertest::BrowserFixture;
using browsertest::presetText;
using ovclap::PresetBrowser;
using zvtest::becomePlainUser;
using zvtest::inChild;
namespace fs = std::filesystem;

constexpr fs::perms kWrite =
    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;

bool plainlyRun() {
    return true;
}

class Failures : public BrowserFixture {
protected:
    Failures() {
        // The owner writes through the staged writer, as the editor does; 64 KiB so that a
        // limit on the file size shows.
        browser.onSave = [](const fs::path& file, const std::string& name) {
            std::error_code error;
            (void)ovos::replaceFileAtomically(file, presetText(name) + std::string(64 * 1024, ' '),
                                              error, ovos::MissingFolder::Fail);
            return error;
        };
        // A child that has become nobody must still find the library.
        fs::permissions(home.path(),
                        fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                            fs::perms::others_exec,
                        fs::perm_options::add);
    }

    // What the user sees after an action: whether the dialog is up, what it or the browser's
    // line says, how many rows the last column lists and which preset the detail column shows.
    std::string seen() {
        const bool open = browser.dialog().isVisible();
        std::string s = open ? "open: " + browser.dialog().spec().message : "closed";
        if (!browser.statusText().empty()) s += " | line: " + browser.statusText();
        s += " | rows " + std::to_string(browser.column(browser.levels() - 1).rowCount());
        return s + " | shown " + shownName();
    }
    // What the browser shows, saved at the display's scale 1 and 2 for a person to look at when
    // ZV_SHOT_DIR names a folder (a write that fails, under a child's limits, is no fault).
    void keepShots(const std::string& name) {
        if (const char* dir = std::getenv("ZV_SHOT_DIR"))
            for (const int scale : {1, 2})
                (void)kit::renderFrame(browser, 1000, 600, float(scale))
                    .savePng(std::string(dir) + "/" + name + "_" + std::to_string(scale) + "x.png");
    }
    // A pack kept elsewhere, linked into User: rows of User are [0] Pack, [1] Default, [2] Mine.
    fs::path linkPack() {
        zvtest::writeFile(pack.path() / "Far.ovpreset", presetText("Far"));
        fs::create_directory_symlink(pack.path(), presets / "User/Pack");
        tree.rescan();
        browser.reload();
        return presets / "User/Pack/Far.ovpreset";
    }

    // The detail column's edits as a user makes them: a tag chosen in the tags mode, an author
    // typed and committed with Enter.
    void addTagInDetail(const std::string& tag) {
        const ovclap::DetailColumn& detail = browser.detailColumn();
        const kit::Bounds button = detail.layout().tagButton;
        clickIn(detail, button.x + 3, button.y + 3);
        for (const ovclap::EditChip& chip : browser.tagCloud().editChips())
            if (chip.text == tag) clickIn(browser.tagCloud(), chip.x + 2, chip.y + 2);
    }
    void commitAuthorWithEnter(const std::string& author) {
        ovclap::DetailColumn& detail = browser.detailColumn();
        clickIn(detail.authorField(), 4, 4);
        detail.authorField().setText(author);
        key(kit::keys::kReturn);
    }
    void clickIn(const kit::Frame& frame, float x, float y) {
        click(frame.positionInWindow() + kit::Point{x, y});
    }

    zvtest::TempDir pack;
};

// Saving where the preset cannot be written: a FIFO nobody reads (asked to replace first, as
// any file of the name), a folder that has the name, a full disk and a folder the user may not
// write. The box stays with the name typed, says which file and why, and nothing new is listed
// or selected; once the cause is gone the same box saves.
TEST_F(Failures, ASaveThatFailsKeepsTheDialogOpenWithThePathAndTheReason) {
    const fs::path file = presets / "User/Lost.ovpreset";
    const struct Case {
        const char* what;
        std::function<void()> obstruct;
        std::function<bool()> prepare; // of the process that saves
        const char* reason;
        std::vector<std::string> left; // the folder's entries afterwards
        const char* after; // where the keyboard is: in the name's field, or the Replace box's
    } cases[] = {
        {"a FIFO nobody reads",
         [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0); },
         plainlyRun,
         "No such device or address",
         {"Default.ovpreset", "Lost.ovpreset", "Mine.ovpreset"},
         ""},
        {"a folder at the name",
         [&] { fs::create_directory(file); },
         plainlyRun,
         "Is a directory",
         {"Default.ovpreset", "Lost.ovpreset", "Mine.ovpreset"},
         " | typing"},
        {"a full disk",
         [] {},
         zvtest::fileSizeLimit(1024),
         "File too large",
         {"Default.ovpreset", "Mine.ovpreset"},
         " | typing"},
        {"a read-only folder",
         [&] { fs::permissions(presets / "User", kWrite, fs::perm_options::remove); },
         becomePlainUser,
         "Permission denied",
         {"Default.ovpreset", "Mine.ovpreset"},
         " | typing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        browser.reload();
        open(0, 2); // User
        c.obstruct();
        const std::string failed = inChild(c.prepare, [&] {
            clickIcon(PresetBrowser::kSaveIcon);
            confirmDialog("Lost");
            if (browser.dialog().spec().title == "REPLACE PRESET") key(kit::keys::kReturn);
            const bool typing = window.focusedFrame() == &browser.dialog().field();
            return seen() + " | field " + browser.dialog().field().text() +
                   (typing ? " | typing" : "");
        });
        fs::permissions(presets / "User", fs::perms::owner_write, fs::perm_options::add);
        EXPECT_EQ(failed, "open: Could not save \"" + file.string() + "\": " + c.reason +
                              ". | rows 2 | shown  | field Lost" + c.after);
        EXPECT_EQ(filesIn("User"), c.left) << "no temporary left, the obstacle as it was";
        EXPECT_FALSE(fs::is_regular_file(file));
        std::error_code ignored;
        fs::remove(file, ignored);
    }

    // The same box saves once the cause is gone.
    browser.reload();
    open(0, 2);
    ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
    clickIcon(PresetBrowser::kSaveIcon);
    confirmDialog("Lost");
    ASSERT_TRUE(browser.dialog().isVisible());
    fs::remove(file);
    key(kit::keys::kReturn);
    EXPECT_EQ(seen(), "closed | rows 3 | shown Lost");
    EXPECT_TRUE(fs::is_regular_file(file));
    EXPECT_EQ(window.focusedFrame(), &browser) << "the keyboard comes back to the browser";
}

// What lies behind a linked folder is listed, never changed. Deleting, renaming or saving over
// a preset of a linked pack, or saving a new one there, is refused in the box (a save's saying
// where the sound can go instead: the folder that holds the link), moving it by drag
// or pasting into the pack on the browser's line; the preset stays shown, the pack as it was.
// Choosing another row clears it.
TEST_F(Failures, RefusalsInsideALinkedPackSayWhyAndKeepThePresetShown) {
    const fs::path far = linkPack();
    open(0, 2);
    open(1, 0); // Pack
    open(2, 0); // Far
    ASSERT_EQ(shownName(), "Far");
    const std::string why = ": Inside a linked folder (only the link itself can change).";

    clickIcon(PresetBrowser::kDeleteIcon);
    key(kit::keys::kReturn);
    EXPECT_EQ(seen(),
              "open: Could not delete \"" + far.string() + "\"" + why + " | rows 1 | shown Far");
    key(kit::keys::kEscape);
    EXPECT_EQ(seen(), "closed | rows 1 | shown Far") << "a refused delete keeps the preset shown";

    clickIcon(PresetBrowser::kRenameIcon);
    confirmDialog("Near");
    EXPECT_EQ(seen(),
              "open: Could not rename \"" + far.string() + "\"" + why + " | rows 1 | shown Far");
    key(kit::keys::kEscape);

    for (const std::string name : {"Far", "Near"}) { // over the pack's preset, and beside it
        clickIcon(PresetBrowser::kSaveIcon);
        confirmDialog(name);
        EXPECT_EQ(seen(), "open: Could not save \"" +
                              (far.parent_path() / (name + ".ovpreset")).string() + "\"" + why +
                              " Save it into \"User\" instead. | rows 1 | shown Far");
        keepShots("pack_save_" + name);
        key(kit::keys::kEscape);
    }

    drag(rowPoint(2, 0), rowPoint(0, 1)); // onto Factory
    EXPECT_EQ(seen(), "closed | line: Could not move \"Far\"" + why + " | rows 1 | shown Far");
    browser.setClipboardText(presetText("Pasted"));
    key('v', kit::kModifierControl);
    EXPECT_EQ(seen(),
              "closed | line: Could not paste into \"User/Pack\"" + why + " | rows 1 | shown Far");
    std::vector<std::string> packed;
    for (const auto& entry : fs::directory_iterator(pack.path()))
        packed.push_back(entry.path().filename().string());
    EXPECT_EQ(packed, std::vector<std::string>{"Far.ovpreset"});
    EXPECT_TRUE(zvtest::readFile(far) == presetText("Far")) << "the pack's preset as it was";
    EXPECT_EQ(filesIn("Factory"), (std::vector<std::string>{"Bass", "Keys"}));

    open(1, 1); // Default: the line has had its say
    EXPECT_EQ(seen(), "closed | rows 3 | shown Default");
}

// A pack linked at the library's top has above it only the library itself, which the browser
// lists as no folder: a save refused there names the User folder, which the musician can see
// and choose.
TEST_F(Failures, ASaveRefusedInAPackLinkedAtTheTopNamesTheUserFolder) {
    zvtest::writeFile(pack.path() / "Far.ovpreset", presetText("Far"));
    fs::create_directory_symlink(pack.path(), presets / "Pack");
    tree.rescan();
    browser.reload();
    open(0, 2); // Pack, after Artist and Factory
    open(1, 0); // Far
    ASSERT_EQ(shownName(), "Far");
    clickIcon(PresetBrowser::kSaveIcon);
    confirmDialog("Near");
    EXPECT_EQ(seen(), "open: Could not save \"" + (presets / "Pack/Near.ovpreset").string() +
                          "\": Inside a linked folder (only the link itself can change). Save it "
                          "into \"User\" instead. | rows 1 | shown Far");
    keepShots("pack_at_top_save");
}

// An edit of the detail column of a linked pack's preset (a tag added in the tags mode, an
// author committed with Enter, notes committed as another row is chosen) is refused on the
// browser's line as every other change there; the words refused stay in their field, the tags
// are what the file holds and the pack's file is as it was, byte for byte.
TEST_F(Failures, DetailEditsInsideALinkedPackAreRefusedAndLeaveThePackAsItWas) {
    const fs::path far = linkPack();
    const std::string text = presetText("Far", "Kai", {"Bass"});
    ovclap::DetailColumn& detail = browser.detailColumn();
    const struct {
        const char* what;
        std::function<void()> edit;
        const char* change;
        const char* author; // in the field afterwards, where Far is still shown
    } edits[] = {
        {"a tag added", [&] { addTagInDetail("Dark"); }, "save the tags of", "Kai"},
        {"the author, with Enter", [&] { commitAuthorWithEnter("Bo"); }, "save the author of",
         "Bo"},
        {"the notes, as another row is chosen",
         [&] {
             detail.notesField().setText("deep");
             open(1, 1); // Default
         },
         "save the notes of", ""},
    };
    for (const auto& e : edits) {
        SCOPED_TRACE(e.what);
        zvtest::writeFile(far, text);
        browser.reload();
        open(0, 2);
        open(1, 0); // Pack
        open(2, 0); // Far
        ASSERT_EQ(shownName(), "Far");
        e.edit();
        keepShots(std::string("pack_detail_") + std::to_string(&e - edits));
        EXPECT_EQ(browser.statusText(), "Could not " + std::string(e.change) +
                                            " \"Far\": Inside a linked folder (only the link "
                                            "itself can change).");
        if (shownName() == "Far") {
            EXPECT_EQ(detail.authorField().text(), e.author);
            EXPECT_EQ(detail.notesField().text(), "");
            EXPECT_EQ(detail.meta().tags, std::vector<std::string>{"Bass"});
        }
        EXPECT_TRUE(zvtest::readFile(far) == text) << "the pack's preset byte for byte";
        std::vector<std::string> packed;
        for (const auto& entry : fs::directory_iterator(pack.path()))
            packed.push_back(entry.path().filename().string());
        EXPECT_EQ(packed, std::vector<std::string>{"Far.ovpreset"});
    }
}

// Nor is a preset of the machine-wide library (installed for every user) rewritten, even where
// the user could write it (as root): its edit is refused on the line, its field keeps the words
// and its file is as it was.
TEST_F(Failures, DetailEditsOfAMachinePresetAreRefused) {
    zvtest::TempDir machine;
    const fs::path warm =
        machine.path() / "Ostrova/Zorvalinth/Presets/Factory/Pads/Warm Pad.ovpreset";
    const std::string text = presetText("Warm Pad", "Kai");
    zvtest::writeFile(warm, text);
    setenv("XDG_DATA_DIRS", machine.path().c_str(), 1); // the fixture's home restores it
    tree.rescan();
    browser.reload();
    open(0, 1);
    open(1, 2); // Factory/Pads, the machine's only
    open(2, 0);
    ASSERT_EQ(shownName(), "Warm Pad");
    ovclap::DetailColumn& detail = browser.detailColumn();
    detail.authorField().setText("Bo");
    EXPECT_EQ(detail.commitEdits(), ovclap::LibraryRefusal::MachineWide);
    EXPECT_EQ(browser.statusText(), "Could not save the author of \"Warm Pad\": Part of the "
                                    "presets installed for every user.");
    EXPECT_EQ(detail.authorField().text(), "Bo");
    EXPECT_TRUE(zvtest::readFile(warm) == text);
}

// Failures of the system, one for each other action: a new folder whose name a file has, a
// favourite that cannot be written (a folder stands where the favourites file goes, which is
// not listed), and a favourite that cannot follow its preset's move for the same reason.
TEST_F(Failures, OtherActionsThatFailSayWhy) {
    zvtest::writeFile(presets / "Factory/Pads", "a file, not a folder");
    open(0, 1); // Factory
    clickIcon(PresetBrowser::kNewFolderIcon);
    confirmDialog("Pads");
    EXPECT_EQ(seen(), "open: Could not create \"" + (presets / "Factory/Pads").string() +
                          "\": File exists. | rows 2 | shown ");
    key(kit::keys::kEscape);

    fs::create_directory(presets / "favorites.txt");
    open(0, 2); // User
    const float starX = browser.column(1).starBounds(1).x + 4;
    window.handleMouseDown(rowPoint(1, 1, starX));
    window.handleMouseUp(rowPoint(1, 1, starX));
    tick(1);
    EXPECT_EQ(seen(), "closed | line: Could not change the favourite \"Mine\": Is a directory. | "
                      "rows 2 | shown ");
    EXPECT_FALSE(tree.isFavorite(presets / "User/Mine.ovpreset")) << "the star stays as on disk";
    tree.rescan();
    browser.reload();
    EXPECT_EQ(browser.statusText(),
              "Could not read the favourites \"favorites.txt\": Is a directory.")
        << "without them the Favourites folder is missing: why is said as the browser opens";
    EXPECT_EQ(browser.column(0).rowCount(), 3) << "the folder in the favourites file's place is "
                                                  "no preset folder: Artist, Factory, User";
    keepShots("favourites_folder");

    // A favourite moved with its preset where the favourites file cannot be written.
    fs::remove(presets / "favorites.txt");
    ASSERT_FALSE(tree.toggleFavorite(presets / "User/Mine.ovpreset"));
    fs::remove(presets / "favorites.txt");
    fs::create_directory(presets / "favorites.txt");
    browser.reload();
    open(0, 2);                           // User
    drag(rowPoint(1, 1), rowPoint(0, 1)); // Mine onto Factory
    EXPECT_EQ(browser.statusText(), "Could not keep the favourites of \"Mine\": Is a directory.");
    EXPECT_TRUE(fs::exists(presets / "Factory/Mine.ovpreset")) << "the move itself is done";
}

// An edit of the detail column that cannot be written (a folder the user may not write, a full
// disk, the file gone, which is said plainly): a tag added in the tags mode, an author committed
// with Enter, notes committed as the rename box opens or as another preset is chosen. Each says
// why on the browser's line; the words stay in their field while their preset is shown, and the
// tags are those it showed.
TEST_F(Failures, DetailEditsThatCannotBeWrittenSayWhyAndShowWhatTheFileHolds) {
    const fs::path bass = presets / "Factory/Bass";
    const fs::path wobble = bass / "Wobble.ovpreset"; // no author, no notes, tagged Bass
    const std::string text = zvtest::readFile(wobble);
    open(0, 1);
    open(1, 0);
    open(2, 2);
    ASSERT_EQ(shownName(), "Wobble");
    ovclap::DetailColumn& detail = browser.detailColumn();
    const auto shows = [](const std::string& name, const ovclap::PresetMeta& meta,
                          const std::string& author, const std::string& notes) {
        std::string line = name + " | " + author + " | " + notes + " |";
        for (const std::string& tag : meta.tags)
            line += " " + tag;
        return line;
    };
    const struct {
        const char* what;
        std::function<void()> edit;
        const char* change;
        const char* shown;          // afterwards
        const char *author, *notes; // typed and kept, where Wobble is still shown
    } edits[] = {
        {"a tag added", [&] { addTagInDetail("Dark"); }, "save the tags of", "Wobble", "", ""},
        {"the author, with Enter", [&] { commitAuthorWithEnter("Bo"); }, "save the author of",
         "Wobble", "Bo", ""},
        {"the notes, as the rename box opens",
         [&] {
             detail.notesField().setText("deep");
             clickIcon(PresetBrowser::kRenameIcon);
         },
         "save the notes of", "Wobble", "", "deep"},
        {"both, as another preset is chosen",
         [&] {
             detail.authorField().setText("Bo");
             detail.notesField().setText("deep");
             open(2, 1); // Sub
         },
         "save the author and notes of", "Sub", "", ""},
    };
    const struct {
        const char* what;
        std::function<void()> obstruct;
        std::function<bool()> prepare;
        const char* reason;
    } obstacles[] = {
        {"a read-only folder", [&] { fs::permissions(bass, kWrite, fs::perm_options::remove); },
         becomePlainUser, "Permission denied"},
        {"a full disk", [] {}, zvtest::fileSizeLimit(text.size()), "File too large"},
        {"the file gone", [&] { fs::remove(wobble); }, plainlyRun, "Renamed or deleted elsewhere"},
    };
    for (const auto& obstacle : obstacles) {
        for (const auto& e : edits) {
            SCOPED_TRACE(std::string(obstacle.what) + ", " + e.what);
            const fs::path shown = bass / (std::string(e.shown) + ".ovpreset");
            const ovclap::PresetMeta held = ovclap::getPresetMeta(shown);
            obstacle.obstruct();
            const std::string seen = inChild(obstacle.prepare, [&] {
                e.edit();
                keepShots("detail_failure_" + std::to_string(&e - edits));
                return browser.statusText() + " | " +
                       shows(detail.name(), detail.meta(), detail.authorField().text(),
                             detail.notesField().text());
            });
            fs::permissions(bass, fs::perms::owner_write, fs::perm_options::add);
            const auto kept = [](const char* typed, const std::string& file) {
                return *typed ? std::string(typed) : file;
            };
            EXPECT_EQ(seen, "Could not " + std::string(e.change) +
                                " \"Wobble\": " + obstacle.reason + ". | " +
                                shows(e.shown, held, kept(e.author, held.author),
                                      kept(e.notes, held.notes)));
            if (!fs::exists(wobble)) zvtest::writeFile(wobble, text);
            EXPECT_EQ(zvtest::readFile(wobble), text);
            EXPECT_EQ(filesIn("Factory/Bass"),
                      (std::vector<std::string>{"Low", "Sub.ovpreset", "Wobble.ovpreset"}))
                << "no temporary left";
        }
    }
}

// Words typed for a preset that cannot be read (damaged, empty, a FIFO or a folder in its place,
// gone since the library was listed, one the user may not read) are not taken silently: as
// another preset is chosen, or CLOSE is pressed, the line says why they were not saved, in the
// words a load of it says (a preset gone, plainly). CLOSE is held once, so that the line is read,
// the words still in their fields; the file stays as it was.
TEST_F(Failures, WordsTypedForAPresetThatCannotBeReadAreNotSavedAndSayWhy) {
    const fs::path odd = presets / "Odd"; // row 2 of the top, after Artist and Factory
    const auto at = [&](const std::string& name) { return odd / (name + ".ovpreset"); };
    const struct {
        const char* name;
        int row;
        std::function<void()> make;  // before the library is listed
        std::function<void()> spoil; // after
        std::function<bool()> prepare;
        const char* reason;
    } cases[] = {
        {"Broken", 0,
         [&] { zvtest::writeFile(at("Broken"), "<UnitSettings PresetName=\"Broken\">"); }, [] {},
         plainlyRun, "Not a Zorvalinth preset"},
        {"Empty", 1, [&] { zvtest::writeFile(at("Empty"), ""); }, [] {}, plainlyRun,
         "Not a Zorvalinth preset"},
        {"Fifo", 2, [&] { ASSERT_EQ(::mkfifo(at("Fifo").c_str(), 0644), 0); }, [] {}, plainlyRun,
         "Not a regular file"},
        {"Folder", 4, [&] { zvtest::writeFile(at("Folder"), presetText("Folder")); },
         [&] {
             fs::remove(at("Folder"));
             fs::create_directory(at("Folder"));
         },
         plainlyRun, "Is a folder"},
        {"Gone", 5, [&] { zvtest::writeFile(at("Gone"), presetText("Gone")); },
         [&] { fs::remove(at("Gone")); }, plainlyRun, "Renamed or deleted elsewhere"},
        {"Locked", 6,
         [&] {
             zvtest::writeFile(at("Locked"), presetText("Locked", "Kai"));
             fs::permissions(at("Locked"), fs::perms::owner_write);
         },
         [] {}, becomePlainUser, "Permission denied"},
    };
    zvtest::writeFile(at("Fine"), presetText("Fine")); // row 3
    const struct {
        const char* what;
        std::function<void()> leave;
        const char* fields; // afterwards
    } ways[] = {
        {"another preset chosen", [&] { open(1, 3); }, ""},
        {"CLOSE",
         [&] {
             click(browser.layout().closeButton.position() + kit::Point{4, 4});
         },
         "Botyped"},
    };
    for (const auto& c : cases) {
        for (const auto& way : ways) {
            SCOPED_TRACE(std::string(c.name) + ", " + way.what);
            for (const auto& each : cases) { // every row as the library was listed
                fs::remove_all(at(each.name));
                each.make();
            }
            tree.rescan();
            browser.reload();
            c.spoil();
            const std::string before =
                fs::is_regular_file(at(c.name)) ? zvtest::readFile(at(c.name)) : "";
            const std::string seen = inChild(c.prepare, [&] {
                open(0, 2);
                open(1, c.row);
                ovclap::DetailColumn& detail = browser.detailColumn();
                detail.authorField().setText("Bo");
                detail.notesField().setText("typed");
                way.leave();
                keepShots("unreadable_words_" + std::string(c.name) + "_" +
                          std::to_string(&way - ways));
                return browser.statusText() + " | " + std::to_string(closes) + " | " +
                       detail.authorField().text() + detail.notesField().text();
            });
            EXPECT_EQ(seen, "Could not save the author and notes of \"" + std::string(c.name) +
                                "\": " + c.reason + ". | 0 | " + way.fields);
            if (fs::is_regular_file(at(c.name))) {
                EXPECT_EQ(zvtest::readFile(at(c.name)), before);
            }
        }
    }
}

// An edit that cannot be written as the browser goes (CLOSE, Escape, a double click that loads
// the preset) holds it open once, its line saying why; the next try goes, as the column then
// holds nothing unwritten. Typed into the field, the edit is written as the press that leaves
// takes the focus from it: its failure holds the browser all the same.
TEST_F(Failures, AnEditThatFailsAsTheBrowserGoesHoldsItOpenOnce) {
    const fs::path wobble = presets / "Factory/Bass/Wobble.ovpreset";
    const std::string text = zvtest::readFile(wobble);
    const struct {
        const char* what;
        std::function<void()> leave;
    } ways[] = {
        {"CLOSE",
         [&] {
             const kit::Bounds b = browser.layout().closeButton;
             click({b.x + b.width / 2, b.y + b.height / 2});
         }},
        {"Escape", [&] { key(kit::keys::kEscape); }},
        {"a double click", [&] { doubleClick(rowPoint(2, 2)); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        zvtest::writeFile(wobble, text);
        browser.reload();
        open(0, 1);
        open(1, 0);
        open(2, 2);
        fs::remove(wobble);
        const kit::Bounds notes = browser.detailColumn().notesField().boundsInWindow();
        click({notes.x + 4, notes.y + 4});
        window.handleTextInput("deep");
        const auto gone = [&] { return closes + cancels + int(activated.size()); };
        way.leave();
        EXPECT_EQ(gone(), 0);
        EXPECT_EQ(browser.statusText(),
                  "Could not save the notes of \"Wobble\": Renamed or deleted elsewhere.");
        way.leave();
        EXPECT_GT(gone(), 0);
        closes = cancels = 0;
        activated.clear();
    }
}

// The name written into the file after a rename or a paste cannot be written (a file-size limit
// stands in for a full disk, and the new name makes the file grow): the rename is undone and
// its box says why; the paste leaves no file and says why on the line.
TEST_F(Failures, ANameThatCannotBeWrittenUndoesTheRenameOrThePaste) {
    const fs::path mine = presets / "User/Mine.ovpreset";
    const std::string text = zvtest::readFile(mine);
    open(0, 2);
    open(1, 1);
    ASSERT_EQ(shownName(), "Mine");
    const std::string renamed = inChild(zvtest::fileSizeLimit(text.size()), [&] {
        clickIcon(PresetBrowser::kRenameIcon);
        confirmDialog("Mine Longer");
        return seen();
    });
    EXPECT_EQ(renamed, "open: Could not rename \"" + mine.string() +
                           "\": File too large. | rows 2 | shown Mine");
    const std::string pasted = inChild(zvtest::fileSizeLimit(text.size()), [&] {
        browser.setClipboardText(text); // named Mine inside: "Pasted Preset" is longer
        key('v', kit::kModifierControl);
        return seen();
    });
    EXPECT_EQ(
        pasted,
        "closed | line: Could not paste into \"User\": File too large. | rows 2 | shown Mine");
    EXPECT_EQ(filesIn("User"), (std::vector<std::string>{"Default.ovpreset", "Mine.ovpreset"}));
    EXPECT_EQ(zvtest::readFile(mine), text);
}

// The line sits in the row of the tabs, between them and the icons, in the danger colour's
// outline, taking a second line where its words need it: a refusal of words, a preset gone, a
// change that waits and a move refused as held read whole; a long name is shortened so that the
// reason stays whole. Nothing of it is drawn outside its box, at the display's scale 1 and 2.
TEST_F(Failures, TheLineFitsBetweenTheTabsAndTheIcons) {
    const std::string name(120, 'W');
    zvtest::writeFile(pack.path() / (name + ".ovpreset"), presetText(name));
    linkPack();
    const ovclap::PresetEntry wobble{"Wobble", presets / "Factory/Bass/Wobble.ovpreset"};
    const auto told = [&](std::error_code result) -> std::function<void()> {
        return [&, result] {
            browser.detailColumn().onMetaWritten("save the author and notes of", wobble, result);
        };
    };
    const struct {
        const char* what;
        std::function<void()> say;
        bool whole;
    } lines[] = {
        {"a long name",
         [&] {
             open(0, 2);
             open(1, 0);
             drag(rowPoint(2, 1), rowPoint(0, 1)); // the long name (after Far) onto Factory
         },
         false},
        {"words changed elsewhere", told(ovclap::MetaEditProblem::ChangedElsewhere), true},
        {"a preset gone", told(ovclap::MetaEditProblem::Gone), true},
        {"words that wait", told(ovos::SharedFileProblem::Waiting), true},
        {"a move refused as held",
         [&] {
             zvtest::HeldLock held(presets / "Factory/Bass/Sub.ovpreset");
             open(0, 1);
             drag(rowPoint(1, 0), rowPoint(0, 2)); // Bass onto User
         },
         true},
    };
    const float margin = browser.style().margin;
    for (const auto& line : lines) {
        SCOPED_TRACE(line.what);
        browser.reload();
        line.say();
        const std::string text = browser.statusText();
        ASSERT_FALSE(text.empty());
        if (line.whole) {
            EXPECT_EQ(browser.statusLine(), text);
        } else {
            EXPECT_EQ(text.find("Could not move \"WWW"), 0u);
            EXPECT_NE(browser.statusLine(), text);
            EXPECT_TRUE(browser.statusLine().ends_with("(only the link itself can change)."));
        }
        const PresetBrowser::Layout l = browser.layout();
        const kit::Bounds& box = l.status;
        EXPECT_EQ(box.x, l.tagsTab.right() + margin);
        EXPECT_EQ(box.right(), l.icons[0].x - margin);
        EXPECT_FLOAT_EQ(box.y + box.height / 2, l.tagsTab.y + l.tagsTab.height / 2);
        EXPECT_GE(box.height, l.tagsTab.height);
        EXPECT_LE(box.bottom(), l.contentTop - margin / 2) << "above the columns";
        for (const float scale : {1.0f, 2.0f}) {
            SCOPED_TRACE(scale);
            const kit::Bitmap shot = kit::renderFrame(browser, 1000, 600, scale);
            if (const char* dir = std::getenv("ZV_SHOT_DIR"))
                (void)shot.savePng(std::string(dir) + "/browser_line_" +
                                   std::to_string(&line - lines) + "_" +
                                   std::to_string(int(scale)) + "x.png");
            const auto at = [&](float x, float y) {
                return shot.colorAt(int(x * scale), int(y * scale)).toArgb();
            };
            // A light pixel in the rectangle, the text's colour on the dark panel.
            const auto inked = [&](float x0, float x1, float y0, float y1) {
                for (float x = x0; x < x1; x += 0.5f)
                    for (float y = y0; y < y1; y += 0.5f)
                        if ((at(x, y) & 0xffu) > 0x80) return true;
                return false;
            };
            const float top = l.panel.y + 1, bottom = l.contentTop - 1;
            EXPECT_EQ(at(box.x + 0.5f, box.y + box.height / 2), browser.style().dangerColor);
            EXPECT_TRUE(inked(box.x + 4, box.x + 40, box.y + 2, box.bottom() - 2))
                << "the text starts in the box";
            EXPECT_FALSE(inked(l.tagsTab.right() + 1, box.x - 1, top, bottom))
                << "nothing left of the box";
            EXPECT_FALSE(inked(box.right() + 1, l.icons[0].x - 1, top, bottom)) << "nor right";
            EXPECT_FALSE(inked(box.x, box.right(), top, box.y - 0.5f)) << "nor above";
            EXPECT_FALSE(inked(box.x, box.right(), box.bottom() + 0.5f, bottom)) << "nor below";
        }
    }
}

} // namespace
