// Two browsers on one preset, as two instances of the plug-in in one session show it: each
// detail column writes only the words it changed, onto the file as it is when it writes, so
// neither writes over the other's; where both changed the same words, the later keeps the file's
// and says so.

#include "BrowserFixture.h"
#include "platform/gui/ui/frame_renderer.h"

#include <cstdlib>
#include <memory>

namespace {

using browsertest::presetText;
namespace fs = std::filesystem;

// One browser in a window of its own, over the library of the data home, showing
// User/Default.
struct Editor {
    kit::ApplicationEditor window;
    ovclap::PresetTree tree;
    ovclap::PresetBrowser browser;
    int closes = 0;

    Editor() {
        browsertest::browseLibrary(window, tree, browser);
        browser.onClose = [this] { ++closes; };
        clickRow(0, 0); // User, the only folder
        clickRow(1, 0); // Default
    }
    void click(const kit::Bounds& b) { click({b.x + b.width / 2, b.y + b.height / 2}); }
    void click(kit::Point p) {
        window.handleMouseMove(p);
        window.handleMouseDown(p);
        window.handleMouseUp(p);
    }
    void clickRow(int level, int row) {
        const kit::Bounds b = browser.column(level).rowBounds(row);
        click({b.x + 40, b.y + b.height / 2});
    }
    ovclap::DetailColumn& detail() { return browser.detailColumn(); }
    // The Author typed and committed with Enter.
    void enterAuthor(const std::string& author) {
        click(detail().authorField().boundsInWindow());
        detail().authorField().setText(author);
        window.handleKeyPress({kit::keys::kReturn, 0, false});
    }
    // Words typed without Enter, then CLOSE pressed.
    void typeAndClose(const std::string& author, const std::string& notes) {
        if (!author.empty()) detail().authorField().setText(author);
        detail().notesField().setText(notes);
        click(browser.layout().closeButton);
    }
};

class TwoEditors : public ::testing::Test {
protected:
    TwoEditors() {
        zvtest::writeFile(file, presetText("Default", "Old"));
        zvtest::writeFile(home.productFolder() / "Presets/User/Mine.ovpreset", presetText("Mine"));
    }

