// The browser dialog: geometry, name sanitising and checking, buttons, keys and pointer.

#include "presets/BrowserDialog.h"
#include "ExpectBounds.h"
#include "platform/gui/graphics/utf.h"
#include "platform/gui/ui/application_editor.h"
#include "platform/gui/ui/frame_renderer.h"
#include "presets/PresetTree.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using browsertest::expectBounds;
using ovclap::BrowserDialog;
using ovclap::BrowserDialogSpec;

// Builds the spec of a rename box whose field starts as "Old", so a confirm with nothing typed
// hands "Old" to onConfirm; its verb "rename" is the word the failure message uses in "Could not
// rename ...".
BrowserDialogSpec nameSpec() {
    BrowserDialogSpec spec;
    spec.title = "RENAME PRESET";
    spec.hasField = true;
    spec.text = "Old";
    spec.placeholder = "Preset name";
    spec.actionLabel = "Rename";
    spec.verb = "rename";
    return spec;
}

// The dialog inside a headless window, covering a 900 x 300 panel at (50, 40).
class DialogFixture : public ::testing::Test {
protected:
    // The dialog is added to the window before it gets its bounds; the (50, 40) offset set here is
    // the same one click() and the hover test add to turn the dialog's local layout bounds into
    // window points.
    DialogFixture() {
        window.setBounds(0, 0, 1000, 400);
        window.addChild(&dialog);
        dialog.setBounds(50, 40, 900, 300);
    }
    // The callbacks are set again on every open because a close drops them. onConfirm records each
    // text, even a refused one, and returns whatever failure holds at the moment of the call, so a
    // test sets failure before it confirms.
    void openWith(const BrowserDialogSpec& spec) {
        dialog.onConfirm = [this](const std::string& text) {
            confirmed.push_back(text);
            return failure;
        };
        dialog.onCancel = [this] { ++cancels; };
        dialog.open(spec);
    }
    // Presses and releases at the centre of a local rectangle moved by the panel offset; for
    // example, action {428, 183.5, 84, 24} becomes the window point (520, 235.5).
    void click(const kit::Bounds& local) {
        const kit::Point p{50 + local.x + local.width / 2, 40 + local.y + local.height / 2};
        window.handleMouseDown(p);
        window.handleMouseUp(p);
    }
    void press(kit::KeyCode key) { window.handleKeyPress({key, 0, false}); }

    ovclap::BrowserStyle style;
    kit::ApplicationEditor window;
    BrowserDialog dialog{style};
    std::vector<std::string> confirmed;
    ovclap::ActionFailure failure; // what the action answers: no error when it succeeded
    int cancels = 0;
};

