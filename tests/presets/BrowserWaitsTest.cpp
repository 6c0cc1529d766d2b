// The browser while another program holds the lock of a file it changes: the window goes on,
// a change of words, a star or a Save waits and goes in once the lock is let go, the line saying
// for whom it waits; words the file refused stay in their field; a change of the library's
// entries is refused at once, naming who holds what, and changes nothing.

#include "BrowserFixture.h"
#include "core/ParameterRig.h"
#include "platform/gui/ui/frame_renderer.h"
#include "presets/PresetFile.h"
#include "presets/PresetSave.h"
#include "support/HeldLock.h"

#include <unistd.h>

namespace {

using browsertest::BrowserFixture;
using browsertest::presetText;
using ovclap::PresetBrowser;
using zvtest::HeldLock;
namespace fs = std::filesystem;

class Waits : public BrowserFixture {
protected:
    Waits() {
        browser.log = [this](const std::string& line) { logged.push_back(line); };
        // Saves as zv-browser saves: the default sound, keeping the words of the preset there.
        browser.onSave = [this](const fs::path& file, const std::string& name) {
            return zorvalinth::savePreset(tree, file, name, rig, nullptr, &saved);
        };
        saved.onSettled = [this](const fs::path& file, const std::vector<std::string>&,
                                 const std::error_code& result) {
            browser.saveSettled(file, result);
        };
    }
    ~Waits() override { ovos::dropWaitingChanges(); }

    // Wobble, shown: no author, no notes, tagged Bass.
    void showWobble() {
        open(0, 1);
        open(1, 0);
        open(2, 2);
        ASSERT_EQ(shownName(), "Wobble");
    }
    // Types into the Author field after what it holds, and enters it.
    void typeAuthor(const std::string& text) {
        const kit::Bounds field = browser.detailColumn().authorField().boundsInWindow();
        click({field.x + field.width - 4, field.y + 4});
        key(kit::keys::kEnd);
        window.handleTextInput(text);
        key(kit::keys::kReturn);
    }
    // "Waiting to <change> "<name>": process <this one> (<its name>) holds it."
    static std::string waitingLine(const std::string& change, const std::string& name) {
        return "Waiting to " + change + " \"" + name + "\": " + zvtest::thisProcessHolding() +
               " holds it.";
    }
    // The window's loop, which tries the waiting changes again and runs the browser's timers.
    void idle() {
        (void)ovos::retryWaitingChanges();
        tick(1);
    }
    [[nodiscard]] std::string author() { return browser.detailColumn().meta().author; }