    zvtest::ScopedDataHome home;
    fs::path file = home.productFolder() / "Presets/User/Default.ovpreset";
};

// A commits an Author with Enter, B (opened before A wrote) types only Notes and is closed; and
// the other way round. The file keeps both, A shows its Author and, once it wrote again, B's
// notes too; nothing is said and B closes at once.
TEST_F(TwoEditors, EachWritesOnlyItsOwnWordsInEitherOrder) {
    for (const bool authorFirst : {true, false}) {
        SCOPED_TRACE(authorFirst ? "A's Author first" : "B's Notes first");
        zvtest::writeFile(file, presetText("Default", "Old"));
        Editor a;
        Editor b;
        ASSERT_EQ(a.detail().path(), file);
        ASSERT_EQ(b.detail().path(), file);
        if (authorFirst) {
            a.enterAuthor("Ann");
            b.typeAndClose("", "Bright and slow.");
        } else {
            b.typeAndClose("", "Bright and slow.");
            a.enterAuthor("Ann");
        }
        const ovclap::PresetMeta meta = ovclap::getPresetMeta(file);
        EXPECT_EQ(meta.author, "Ann");
        EXPECT_EQ(meta.notes, "Bright and slow.");
        EXPECT_EQ(meta.name, "Default");
        EXPECT_EQ(a.browser.statusText() + b.browser.statusText(), "");
        EXPECT_EQ(b.closes, 1);
        EXPECT_EQ(a.detail().authorField().text(), "Ann");
        if (!authorFirst) {
            EXPECT_EQ(a.detail().notesField().text(), "Bright and slow.");
        }
    }
}

// Both change the Author (B its notes too): the later keeps the file's Author, writes its notes
// and says why on its line; its field keeps the words refused, for the user to copy, and its
// close is held once for the line to be read. The next close does not write them again. Either
// order: the first writer's Author stays.
TEST_F(TwoEditors, TheSameWordsChangedByBothKeepTheFirstAndTheLaterIsTold) {
    const std::string kept =
        "Could not save the author of \"Default\": Changed elsewhere since it was shown; the file "
        "keeps those words.";
    for (const bool aFirst : {true, false}) {
        SCOPED_TRACE(aFirst ? "A first" : "B first");
        zvtest::writeFile(file, presetText("Default", "Old"));
        Editor a;
        Editor b;
        if (aFirst) {
            a.enterAuthor("Ann");
            b.typeAndClose("Bo", "Bright and slow.");
            EXPECT_EQ(b.browser.statusText(), kept);
            EXPECT_EQ(b.closes, 0) << "held open once, to read its line";
            EXPECT_EQ(b.detail().authorField().text(), "Bo") << "the words refused";
            EXPECT_EQ(b.detail().notesField().text(), "Bright and slow.");
            b.typeAndClose("", "Bright and slow.");
            EXPECT_EQ(b.closes, 1);
            EXPECT_EQ(b.detail().authorField().text(), "Bo");
        } else {
            b.typeAndClose("Bo", "Bright and slow.");
            EXPECT_EQ(b.closes, 1);
            a.enterAuthor("Ann");
            EXPECT_EQ(a.browser.statusText(), kept);
            EXPECT_EQ(a.detail().authorField().text(), "Ann") << "the words refused";
            a.click(a.browser.layout().closeButton);
            a.click(a.browser.layout().closeButton);
            EXPECT_EQ(a.closes, 1);
        }
        const ovclap::PresetMeta meta = ovclap::getPresetMeta(file);
        EXPECT_EQ(meta.author, aFirst ? "Ann" : "Bo");
        EXPECT_EQ(meta.notes, "Bright and slow.");
    }
}

// A adds the tag Warm; then B, which showed the preset before, adds Dark and removes the Old
// tag both saw. The file keeps every change, neither is told, and B shows what the file holds.
TEST_F(TwoEditors, TagsAddedAndRemovedInBothAreAllKept) {
    zvtest::writeFile(file, presetText("Default", "", {"Old"}));
    Editor a;
    Editor b;
    a.browser.tagCloud().onTagToggled("Warm");
    b.browser.tagCloud().onTagToggled("Dark");
    b.browser.tagCloud().onTagToggled("Old");
    EXPECT_EQ(ovclap::getPresetMeta(file).tags, (std::vector<std::string>{"Warm", "Dark"}));
    EXPECT_EQ(a.browser.statusText() + b.browser.statusText(), "");
    EXPECT_EQ(b.detail().meta().tags, (std::vector<std::string>{"Warm", "Dark"}));
}

// The line after a refused commit says it whole, the preset and the reason, at the editor's size
// at scale 1 and 2 and in a narrow window at 0.8.
TEST_F(TwoEditors, TheLineOfARefusedCommitNamesThePreset) {
    const struct {
        float scale, width, height;
    } sizes[] = {{1, 1080, 750}, {2, 2160, 1500}, {0.8f, 864, 600}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.scale);
        zvtest::writeFile(file, presetText("Default", "Old"));
        Editor a;
        Editor b;
        for (Editor* e : {&a, &b}) {
            e->window.setBounds(0, 0, size.width, size.height);
            e->browser.setBounds(0, 0, size.width, size.height);
            e->browser.setScale(size.scale);
        }
        a.enterAuthor("Ann");
        b.enterAuthor("Bo");
        ASSERT_EQ(b.browser.statusText().find("Could not save the author of \"Default\""), 0u);
        EXPECT_EQ(b.browser.statusLine(), b.browser.statusText());
        for (const float dpi : {1.0f, 2.0f})
            if (const char* dir = std::getenv("ZV_SHOT_DIR"))
                (void)kit::renderFrame(b.browser, int(size.width), int(size.height), dpi)
                    .savePng(std::string(dir) + "/refused_line_" +
                             std::to_string(int(size.scale * 10)) + "_" + std::to_string(int(dpi)) +
                             "x.png");
    }
}

} // namespace