// Worked example for "everything" at scale 1: the content is 16+16+27+6+20+6 = 91, so the box is
// 24+32+91 = 147 high and is centred at y = (300-147)/2 = 76.5 and x = (900-340)/2 = 280. The
// field is 273 wide, and the suggest button sits 8 past it, which adds up to the title's 308.
TEST_F(DialogFixture, LaysOutBoxFieldSuggestMessageAndButtons) {
    struct Case {
        const char* what;
        float width, height, scale;
        bool field, suggest, message;
        BrowserDialog::Layout expected;
    };
    // Content height = title 16 + pad 16 (+ field 27 + gap 6) (+ message 20 + gap 6);
    // box height = button 24 + 2 pad + content.
    const Case cases[] = {
        {"everything",
         900,
         300,
         1,
         true,
         true,
         true,
         {{280, 76.5f, 340, 147},
          {296, 92.5f, 308, 16},
          {296, 114.5f, 273, 27},
          {577, 114.5f, 27, 27},
          {305, 147.5f, 290, 20},
          {428, 183.5f, 84, 24},
          {520, 183.5f, 84, 24}}},
        {"field without suggest",
         900,
         300,
         1,
         true,
         false,
         false,
         {{280, 89.5f, 340, 121},
          {296, 105.5f, 308, 16},
          {296, 127.5f, 308, 27},
          {},
          {},
          {428, 170.5f, 84, 24},
          {520, 170.5f, 84, 24}}},
        {"message only, narrow panel at scale 2",
         300,
         400,
         2,
         false,
         false,
         true,
         {{0, 86, 300, 228},
          {32, 118, 236, 32},
          {32, 150, 0, 0},
          {},
          {50, 162, 200, 40},
          {-84, 234, 168, 48},
          {100, 234, 168, 48}}},
    };
    // Each case sets the panel's size and scale, opens a fresh spec and closes it at the end, so
    // no case sees another's state. At scale 2 the 340-wide box would be 680 wide, so it takes the
    // whole 300-wide panel, and its 228 height is (24+32)*2 + (16+16+20+6)*2.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialog.setBounds(0, 0, c.width, c.height);
        dialog.setScale(c.scale);
        BrowserDialogSpec spec;
        spec.title = "T";
        spec.hasField = c.field;
        if (c.suggest) spec.suggest = [] { return std::string("x"); };
        if (c.message) spec.message = "Into User";
        dialog.open(spec);
        const BrowserDialog::Layout l = dialog.layout();
        expectBounds(l.box, c.expected.box, "box");
        expectBounds(l.title, c.expected.title, "title");
        expectBounds(l.field, c.expected.field, "field");
        expectBounds(l.suggest, c.expected.suggest, "suggest");
        expectBounds(l.message, c.expected.message, "message");
        expectBounds(l.cancel, c.expected.cancel, "cancel");
        expectBounds(l.action, c.expected.action, "action");
        // The editable frame sits inside the field row by 9 logical units on each side. At scale 1
        // a 308-wide row starting at 296 gives a frame from 305 that is 290 wide, the same span as
        // the message row in "everything".
        if (c.field) {
            const float inset = 9 * c.scale;
            expectBounds(dialog.field().bounds(),
                         {l.field.x + inset, l.field.y, l.field.width - 2 * inset, l.field.height},
                         "field frame");
        }
        dialog.close();
    }
}

