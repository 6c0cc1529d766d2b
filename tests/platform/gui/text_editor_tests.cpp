/*
 * Tests TextEditor purely through events injected into an ApplicationEditor: caret moves,
 * selection, clipboard, length limits, multi-line scrolling, which keys the field keeps or passes
 * on, change and commit callbacks, clicks, an unloadable font, and palette-coloured drawing. The
 * fixture nests the field inside a RecordingFrame host that accepts keystrokes but uses none. A
 * key the field declines therefore reaches the host, appears in the log as "host key", and makes
 * handleKeyPress return false. A ManualClock lets tests step time for double clicks and caret
 * blinking.
 */
#include "platform/gui/graphics/clock.h"
#include "platform/gui/ui/application_editor.h"
#include "platform/gui/ui/text_editor.h"
#include "tests/platform/gui/pixel_probes.h"
#include "tests/platform/gui/recording_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kit {
namespace {

// A focused field inside an editor that accepts keystrokes itself (to see bubbled keys).
class TextEditorTest : public ::testing::Test {
public: // the case tables act on the fixture from outside its test bodies
    // Focus is requested last, once the field is attached inside the editor, sized and given its
    // font.
    TextEditorTest() {
        editor.setBounds(0, 0, 300, 200);
        editor.addChild(&host);
        host.addChild(&field);
        host.setAcceptsKeystrokes(true);
        field.setBounds(10, 10, 200, 30);
        field.setFont(Font(14));
        field.requestKeyboardFocus();
    }
    // Each character arrives as a key press followed by text input, so the field sees both, as it
    // would from a real keyboard.
    void type(const std::string& text) {
        for (char c : text) {
            editor.handleKeyPress({KeyCode(c), 0, false});
            editor.handleTextInput(std::string(1, c));
        }
    }
    // Returns whether anything used the key; false means the field declined it and the host, which
    // logs keys but uses none, received it.
    bool press(KeyCode key, int modifiers = 0) {
        return editor.handleKeyPress({key, modifiers, false});
    }
    std::string selection() const { return field.selectedText(); }

