// Single- and multi-line text fields.
#pragma once

#include "platform/gui/graphics/text.h"
#include "platform/gui/ui/event_timer.h"
#include "platform/gui/ui/frame.h"

#include <functional>
#include <string>
#include <string_view>

namespace kit {

/// An editable text field. It takes the keyboard focus when clicked, shows a blinking caret and
/// a selection, and edits with the usual keys: arrows (Control: by word; Shift: extending the
/// selection), Home and End (Control: whole text), Backspace and Delete (Control: by word),
/// Control+A, C, X and V (select all, copy, cut, paste). Enter enters the text (onCommit) and
/// calls onEnterKey (in a multi-line field it starts a new line instead) and Escape calls
/// onEscapeKey; with no callback there the key goes on to the parent frames, unless Enter entered
/// the text. Typed and pasted text is cut to the maximum length; a single-line field turns line
/// breaks into spaces. A multi-line field shows whole lines only and scrolls by lines (wheel,
/// caret). Colours and margins come from the palette (PaletteColor::TextEditor...,
/// PaletteValue::TextEditorMargin...).
class TextEditor : public Frame {
public:
    static constexpr std::int64_t kCaretBlinkMs = 500;

    explicit TextEditor(std::string name = {});

    /// Replaces the text (no onTextChange, no length limit; line breaks become spaces in a
    /// single-line field); the caret goes to the end.
    void setText(std::string_view utf8);
    [[nodiscard]] std::string text() const;
    [[nodiscard]] const std::u32string& characters() const { return text_; }
    /// Shown in the placeholder colour while the field is empty.
    void setPlaceholder(std::string_view utf8);
    void setFont(const Font& font);
    [[nodiscard]] const Font& font() const { return font_; }
    /// Placement of the text (default: left, vertically centred; multi-line fields use the top).
    void setJustification(Justification justification);
    void setMultiLine(bool multiLine);
    [[nodiscard]] bool isMultiLine() const { return multiLine_; }
    /// Most characters typing and pasting may leave (0: no limit).
    void setMaxLength(int characters) { maxLength_ = std::max(characters, 0); }
    /// Selects the whole text whenever the field gains the focus.
    void setSelectAllOnFocus(bool select) { selectAllOnFocus_ = select; }

    void selectAll();
    void moveCaretToStart();
    void moveCaretToEnd();
    [[nodiscard]] int caretPosition() const { return caret_; }
    [[nodiscard]] int selectionStart() const { return std::min(caret_, anchor_); }
    [[nodiscard]] int selectionEnd() const { return std::max(caret_, anchor_); }
    [[nodiscard]] std::string selectedText() const;

    CallbackList<void()> onEnterKey;
    CallbackList<void()> onEscapeKey;
    /// The user changed the text.
    CallbackList<void()> onTextChange;

    /// The text is to take effect: called on Enter in a single-line field, and when the field
    /// loses the keyboard focus (a click elsewhere; the field, or a frame holding it, hidden or
    /// removed; the window losing the keyboard or about to go, its owner dropping the focus
    /// first) holding a change the user made since the text was last set or entered. So however
    /// the editing ends, nothing typed is left behind unentered.
    std::function<void()> onCommit;
    /// Whether the user changed the text since it was last set or entered.
    [[nodiscard]] bool isEdited() const { return edited_; }
    /// A field whose text takes effect otherwise turns the commits off: a dialog's field, which
    /// only the dialog's confirmation enters (closing it is a cancel), and a field whose every
    /// edit takes effect as it is typed (onTextChange). On by default.
    void setCommitsEdits(bool commits) { commitsEdits_ = commits; }
    [[nodiscard]] bool commitsEdits() const { return commitsEdits_; }

    void draw(Canvas& canvas) override;
    void focusChanged(bool hasFocus, bool wasClicked) override;
    void mouseEnter(const MouseEvent& event) override;
    void mouseExit(const MouseEvent& event) override;
    void mouseDown(const MouseEvent& event) override;
    void mouseDrag(const MouseEvent& event) override;
    bool mouseWheel(const MouseEvent& event) override;
    bool keyPress(const KeyEvent& event) override;
    void textInput(const std::string& text) override;
    void resized() override;

private:
    struct Layout {
        std::vector<LineSpan> lines;
        float left = 0;    ///< text area in the frame
        float areaTop = 0; ///< text area in the frame
        float top = 0;     ///< first line's top, justification and scrolling included
        float areaWidth = 0;
        float areaHeight = 0; ///< whole lines in a multi-line field
        float lineHeight = 0;
        int firstShown = 0; ///< the lines drawn: whole ones, from this one...
        int endShown = 0;   ///< ...up to this one, excluded
    };
    [[nodiscard]] Layout layout() const;
    /// Finds the lines of a laid-out text that lie whole within its area.
    void showWholeLines(Layout& layout) const;
    [[nodiscard]] int lineOf(const Layout& layout, int index) const;
    [[nodiscard]] float lineLeft(const Layout& layout, int line) const;
    [[nodiscard]] float xOf(const Layout& layout, int index) const;
    [[nodiscard]] int indexAt(Point point) const;
    [[nodiscard]] int indexOnLine(const Layout& layout, int line, float x) const;

    void replaceSelection(std::u32string_view insertion, bool userEdit);
    /// Enters the user's edit: onCommit, when the field commits and holds one.
    void commit();
    [[nodiscard]] std::u32string sanitized(std::u32string_view text) const;
    void moveCaret(int index, bool extendSelection);
    void deleteBackward(bool word);
    void deleteForward(bool word);
    [[nodiscard]] int wordStartBefore(int index) const;
    [[nodiscard]] int wordEndAfter(int index) const;
    [[nodiscard]] int verticalMove(int lines) const;
    void keepCaretVisible();
    void restartBlink();

    std::u32string text_;
    std::u32string placeholder_;
    Font font_;
    Justification justification_ = Justification::Left;
    bool justificationSet_ = false;
    bool multiLine_ = false;
    int maxLength_ = 0;
    bool selectAllOnFocus_ = false;
    bool keepSelectionOnPress_ = false;
    bool commitsEdits_ = true;
    bool edited_ = false; // by the user, since the text was last set or entered
    int caret_ = 0;
    int anchor_ = 0;
    float scrollX_ = 0;
    float scrollY_ = 0;
    bool caretShown_ = false;
    EventTimer blink_;
};

} // namespace kit