// Both '/' and '\\' become '-', and white space (including \n \v \f \r) is trimmed only at the
// ends, so inner double spaces stay. " / " shows that the mapping comes before the trimming, and
// an all-blank input ends up empty.
TEST(BrowserDialogNames, SanitizingMapsSeparatorsAndTrimsWhiteSpace) {
    const std::pair<const char*, const char*> cases[] = {
        {"Bass", "Bass"},
        {"a/b\\c", "a-b-c"},
        {"  Warm  Pad \t", "Warm  Pad"},
        {"\n\v\f\rx\r\n", "x"},
        {" / ", "-"},
        {"   ", ""},
        {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(BrowserDialog::sanitizeName(in), out) << '"' << in << '"';
}

TEST_F(DialogFixture, ConfirmsOnlyUsableFileNames) {
    const struct {
        std::string text;
        const char* what;
        const char* message; // what the message line says; empty: nothing is said
    } refused[] = {
        {"", "empty", ""},
        {"   ", "white space only", ""},
        {".", "current folder", "\".\" and \"..\" are not names."},
        {"..", "parent folder", "\".\" and \"..\" are not names."},
        {" .. ", "parent folder after trimming", "\".\" and \"..\" are not names."},
        {std::string(201, 'n'), "longer than 200 bytes", "The name is longer than 200 bytes."},
    };
    // Each refused text is checked in a newly opened box. The box height is read before the
    // confirm, so that a growth can be credited to the message line alone.
    for (const auto& c : refused) {
        openWith(nameSpec());
        const float boxHeight = dialog.layout().box.height;
        dialog.field().setText(c.text);
        dialog.confirm();
        EXPECT_TRUE(dialog.isVisible()) << c.what;
        EXPECT_EQ(dialog.field().text(), c.text) << c.what << ": the text stays";
        EXPECT_EQ(dialog.spec().message, c.message) << c.what;
        // *c.message != 0 is true exactly when a message is expected. Empty and blank names are
        // refused without any message, so the box keeps its height for them.
        EXPECT_EQ(dialog.layout().box.height > boxHeight, *c.message != 0)
            << c.what << ": the box grows by the message line";
    }
    EXPECT_TRUE(confirmed.empty());
    // The field turns control characters into spaces; the check behind it still names them.
    EXPECT_EQ(ovclap::entryNameProblem("Tab\there").message(),
              "A name holds no control characters.");
    // entryNameProblem gives a value that tests false for a usable name and carries a message()
    // for a refused one.
    EXPECT_FALSE(ovclap::entryNameProblem("Keys-Lead-1"));

    // The box is still open from the last refused case. The text is mapped and trimmed before
    // onConfirm sees it, and the default failure means success, so the box closes and its
    // callbacks are cleared.
    dialog.field().setText(" Keys/Lead\\1 ");
    dialog.confirm();
    EXPECT_FALSE(dialog.isVisible());
    ASSERT_EQ(confirmed.size(), 1u);
    EXPECT_EQ(confirmed[0], "Keys-Lead-1");
    EXPECT_FALSE(dialog.onConfirm) << "callbacks are dropped on close";
}

// With no field, Return still confirms, and it passes an empty string.
TEST_F(DialogFixture, WithoutAFieldConfirmsAnEmptyText) {
    BrowserDialogSpec spec;
    spec.title = "DELETE PRESET";
    spec.message = "Are you sure? This can't be undone!";
    spec.actionLabel = "Delete";
    spec.destructive = true;
    openWith(spec);
    EXPECT_FALSE(dialog.field().isVisible());
    press(kit::keys::kReturn);
    ASSERT_EQ(confirmed.size(), 1u);
    EXPECT_EQ(confirmed[0], "");
}

// Every reopen uses nameSpec in the same panel, so the layout read once here stays valid for each
// later click.
TEST_F(DialogFixture, ButtonsKeysAndTheDimmedPanel) {
    openWith(nameSpec());
    const BrowserDialog::Layout l = dialog.layout();

    click({l.box.x + 4, l.box.y + 4, 1, 1}); // inside the box, on nothing
    EXPECT_TRUE(dialog.isVisible());
    click(l.action);
    EXPECT_EQ(confirmed, std::vector<std::string>{"Old"});

    openWith(nameSpec());
    click(l.cancel);
    EXPECT_EQ(cancels, 1);

    openWith(nameSpec());
    // (5, 5) lies on the dimmed panel outside the centred box, and a press there cancels just as
    // the Cancel button does.
    click({5, 5, 1, 1}); // the dimmed panel outside the box
    EXPECT_EQ(cancels, 2);

    openWith(nameSpec());
    // The field takes the focus on open with its caret after "Old", so typed text is appended and
    // gives "Older" rather than replacing the text.
    ASSERT_EQ(window.focusedFrame(), &dialog.field());
    window.handleTextInput("er");
    press(kit::keys::kReturn);
    EXPECT_EQ(confirmed.back(), "Older");

    openWith(nameSpec());
    press(kit::keys::kEscape);
    EXPECT_EQ(cancels, 3);
    // Escape only cancels, so the two confirms made earlier (from the action button and from
    // Return) are still the only ones.
    EXPECT_EQ(confirmed.size(), 2u);
}

// Each press of suggest calls the function once (calls becomes 1), puts its result in the field,
// selects all of it and gives the field the focus back, and the box stays open.
TEST_F(DialogFixture, SuggestButtonOnlyWithAFieldAndAFunction) {
    BrowserDialogSpec spec = nameSpec();
    int calls = 0;
    spec.suggest = [&] { return "Glass Harp " + std::to_string(++calls); };
    openWith(spec);
    const kit::Bounds suggest = dialog.layout().suggest;
    ASSERT_FALSE(suggest.isEmpty());
    click(suggest);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.field().text(), "Glass Harp 1");
    EXPECT_EQ(dialog.field().selectedText(), "Glass Harp 1");
    EXPECT_EQ(window.focusedFrame(), &dialog.field());

    // Without a field, the suggest bounds are empty and a press where the button used to be hits
    // nothing, even though a suggest function is set.
    spec.hasField = false;
    dialog.close();
    openWith(spec);
    EXPECT_TRUE(dialog.layout().suggest.isEmpty());
    EXPECT_EQ(dialog.hitTest({suggest.x + 1, suggest.y + 1}), BrowserDialog::kNone);
}

TEST_F(DialogFixture, HoverTracksButtonsAndCursor) {
    openWith(nameSpec());
    const BrowserDialog::Layout l = dialog.layout();
    window.handleMouseMove({50 + l.action.x + 2, 40 + l.action.y + 2});
    EXPECT_EQ(dialog.hovered(), BrowserDialog::kActionButton);
    EXPECT_EQ(window.cursor(), kit::MouseCursor::Pointing);
    window.handleMouseMove({50 + l.box.x + 2, 40 + l.box.y + 2});
    EXPECT_EQ(dialog.hovered(), BrowserDialog::kNone);
    EXPECT_EQ(window.cursor(), kit::MouseCursor::Arrow);
}

// The action answers with why it failed: the box stays open with the text as typed and says it
// in the message row ("Could not <verb> "<path>": <reason>.", and where the library knows one,
// the folder to do it in instead), which grows a line at a time up to three (a path too long for
// them is cut in its middle). Nothing of it is drawn outside its row and the buttons stay below it,
// at the display's scale 1 and 2. Confirming again runs the action again; once it succeeds, the box
// closes.
TEST_F(DialogFixture, AFailedActionKeepsTheBoxAndSaysWhyInItsRow) {
    // A long path, so that the message has to wrap and, in the longest cases, be shortened.
    const std::string folder = "/home/somebody/.local/share/Ostrova/Zorvalinth/Presets/User/";
    const auto error = [](std::errc e) { return std::make_error_code(e); };
    // lines is the number of lines the shown message should take in the message row.
    const struct Case {
        const char* what;
        ovclap::ActionFailure failure;
        std::string said;
        int lines;
    } cases[] = {
        {"a name",
         {error(std::errc::no_space_on_device), "Old", {}},
         "Could not rename \"Old\": No space left on device.",
         2},
        {"a path",
         {error(std::errc::permission_denied), folder + "Old.ovpreset", {}},
         "Could not rename \"" + folder + "Old.ovpreset\": Permission denied.",
         3},
        {"a path too long for three lines",
         {error(std::errc::no_space_on_device),
          folder + std::string(40, 'x') + "/" + std::string(60, 'y') + "/Old.ovpreset",
          {}},
         "Could not rename \"" + folder + std::string(40, 'x') + "/" + std::string(60, 'y') +
             "/Old.ovpreset\": No space left on device.",
         3},
        {"a long name with spaces in a path too long",
         {error(std::errc::no_space_on_device),
          folder + std::string(40, 'x') + "/" + std::string(60, 'y') + "/My Own Mine.ovpreset",
          {}},
         "Could not rename \"" + folder + std::string(40, 'x') + "/" + std::string(60, 'y') +
             "/My Own Mine.ovpreset\": No space left on device.",
         3},
        {"a place to do it instead",
         {ovclap::LibraryRefusal::LinkedFolder, folder + "Pack/Old.ovpreset", "User"},
         "Could not rename \"" + folder +
             "Pack/Old.ovpreset\": Inside a linked folder (only the link itself can change). "
             "Rename it into \"User\" instead.",
         3},
    };
    // The dialog is placed at the origin so that renderFrame's 900 x 300 image covers exactly the
    // dialog's panel.
    dialog.setBounds(0, 0, 900, 300);
    for (const Case& c : cases) {
        for (const float scale : {1.0f, 2.0f}) {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(scale));
            failure = c.failure;
            openWith(nameSpec());
            dialog.field().setText("Old");
            dialog.confirm();
            ASSERT_TRUE(dialog.isVisible());
            EXPECT_EQ(dialog.spec().message, c.said);
            EXPECT_EQ(dialog.field().text(), "Old");
            // A path too long is shortened in its folders, never in the file's name.
            const std::string shown = dialog.shownMessage();
            // The file name is what follows the last '/'. For the subject "Old" there is no '/',
            // so rfind gives npos, npos + 1 wraps to 0, and the whole string is kept.
            const std::string name = c.failure.subject.substr(c.failure.subject.rfind('/') + 1);
            // Only a shortened message differs from the stored one. It has to keep the start and
            // the tail from "/<name>" on, with an ellipsis somewhere in between.
            if (shown != c.said) {
                EXPECT_TRUE(shown.starts_with("Could not rename \"/home")) << shown;
                EXPECT_TRUE(shown.ends_with(c.said.substr(c.said.rfind("/" + name + "\":"))))
                    << shown;
                EXPECT_NE(shown.find("\u2026"), std::string::npos) << shown;
            }

            const kit::Bitmap shot = kit::renderFrame(dialog, 900, 300, scale);
            if (const char* dir = std::getenv("ZV_SHOT_DIR"))
                (void)shot.savePng(std::string(dir) + "/dialog_failure_" + std::to_string(c.lines) +
                                   "_" + std::to_string(int(scale)) + "x_" +
                                   std::to_string(int(c.said.size())) + ".png");
            const BrowserDialog::Layout l = dialog.layout();
            const kit::Font font = ovclap::makeStyleFont(style, ovclap::FontWeight::Regular,
                                                         style.dialogMessageFontSize, scale);
            // The row starts one line high and grows by one font line for each extra line; with
            // three lines it is the base height plus two line heights.
            EXPECT_FLOAT_EQ(l.message.height,
                            style.dialogMessageHeight + float(c.lines - 1) * font.lineHeight());
            EXPECT_LE(l.message.bottom() + style.sectionGap, l.cancel.y);
            EXPECT_EQ(font.lineCount(kit::toUtf32(shown), l.message.width), c.lines) << shown;
            // A light pixel in the box: the message's white, or the buttons' labels.
            const auto inked = [&](float x0, float y0, float x1, float y1) {
                for (int y = int(y0 * scale); y < int(y1 * scale); ++y)
                    for (int x = int(x0 * scale); x < int(x1 * scale); ++x)
                        if ((shot.colorAt(x, y).toArgb() & 0xffu) > 0x80) return true;
                return false;
            };
            const kit::Bounds& m = l.message;
            // The lines are centred vertically in the row, so line i occupies a band that starts
            // at lineTop + i * lineHeight, and each band must hold some ink.
            const float lineTop = m.y + (m.height - float(c.lines) * font.lineHeight()) / 2;
            for (int line = 0; line < c.lines; ++line) {
                const float top = lineTop + float(line) * font.lineHeight();
                EXPECT_TRUE(inked(m.x, top, m.right(), top + font.lineHeight())) << line;
            }
            // The one-unit insets keep the row's own edges out of these checks for empty space.
            EXPECT_FALSE(inked(m.x, m.bottom() + 1, m.right(), l.cancel.y - 1))
                << "nothing between the message and the buttons";
            EXPECT_FALSE(inked(m.right() + 1, m.y, l.box.right() - 1, m.bottom()))
                << "nothing right of the message";
            dialog.close();
        }
    }
    // Five cases at two scales make ten confirms. Each was recorded even though the action failed.
    EXPECT_EQ(confirmed.size(), 10u);

    // An empty failure means success, so confirming "Old" again closes the box.
    failure = {};
    openWith(nameSpec());
    dialog.confirm();
    EXPECT_FALSE(dialog.isVisible()) << "a success closes the box";
}

} // namespace