    // The clock is declared first so it is installed before any frame exists and removed only
    // after every frame is gone.
    ManualClock clock;
    ScopedClock useClock{clock};
    Palette palette; // outlives the frames that point to it
    // Declared before host, which keeps a reference to it; members are destroyed in reverse order,
    // so the frames go before the log and the palette.
    test::EventLog log;
    ApplicationEditor editor;
    test::RecordingFrame host{"host", log, {0, 0, 300, 200}};
    TextEditor field{"field"};
};

TEST_F(TextEditorTest, EditingKeys) {
    using Action = std::function<void(TextEditorTest&)>;
    struct Case {
        const char* name;
        const char* start;
        std::vector<Action> actions;
        const char* text;
        int caret;
        const char* selected;
    };
    // Builds an action that presses each key with its modifiers, in order.
    const auto keys = [](std::vector<std::pair<KeyCode, int>> presses) {
        return Action([presses](TextEditorTest& t) {
            for (auto [key, modifiers] : presses)
                t.press(key, modifiers);
        });
    };
    const auto typed = [](std::string text) {
        return Action([text](TextEditorTest& t) { t.type(text); });
    };
    const int shift = kModifierShift;
    const int control = kModifierControl;
    // Each case gives a starting text, actions, then the expected text, caret and selection. For
    // example, control+backspace from the end of "hello big world" (caret 15) removes "world" and
    // leaves the caret at 10. In the paste case, the "\r\n" pair and the tab each become a space
    // and the \x01 byte is dropped, giving 17 characters.
    const std::vector<Case> cases = {
        {"typing inserts at the caret", "ac", {keys({{keys::kLeft, 0}}), typed("b")}, "abc", 2, ""},
        {"backspace removes before the caret", "abc", {keys({{keys::kBackspace, 0}})}, "ab", 2, ""},
        {"backspace at the start does nothing",
         "abc",
         {keys({{keys::kHome, 0}, {keys::kBackspace, 0}})},
         "abc",
         0,
         ""},
        {"delete removes after the caret",
         "abc",
         {keys({{keys::kHome, 0}, {keys::kDelete, 0}})},
         "bc",
         0,
         ""},
        {"control+backspace removes a word",
         "hello big world",
         {keys({{keys::kBackspace, control}})},
         "hello big ",
         10,
         ""},
        {"control+delete removes a word",
         "hello big world",
         {keys({{keys::kHome, 0}, {keys::kDelete, control}})},
         " big world",
         0,
         ""},
        {"shift+arrows select",
         "hello",
         {keys({{keys::kLeft, shift}, {keys::kLeft, shift}})},
         "hello",
         3,
         "lo"},
        {"control+shift+left selects a word",
         "hello world",
         {keys({{keys::kLeft, shift | control}})},
         "hello world",
         6,
         "world"},
        {"typing replaces the selection",
         "hello",
         {keys({{keys::kLeft, shift}, {keys::kLeft, shift}}), typed("p!")},
         "help!",
         5,
         ""},
        {"left collapses a selection to its start",
         "hello",
         {keys({{keys::kLeft, shift}, {keys::kLeft, shift}, {keys::kLeft, 0}})},
         "hello",
         3,
         ""},
        {"home and end",
         "hello",
         {keys({{keys::kHome, 0}, {keys::kRight, 0}, {keys::kEnd, shift}})},
         "hello",
         5,
         "ello"},
        {"control+a selects everything", "hello", {keys({{'a', control}})}, "hello", 5, "hello"},
        {"control+a then typing replaces all",
         "hello",
         {keys({{'a', control}}), typed("x")},
         "x",
         1,
         ""},
        {"the maximum length cuts typing",
         "abcd",
         {[](TextEditorTest& t) { t.field.setMaxLength(5); }, typed("xyz")},
         "abcdx",
         5,
         ""},
        {"the maximum length leaves room for a replaced selection",
         "abcde",
         {[](TextEditorTest& t) { t.field.setMaxLength(5); }, keys({{keys::kLeft, shift}}),
          typed("xyz")},
         "abcdx",
         5,
         ""},
        {"copy and paste",
         "abc",
         {keys({{keys::kLeft, shift}, {'c', control}, {keys::kHome, 0}, {'v', control}})},
         "cabc",
         1,
         ""},
        {"cut and paste",
         "abc",
         {keys({{keys::kHome, 0},
                {keys::kRight, shift},
                {'x', control},
                {keys::kEnd, 0},
                {'v', control}})},
         "bca",
         3,
         ""},
        {"a pasted line break becomes a space in one line",
         "",
         {[](TextEditorTest& t) { t.field.setClipboardText("two\r\nlines\tand\x01 tab"); },
          keys({{'v', control}})},
         "two lines and tab",
         17,
         ""},
    };
    // The limit is reset to 0 each case because earlier cases set it to 5; the 17-character paste
    // case then shows that 0 imposes no limit.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        field.setMaxLength(0);
        // Every case assumes setText leaves the caret at the end of the new text with nothing
        // selected.
        field.setText(c.start);
        for (const Action& action : c.actions)
            action(*this);
        EXPECT_EQ(field.text(), c.text);
        EXPECT_EQ(field.caretPosition(), c.caret);
        EXPECT_EQ(selection(), c.selected);
    }
}

TEST_F(TextEditorTest, MultiLineFieldsTakeEnterAndMoveBetweenLines) {
    field.setMultiLine(true);
    field.setBounds(10, 10, 200, 100);
    field.setText("first");
    // A multi-line field uses Return itself and inserts a line break.
    EXPECT_TRUE(press(keys::kReturn));
    type("second");
    EXPECT_EQ(field.text(), "first\nsecond");
    press(keys::kUp); // from the end of "second", past the end of the shorter "first"
    EXPECT_EQ(field.caretPosition(), 5);
    press(keys::kDown, kModifierShift);
    EXPECT_EQ(field.selectionStart(), 5);
    // Shift keeps the anchor at 5 while the caret returns to the second line, which begins at
    // index 6.
    EXPECT_GT(field.caretPosition(), 6); // back on the second line, at about the same x
    press(keys::kHome);
    EXPECT_EQ(field.caretPosition(), 6); // the start of the second line
    press(keys::kHome, kModifierControl);
    EXPECT_EQ(field.caretPosition(), 0);
}