    const fs::path wobble = presets / "Factory/Bass/Wobble.ovpreset";
    zorvalinth::ParameterRig rig;
    ovos::SharedChangeListener saved;
    std::vector<std::string> logged;
};

// An Author entered while another program holds the preset: the window goes on drawing, the
// line names who holds it, the field keeps the words, also as another preset is shown and this
// one again, which writes nothing; once the lock goes they are in the file, beside what the
// other program wrote meanwhile, and the column shows the file's words.
TEST_F(Waits, WordsThatWaitStayInTheirFieldAndGoInOnceTheLockGoes) {
    showWobble();
    const std::string before = zvtest::readFile(wobble);
    HeldLock other(wobble);
    typeAuthor("Bo");
    EXPECT_EQ(browser.statusText(), waitingLine("save the author of", "Wobble"));
    EXPECT_EQ(browser.statusLine(), browser.statusText());
    EXPECT_EQ(browser.detailColumn().authorField().text(), "Bo");
    EXPECT_EQ(zvtest::readFile(wobble), before);
    EXPECT_GT(kit::renderFrame(browser, 1000, 600).width(), 0) << "the window draws";

    open(2, 1); // Sub
    EXPECT_EQ(shownName(), "Sub");
    open(2, 2);
    EXPECT_EQ(browser.detailColumn().authorField().text(), "Bo") << "as the file will hold it";
    EXPECT_EQ(browser.statusText(), waitingLine("save the author of", "Wobble"));
    idle();
    EXPECT_EQ(zvtest::readFile(wobble), before) << "still held";

    // The holder writes its notes, then lets go.
    std::string text = before;
    text.replace(text.find("<Notes></Notes>"), 15, "<Notes>theirs</Notes>");
    zvtest::writeFile(wobble, text);
    other.release();
    idle();
    const ovclap::PresetMeta now = ovclap::getPresetMeta(wobble);
    EXPECT_EQ(now.author, "Bo");
    EXPECT_EQ(now.notes, "theirs");
    EXPECT_EQ(browser.detailColumn().notesField().text(), "theirs") << "the file's words";
    EXPECT_EQ(browser.statusText(), "");
    EXPECT_EQ(logged.back(), "Saved the author of \"Wobble\".");
}

// Words that waited and were overtaken (the other program wrote its Author meanwhile) are said on
// the line and stay in their field; no automatic commit writes them again (another preset shown,
// CLOSE, held once for the line), only the user's edit of them, and the log keeps the refusal
// and the commit after it.
TEST_F(Waits, WordsRefusedStayInTheirFieldAndAreWrittenAgainOnlyOnceEdited) {
    showWobble();
    {
        HeldLock other(wobble);
        typeAuthor("Bo");
        zvtest::writeFile(wobble, presetText("Wobble", "Kai", {"Bass"}));
    }
    idle();
    const std::string refused = "Could not save the author of \"Wobble\": Changed elsewhere since "
                                "it was shown; the file keeps those words.";
    EXPECT_EQ(browser.statusText(), refused);
    EXPECT_EQ(browser.detailColumn().authorField().text(), "Bo");
    EXPECT_EQ(author(), "Kai");

    const auto close = [&] { click(browser.layout().closeButton.position() + kit::Point{4, 4}); };
    close();
    EXPECT_EQ(closes, 0) << "held once, for the line to be read";
    close();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(ovclap::getPresetMeta(wobble).author, "Kai") << "never written again by itself";
    EXPECT_EQ(browser.detailColumn().authorField().text(), "Bo");

    typeAuthor("b");
    EXPECT_EQ(ovclap::getPresetMeta(wobble).author, "Bob") << "edited since: the user's again";
    EXPECT_EQ(std::count(logged.begin(), logged.end(), refused), 1);
    EXPECT_EQ(logged.back(), "Saved the author of \"Wobble\".");
    open(2, 1);
    EXPECT_EQ(ovclap::getPresetMeta(wobble).author, "Bob");
}

// Words typed for a preset another program renamed or deleted: the line says so plainly, the
// list shows what is there, and the words stay in their field, for the user to copy; showing
// another preset writes them nowhere.
TEST_F(Waits, WordsForAPresetRenamedElsewhereSaySoAndTheListFollows) {
    showWobble();
    fs::rename(wobble, wobble.parent_path() / "Wobbly.ovpreset");
    typeAuthor("Bo");
    EXPECT_EQ(browser.statusText(),
              "Could not save the author of \"Wobble\": Renamed or deleted elsewhere.");
    tick(1);
    ovclap::FolderColumn& bass = browser.column(2);
    ASSERT_EQ(bass.rowCount(), 3);
    EXPECT_EQ(browser.openFolders()[2]->presets[1].name, "Wobbly");
    EXPECT_EQ(shownName(), "Wobble");
    EXPECT_EQ(browser.detailColumn().authorField().text(), "Bo");
    EXPECT_TRUE(browser.detailColumn().authorField().isVisible());
    open(2, 2); // Wobbly
    EXPECT_EQ(shownName(), "Wobbly");
    EXPECT_EQ(browser.detailColumn().authorField().text(), "");
    EXPECT_EQ(filesIn("Factory/Bass"),
              (std::vector<std::string>{"Low", "Sub.ovpreset", "Wobbly.ovpreset"}));
}

// A words change that waits, and the preset then deleted, renamed or gone: this program's delete
// or rename puts the words in first once the lock is free, and a preset gone elsewhere is never
// written back where it was.
TEST_F(Waits, AChangeThatWaitsNeverPutsItsPresetBack) {
    const struct {
        const char* what;
        std::function<void()> change;
        const char* left;   // in Factory/Bass afterwards, beside Low and Sub
        const char* author; // of what is left, where anything is
        const char* line;
    } cases[] = {
        {"deleted here",
         [&] {
             clickIcon(PresetBrowser::kDeleteIcon);
             key(kit::keys::kReturn);
         },
         "", "", ""},
        {"renamed here",
         [&] {
             clickIcon(PresetBrowser::kRenameIcon);
             confirmDialog("Wobbly");
         },
         "Wobbly.ovpreset", "Bo", ""},
        {"deleted elsewhere", [&] { fs::remove(wobble); }, "", "",
         "Could not save the author of \"Wobble\": Renamed or deleted elsewhere."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeLibrary();
        tree.rescan();
        browser.reload();
        showWobble();
        HeldLock other(wobble);
        typeAuthor("Bo");
        if (std::string(c.what) == "deleted elsewhere") c.change();
        other.release();
        if (std::string(c.what) != "deleted elsewhere") c.change();
        idle();
        idle();
        std::vector<std::string> left{"Low", "Sub.ovpreset"};
        if (*c.left) left.push_back(c.left);
        EXPECT_EQ(filesIn("Factory/Bass"), left);
        if (*c.left) {
            EXPECT_EQ(ovclap::getPresetMeta(presets / "Factory/Bass" / c.left).author, c.author);
        }
        EXPECT_EQ(browser.statusText(), c.line);
        EXPECT_FALSE(ovos::changesWait());
    }
}

// Renaming, moving or deleting a preset or a folder, pasting into a folder and making a folder in
// it are refused at once while another program holds the lock of what they would change (a
// preset inside a folder included), naming it and who holds it; nothing changes, and once it is
// let go the same change is made.
TEST_F(Waits, LibraryChangesAreRefusedWhileAnotherHoldsWhatTheyChange) {
    const fs::path bass = presets / "Factory/Bass";
    const fs::path sub = bass / "Sub.ovpreset";
    const std::string holds = zvtest::thisProcessHolding() + "; try again when it lets go.";
    const struct {
        const char* what;
        fs::path held;
        std::function<void()> act;
        std::string said; // the start of what the box or the line says, up to the holder
    } cases[] = {
        {"a preset deleted", sub,
         [&] {
             open(2, 1);
             clickIcon(PresetBrowser::kDeleteIcon);
             key(kit::keys::kReturn);
         },
         "open: Could not delete \"" + sub.string() + "\": Held by " + holds},
        {"a preset renamed", sub,
         [&] {
             open(2, 1);
             clickIcon(PresetBrowser::kRenameIcon);
             confirmDialog("Subway");
         },
         "open: Could not rename \"" + sub.string() + "\": Held by " + holds},
        {"a preset moved", sub, [&] { drag(rowPoint(2, 1), rowPoint(0, 2)); },
         "closed | line: Could not move \"Sub\": Held by " + holds},
        {"a folder deleted, a preset in it held", sub,
         [&] {
             clickIcon(PresetBrowser::kDeleteIcon);
             key(kit::keys::kReturn);
         },
         "open: Could not delete \"" + bass.string() + "\": Sub.ovpreset is held by " + holds},
        {"a folder renamed, a folder in it held", bass / "Low",
         [&] {
             clickIcon(PresetBrowser::kRenameIcon);
             confirmDialog("Basses");
         },
         "open: Could not rename \"" + bass.string() + "\": Low is held by " + holds},
        {"a folder moved", bass / "Low/Rumble.ovpreset",
         [&] { drag(rowPoint(1, 0), rowPoint(0, 2)); },
         "closed | line: Could not move \"Bass\": Low/Rumble.ovpreset is held by " + holds},
        {"a paste, its folder held", bass,
         [&] {
             browser.setClipboardText(presetText("Pasted"));
             key('v', kit::kModifierControl);
         },
         "closed | line: Could not paste into \"Factory/Bass\": Held by " + holds},
        {"a new folder, its folder held", bass,
         [&] {
             clickIcon(PresetBrowser::kNewFolderIcon);
             confirmDialog("Deep");
         },
         "open: Could not create \"" + (bass / "Deep").string() + "\": Held by " + holds},
    };
    const std::vector<std::string> before = filesIn("Factory/Bass");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        browser.reload();
        open(0, 1);
        open(1, 0); // Bass, its presets in the third column
        HeldLock other(c.held);
        c.act();
        const bool dialog = browser.dialog().isVisible();
        const std::string seen = (dialog ? "open: " + browser.dialog().spec().message
                                         : "closed | line: " + browser.statusText());
        EXPECT_EQ(seen, c.said);
        EXPECT_EQ(filesIn("Factory/Bass"), before);
        EXPECT_EQ(filesIn("Factory"), (std::vector<std::string>{"Bass", "Keys"}));
        EXPECT_EQ(filesIn("User"), (std::vector<std::string>{"Default.ovpreset", "Mine.ovpreset"}));
        other.release();
        if (!dialog) continue;
        key(kit::keys::kReturn); // the same box, once the lock is let go
        EXPECT_FALSE(browser.dialog().isVisible()) << browser.dialog().spec().message;
        writeLibrary();
        tree.rescan();
    }
}

// A star changed while another program holds the favourites file shows at once, says for whom
// it waits, and is in the file once the lock goes.
TEST_F(Waits, AStarThatWaitsShowsAndGoesInOnceTheLockGoes) {
    zvtest::writeFile(presets / "favorites.txt", "");
    open(0, 2); // User
    HeldLock other(presets / "favorites.txt");
    const float starX = browser.column(1).starBounds(1).x + 4;
    window.handleMouseDown(rowPoint(1, 1, starX));
    window.handleMouseUp(rowPoint(1, 1, starX));
    tick(1);
    EXPECT_EQ(browser.statusText(), waitingLine("change the favourite", "Mine"));
    EXPECT_TRUE(tree.isFavorite(presets / "User/Mine.ovpreset"));
    EXPECT_EQ(zvtest::readFile(presets / "favorites.txt"), "");
    other.release();
    idle();
    EXPECT_EQ(zvtest::readFile(presets / "favorites.txt"), "User/Mine.ovpreset\n");
    EXPECT_EQ(browser.statusText(), "");
    EXPECT_EQ(browser.column(0).rowCount(), 4) << "the Favorites folder first";
}

// A Save over a preset another program holds: the box closes, the line says for whom it waits,
// and once the lock goes the sound is in the file with the preset's Author, Notes and tags.
TEST_F(Waits, ASaveThatWaitsGoesInOnceTheLockGoesKeepingTheWords) {
    const fs::path sub = presets / "Factory/Bass/Sub.ovpreset";
    const ovclap::PresetMeta read = ovclap::getPresetMeta(sub); // Ann, tagged Bass and Dark
    ovclap::PresetMeta words = read;
    words.notes = "Deep.";
    ASSERT_FALSE(ovclap::writePresetMeta(sub, read, words));
    open(0, 1);
    open(1, 0);
    open(2, 1);
    HeldLock other(sub);
    clickIcon(PresetBrowser::kSaveIcon);
    confirmDialog("Sub");
    EXPECT_FALSE(browser.dialog().isVisible());
    EXPECT_EQ(browser.statusText(), waitingLine("save", "Sub"));
    other.release();
    idle();
    zorvalinth::ParameterRig loaded;
    ASSERT_FALSE(zorvalinth::applyPresetFile(loaded, sub, nullptr));
    EXPECT_EQ(zorvalinth::writePresetBody(loaded, nullptr),
              zorvalinth::writePresetBody(rig, nullptr));
    const ovclap::PresetMeta kept = ovclap::getPresetMeta(sub);
    EXPECT_EQ(kept.author + " | " + kept.notes, "Ann | Deep.");
    EXPECT_EQ(kept.tags, (std::vector<std::string>{"Bass", "Dark"}));
    EXPECT_EQ(browser.statusText(), "");
}

} // namespace