// A field three and a half lines high shows three: the caret moving past them scrolls a whole
// line, and a click in the empty rest below them picks the last line shown.
TEST_F(TextEditorTest, MultiLineFieldsShowWholeLinesAndScrollByThem) {
    // White text on black, with no vertical margin, so line n starts exactly n line heights below
    // the field's top.
    palette.setColor(PaletteColor::TextEditorBackground, 0xff000000u);
    palette.setColor(PaletteColor::TextEditorText, 0xffffffffu);
    palette.setValue(PaletteValue::TextEditorMarginY, 0);
    host.setPalette(&palette);
    const float lineHeight = Font(14).lineHeight();
    field.setMultiLine(true);
    field.setBounds(10, 10, 200, 3.5f * lineHeight);
    field.setText("Held 1\nHeld 2\nHeld 3\nHeld 4\nHeld 5\nHeld 6"); // seven characters a line
    // Counts rows in the half-line strip below the third full line that have a pixel with red
    // above 0x40. Any such row means a fourth line is drawn partly, cut by the field's bottom
    // edge.
    const auto litRowsBelowThreeLines = [&] {
        const Bitmap bitmap = editor.renderToBitmap();
        int rows = 0;
        for (int y = int(std::ceil(10 + 3 * lineHeight)); y < int(10 + 3.5f * lineHeight); ++y) {
            bool lit = false;
            for (int x = 10; x < 210; ++x)
                lit = lit || test::channelAt(bitmap, x, y, 16) > 0x40;
            rows += lit;
        }
        return rows;
    };
    field.moveCaretToStart();
    EXPECT_EQ(litRowsBelowThreeLines(), 0) << "the fourth line is not cut";
    for (int i = 0; i < 3; ++i)
        press(keys::kDown);
    // Each line is "Held n" plus a newline, 7 characters, so three moves down land on 3 x 7 = 21,
    // the start of the fourth line.
    EXPECT_EQ(field.caretPosition(), 21) << "on the fourth line";
    EXPECT_EQ(litRowsBelowThreeLines(), 0) << "scrolled by a whole line";

    editor.handleMouseDown({12, 10 + 3.25f * lineHeight});
    editor.handleMouseUp({12, 10 + 3.25f * lineHeight});
    EXPECT_EQ(field.caretPosition(), 21) << "the start of the last line shown";
    EXPECT_EQ(litRowsBelowThreeLines(), 0);
}

TEST_F(TextEditorTest, EnterAndEscapeCallTheirListsOrGoToTheParent) {
    int enters = 0;
    // With no Enter callback the field declines Return, so the host logs it and the press reports
    // false.
    EXPECT_FALSE(press(keys::kReturn)); // no callback: the parent sees it
    EXPECT_EQ(log.back(), "host key");
    field.onEnterKey.add([&] { ++enters; });
    log.clear();
    // Once a callback is added, Return is used by the field and never reaches the host, so the log
    // stays empty.
    EXPECT_TRUE(press(keys::kReturn));
    EXPECT_EQ(enters, 1);
    EXPECT_TRUE(log.empty());

    int escapes = 0;
    field.onEscapeKey.add([&] { ++escapes; });
    EXPECT_TRUE(press(keys::kEscape));
    EXPECT_EQ(escapes, 1);

    // Tab, shortcuts the field does not know, and unnamed keys go on.
    EXPECT_FALSE(press(keys::kTab));
    EXPECT_FALSE(press('s', kModifierControl));
    EXPECT_TRUE(press('s')); // a plain character is the field's
}

// Only the typed "x" and the backspace count. The owner's setText calls, a caret move and a
// keystroke refused by the full three-character limit do not.
TEST_F(TextEditorTest, ChangeCallbacksFollowUserEditsOnly) {
    int changes = 0;
    field.onTextChange.add([&] { ++changes; });
    field.setText("set by the owner");
    EXPECT_EQ(changes, 0);
    type("x");
    press(keys::kBackspace);
    press(keys::kLeft); // moving changes nothing
    field.setMaxLength(3);
    field.setText("abc");
    type("d"); // refused by the limit
    EXPECT_EQ(changes, 2);
}

// However the editing ends, what the user typed is entered once, as typed: a click elsewhere,
// the field or a frame holding it hidden or removed, the window losing the keyboard (as its
// owner makes it before it goes), Enter. Leaving again enters nothing more; nor does leaving
// after the owner set the text, or a field whose owner enters its text otherwise.
TEST_F(TextEditorTest, TypedTextIsCommittedOnceHoweverTheEditingEnds) {
    const struct {
        const char* what;
        std::function<void(TextEditorTest&)> end;
    } ends[] = {
        {"a click elsewhere",
         [](TextEditorTest& t) {
             t.editor.handleMouseDown({250, 150});
         }},
        {"the field hidden", [](TextEditorTest& t) { t.field.setVisible(false); }},
        {"its parent hidden", [](TextEditorTest& t) { t.host.setVisible(false); }},
        {"the field removed", [](TextEditorTest& t) { t.host.removeChild(&t.field); }},
        {"the window's keyboard lost", [](TextEditorTest& t) { t.editor.handleFocusLost(); }},
        {"Enter", [](TextEditorTest& t) { t.press(keys::kReturn); }},
    };
    std::vector<std::string> commits;
    field.onCommit = [&] { commits.push_back(field.text()); };
    // Resets everything a previous ending may have undone: the host's visibility, the field's
    // parent and visibility, its text and its focus. Only then is the text typed.
    const auto edit = [&](const char* typed) {
        host.setVisible(true);
        host.addChild(&field);
        field.setVisible(true);
        field.setText("");
        field.requestKeyboardFocus();
        type(typed);
    };
    for (const auto& e : ends) {
        SCOPED_TRACE(e.what);
        commits.clear();
        edit("abc");
        EXPECT_TRUE(commits.empty()) << "entered while typing";
        e.end(*this);
        EXPECT_EQ(commits, std::vector<std::string>{"abc"});
        // A commit clears the edited state, which is why the following empty visit and focus loss
        // commit nothing more.
        EXPECT_FALSE(field.isEdited());
        edit("");
        editor.handleFocusLost();
        EXPECT_EQ(commits.size(), 1u) << "a visit that typed nothing";
    }
    commits.clear();
    edit("typed");
    // Replacing the text from code discards the pending edit, so losing focus afterwards commits
    // nothing.
    field.setText("set by the owner");
    editor.handleFocusLost();
    EXPECT_TRUE(commits.empty()) << "the owner's text replaced the edit";
    // With commits off, Enter is not kept by the field and goes on to the host.
    field.setCommitsEdits(false);
    edit("typed");
    EXPECT_FALSE(press(keys::kReturn)) << "Enter goes on to the parent";
    editor.handleFocusLost();
    EXPECT_TRUE(commits.empty()) << "entered otherwise, by its owner";
}

// world is the x offset where "world" starts: the side margin plus the width of "hello ". One
// pixel past it, inside the field that starts at x 10, the caret lands at 6.
TEST_F(TextEditorTest, ClicksPlaceTheCaretAndSelectWords) {
    field.setText("hello world");
    field.setJustification(Justification::Left);
    const float margin = 5; // the default side margin
    const float world = margin + Font(14).stringWidth(U"hello ");
    editor.handleMouseDown({10 + world + 1, 25});
    editor.handleMouseUp({10 + world + 1, 25});
    EXPECT_EQ(field.caretPosition(), 6);
    // The second click comes 100 ms after the first at the same spot and is taken as a double
    // click, which selects the word.
    clock.advanceMs(100);
    editor.handleMouseDown({10 + world + 1, 25});
    editor.handleMouseUp({10 + world + 1, 25});
    EXPECT_EQ(field.selectedText(), "world");

    // The 1000 ms gap keeps this press from joining the earlier clicks. The drag from the text's
    // left edge to 2 pixels before "world" must select exactly "hello".
    clock.advanceMs(1000);
    editor.handleMouseDown({10 + margin, 25});
    editor.handleMouseMove({10 + world - 2, 25});
    editor.handleMouseUp({10 + world - 2, 25});
    EXPECT_EQ(field.selectedText(), "hello");
}

TEST_F(TextEditorTest, AFontThatDidNotLoadStillEdits) {
    const unsigned char junk[] = "not a font";
    // The bytes are not a font, so the font fails to load and metrics such as line height are
    // unavailable.
    field.setFont(Font(14, junk, sizeof junk));
    field.setMultiLine(true);
    field.setText("one\ntwo");
    editor.handleMouseDown({50, 35}); // no line height to find the line with
    editor.handleMouseUp({50, 35});
    press(keys::kDown);
    press(keys::kUp);
    type("!");
    // "one\ntwo" is 7 characters and the typed "!" makes 8, so the insertion worked without
    // metrics.
    EXPECT_EQ(field.text().size(), 8u);
    (void)editor.renderToBitmap();
}

// Focus moves to the host first, so the click is what focuses the field. Select-all must survive
// the caret placement that the click would normally cause, and typing then replaces all of "123".
TEST_F(TextEditorTest, SelectAllOnFocusSurvivesTheClickThatFocuses) {
    field.setSelectAllOnFocus(true);
    field.setText("123");
    host.requestKeyboardFocus();
    editor.handleMouseDown({50, 25});
    editor.handleMouseUp({50, 25});
    EXPECT_TRUE(field.hasKeyboardFocus());
    EXPECT_EQ(field.selectedText(), "123");
    type("7");
    EXPECT_EQ(field.text(), "7");
}

TEST_F(TextEditorTest, DrawsPlaceholderTextAndCaretInPaletteColours) {
    palette.setColor(PaletteColor::TextEditorBackground, 0xff000080u);
    palette.setColor(PaletteColor::TextEditorDefaultText, 0xff00ff00u);
    palette.setColor(PaletteColor::TextEditorCaret, 0xffff0000u);
    host.setPalette(&palette);
    field.setPlaceholder("Search tags");
    Bitmap bitmap = editor.renderToBitmap();
    // Pixels mostly of one channel: antialiased text blends into the background.
    const auto countMostly = [&](int shift) {
        int count = 0;
        for (int y = 10; y < 40; ++y) {
            for (int x = 10; x < 210; ++x) {
                const int others = test::channelAt(bitmap, x, y, 16) +
                                   test::channelAt(bitmap, x, y, 8) -
                                   test::channelAt(bitmap, x, y, shift);
                count += test::channelAt(bitmap, x, y, shift) > 160 && others < 60;
            }
        }
        return count;
    };
    // The probe lies inside the field but right of the placeholder, where only the background is
    // drawn.
    EXPECT_EQ(bitmap.pixel(205, 12), 0xff000080u);
    EXPECT_GT(countMostly(8), 20); // the green placeholder
    EXPECT_GT(countMostly(16), 5); // the red caret

    // Advancing exactly one blink interval and running due timers hides the caret; drawPending
    // repaints only what changed, so the red count falls to zero.
    clock.advanceMs(TextEditor::kCaretBlinkMs);
    runDueTimers();
    (void)editor.drawPending(bitmap);
    EXPECT_EQ(countMostly(16), 0); // blinked off
}

// A hint shows where typed text will go: the same string as placeholder and as text covers the
// same pixels, in single- and multi-line fields.
TEST_F(TextEditorTest, PlaceholderSitsWhereTypedTextSits) {
    // White text on black with a fully transparent caret, so only text pixels light up the red
    // channel.
    palette.setColor(PaletteColor::TextEditorBackground, 0xff000000u);
    palette.setColor(PaletteColor::TextEditorDefaultText, 0xffffffffu);
    palette.setColor(PaletteColor::TextEditorText, 0xffffffffu);
    palette.setColor(PaletteColor::TextEditorCaret, 0x00000000u);
    host.setPalette(&palette);
    // Lit pixels inside the field (the host around it is white).
    const auto textBox = [&] {
        Bitmap bitmap = editor.renderToBitmap();
        std::optional<test::InkBox> box;
        for (int y = 10; y < 40; ++y) {
            for (int x = 10; x < 210; ++x) {
                if (test::channelAt(bitmap, x, y, 16) < 128) continue;
                if (!box) box = test::InkBox{x, y, x, y};
                box->left = std::min(box->left, x);
                box->right = std::max(box->right, x);
                box->top = std::min(box->top, y);
                box->bottom = std::max(box->bottom, y);
            }
        }
        return box;
    };
    for (bool multiLine : {false, true}) {
        SCOPED_TRACE(multiLine ? "multi-line" : "single-line");
        field.setMultiLine(multiLine);
        field.setText("");
        field.setPlaceholder("Search tags");
        const auto hint = textBox();
        field.setText("Search tags");
        const auto typed = textBox();
        ASSERT_TRUE(hint && typed);
        // Top, bottom and left must match exactly, which places the hint exactly where typed text
        // would start.
        EXPECT_EQ(hint->top, typed->top);
        EXPECT_EQ(hint->bottom, typed->bottom);
        EXPECT_EQ(hint->left, typed->left);
    }
}

} // namespace
} // namespace kit
