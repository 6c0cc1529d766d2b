/*
 * Implements an editable text field over a UTF-32 copy of its text, with a caret index and an
 * anchor index that together mark the selection. Every measurement goes through layout(), which
 * reads margins from the palette, splits the text into line spans, places the block vertically
 * with the scroll offset and picks the lines shown. Hit testing, caret movement, scrolling and
 * drawing recompute it each time rather than caching it. Edits pass through replaceSelection,
 * which sanitises input, applies the length cap, keeps the caret in view and notifies only for
 * user edits. Losing focus or pressing Enter commits pending edits.
 */
#include "platform/gui/ui/text_editor.h"

#include "platform/gui/graphics/utf.h"

#include <algorithm>
#include <cmath>

namespace kit {
namespace {

// Looks used when no palette up the tree says otherwise.
constexpr Color kDefaultBackground{0xff1a1a1au};
constexpr Color kDefaultText{0xffe6e6e6u};
constexpr Color kDefaultPlaceholder{0x80e6e6e6u};
constexpr Color kDefaultCaret{0xffffffffu};
constexpr Color kDefaultSelection{0x664a90d9u};
constexpr float kDefaultMarginX = 5.0f;
constexpr float kDefaultMarginY = 4.0f;
// Lines scrolled per wheel notch; mouseWheel subtracts the delta times this, so a delta of 1
// scrolls three lines back toward the top.
constexpr float kWheelLines = 3.0f;
// Rounding slack when counting lines in a height, in lines.
constexpr float kLineSlack = 1e-3f;

// Every code point above ASCII counts as a word character, so word jumps and double-click
// selection treat non-ASCII letters and symbols as parts of words.
bool isWordCharacter(char32_t c) {
    return c > 0x7f || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           c == '_';
}

// Last caret position that still shows on `line`.
int lineCaretEnd(const std::vector<LineSpan>& lines, int line, int textSize) {
    // The last line's caret range runs to the end of the text.
    if (line + 1 >= int(lines.size())) return textSize;
    // On a wrapped line the caret may stand just before the next line's first character: an end of
    // 10 and a next begin of 12 give 11, so a trailing space stays reachable on this line.
    return std::max(lines[std::size_t(line)].end, lines[std::size_t(line + 1)].begin - 1);
}

} // namespace

TextEditor::TextEditor(std::string name) : Frame(std::move(name)) {
    setAcceptsKeystrokes(true);
    // Each timer tick flips the caret and redraws; restartBlink starts the timer only while the
    // editor is focused.
    blink_.setCallback([this] {
        caretShown_ = !caretShown_;
        redraw();
    });
}

void TextEditor::setText(std::string_view utf8) {
    text_ = sanitized(toUtf32(utf8));
    // Text set from code clears the pending edit, so commit does nothing until the user changes
    // it; caret and anchor both go to the end, leaving no selection.
    edited_ = false;
    caret_ = anchor_ = int(text_.size());
    keepCaretVisible();
    redraw();
}

std::string TextEditor::text() const {
    return toUtf8(text_);
}

void TextEditor::commit() {
    // Fires at most once per run of user edits, and never while commitsEdits_ is off.
    if (!edited_ || !commitsEdits_) return;
    edited_ = false; // before the owner acts: what it does may take the focus away again
    if (onCommit) onCommit();
}

void TextEditor::setPlaceholder(std::string_view utf8) {
    placeholder_ = toUtf32(utf8);
    redraw();
}

void TextEditor::setFont(const Font& font) {
    font_ = font;
    keepCaretVisible();
    redraw();
}

void TextEditor::setJustification(Justification justification) {
    justification_ = justification;
    justificationSet_ = true;
    redraw();
}

void TextEditor::setMultiLine(bool multiLine) {
    multiLine_ = multiLine;
    // Switching modes sanitises again: leaving multi-line turns each newline into a space.
    // moveCaret then clamps both ends and brings the caret into view.
    text_ = sanitized(text_);
    moveCaret(caret_, true);
}

void TextEditor::selectAll() {
    anchor_ = 0;
    caret_ = int(text_.size());
    keepCaretVisible();
    redraw();
}

void TextEditor::moveCaretToStart() {
    moveCaret(0, false);
}

void TextEditor::moveCaretToEnd() {
    moveCaret(int(text_.size()), false);
}

std::string TextEditor::selectedText() const {
    // The selection is the half-open range from selectionStart to selectionEnd, in code points.
    return toUtf8(std::u32string_view(text_).substr(
        std::size_t(selectionStart()), std::size_t(selectionEnd() - selectionStart())));
}

// ---- Layout ----

TextEditor::Layout TextEditor::layout() const {
    Layout l;
    const float marginX = paletteValue(PaletteValue::TextEditorMarginX, kDefaultMarginX);
    const float marginY = paletteValue(PaletteValue::TextEditorMarginY, kDefaultMarginY);
    l.left = marginX;
    l.areaTop = marginY;
    // Margins wider than half the frame leave a zero-width area rather than a negative one.
    l.areaWidth = std::max(0.0f, width() - 2 * marginX);
    l.areaHeight = std::max(0.0f, height() - 2 * marginY);
    // With an area height of 50 and a line height of 16, a multi-line field's area becomes
    // floor(3.125 + 0.001) * 16 = 48, three whole lines.
    l.lineHeight = font_.lineHeight();
    // A multi-line field shows whole lines: its text area ends after the last line that fits
    // (the rest of the frame stays empty), and it scrolls by whole lines.
    if (multiLine_ && l.lineHeight > 0 && l.areaHeight >= l.lineHeight)
        l.areaHeight = std::floor(l.areaHeight / l.lineHeight + kLineSlack) * l.lineHeight;
    // A single-line field is one span over the whole text, never wrapped; a multi-line one wraps
    // to the area width.
    l.lines = multiLine_ ? font_.lineSpans(text_, l.areaWidth)
                         : std::vector<LineSpan>{{0, int(text_.size())}};
    const float blockHeight = l.lineHeight * float(l.lines.size());
    // A multi-line field with no justification chosen reads from the top left; a single-line one
    // always uses justification_.
    const Justification justification =
        justificationSet_ || !multiLine_ ? justification_ : Justification::TopLeft;
    // The block is centred by default; top justification, or a multi-line block taller than its
    // area, starts at the top so scrolling runs from the first line. One line of 16 in an area of
    // 48 centres at 16.
    float top = (l.areaHeight - blockHeight) / 2;
    if (hasFlag(justification, Justification::Top) || (multiLine_ && blockHeight > l.areaHeight))
        top = 0;
    else if (hasFlag(justification, Justification::Bottom))
        top = l.areaHeight - blockHeight;
    // The scroll offset moves the whole block up, so l.top can lie above areaTop.
    l.top = l.areaTop + top - scrollY_;
    showWholeLines(l);
    return l;
}

void TextEditor::showWholeLines(Layout& l) const {
    const int count = int(l.lines.size());
    l.endShown = count;
    if (!multiLine_ || l.lineHeight <= 0) return;
    const float first = (l.areaTop - l.top) / l.lineHeight;
    const float end = (l.areaTop + l.areaHeight - l.top) / l.lineHeight;
    // The slack keeps rounding error from dropping a line that fits exactly; ceil leaves out a
    // line partly scrolled off the top, and floor one cut at the bottom.
    l.firstShown = std::clamp(int(std::ceil(first - kLineSlack)), 0, count);
    l.endShown = std::clamp(int(std::floor(end + kLineSlack)), l.firstShown, count);
    // An area lower than one line still shows the line at its top, cut.
    if (l.endShown == l.firstShown && l.firstShown < count) ++l.endShown;
}

// Scans for the last line whose span begins at or before index, so an index equal to the next
// line's begin belongs to that next line.
int TextEditor::lineOf(const Layout& l, int index) const {
    int line = 0;
    while (line + 1 < int(l.lines.size()) && l.lines[std::size_t(line + 1)].begin <= index)
        ++line;
    return line;
}

float TextEditor::lineLeft(const Layout& l, int line) const {
    const LineSpan span = l.lines[std::size_t(line)];
    const float lineWidth = font_.stringWidth(std::u32string_view(text_).substr(
        std::size_t(span.begin), std::size_t(span.end - span.begin)));
    // A single-line text wider than its area ignores justification and scrolls sideways by
    // scrollX_.
    if (!multiLine_ && lineWidth > l.areaWidth) return l.left - scrollX_;
    if (hasFlag(justification_, Justification::Right)) return l.left + l.areaWidth - lineWidth;
    // A multi-line field with no justification set is left-aligned; with neither Left nor Right
    // set, each line is centred on its own.
    if (hasFlag(justification_, Justification::Left) || (multiLine_ && !justificationSet_))
        return l.left;
    return l.left + (l.areaWidth - lineWidth) / 2;
}

// A caret's x is its line's left edge plus the width of the text from the line start up to the
// index.
float TextEditor::xOf(const Layout& l, int index) const {
    const int line = lineOf(l, index);
    const int begin = l.lines[std::size_t(line)].begin;
    return lineLeft(l, line) + font_.stringWidth(std::u32string_view(text_).substr(
                                   std::size_t(begin), std::size_t(index - begin)));
}

int TextEditor::indexAt(Point point) const {
    const Layout l = layout();
    // A font that did not load has no line height: everything is on the first line.
    const float row = l.lineHeight > 0 ? std::floor((point.y - l.top) / l.lineHeight) : 0.0f;
    // Inside the field a point picks a line shown (below the last one is the empty rest of the
    // frame); outside, as in a drag past the edge, the hidden lines there.
    const bool inside = point.y >= 0 && point.y < height();
    const int first = inside ? l.firstShown : 0;
    const int last = inside ? l.endShown - 1 : int(l.lines.size()) - 1;
    return indexOnLine(l, int(std::clamp(row, float(first), float(std::max(first, last)))),
                       point.x);
}

// The hit test spans the line up to lineCaretEnd, so a click past the end of a wrapped line lands
// on that line's last caret position rather than the next line's start.
int TextEditor::indexOnLine(const Layout& l, int line, float x) const {
    const int begin = l.lines[std::size_t(line)].begin;
    const int end = lineCaretEnd(l.lines, line, int(text_.size()));
    return begin + font_.caretIndexAt(std::u32string_view(text_).substr(std::size_t(begin),
                                                                        std::size_t(end - begin)),
                                      x - lineLeft(l, line));
}

// ---- Editing ----

std::u32string TextEditor::sanitized(std::u32string_view text) const {
    std::u32string out;
    out.reserve(text.size());
    // Newlines survive only in a multi-line field; tabs, and newlines in a single-line field,
    // become spaces; other characters below 0x20 and DEL are dropped.
    for (char32_t c : text) {
        if (c == '\n' || c == '\t')
            out.push_back(multiLine_ && c == '\n' ? c : U' ');
        else if (c >= 0x20 && c != 0x7f)
            out.push_back(c);
    }
    return out;
}

void TextEditor::replaceSelection(std::u32string_view insertion, bool userEdit) {
    const int start = selectionStart();
    const int end = selectionEnd();
    std::u32string added = sanitized(insertion);
    // A maxLength_ of zero or less means no cap. The room counts the selected text as freed: a cap
    // of 10, a text of 8 and a selection of 3 give room 5, and a longer insertion is cut to 5.
    if (maxLength_ > 0) {
        const int room = std::max(0, maxLength_ - (int(text_.size()) - (end - start)));
        if (int(added.size()) > room) added.resize(std::size_t(room));
    }
    // An empty selection with nothing to insert is no edit: no callbacks fire, and the caret and
    // blink stay as they are.
    if (start == end && added.empty()) return;
    text_.replace(std::size_t(start), std::size_t(end - start), added);
    caret_ = anchor_ = start + int(added.size());
    keepCaretVisible();
    restartBlink();
    redraw();
    // Only user edits mark the text edited and call onTextChange; text replaced from code only
    // redraws.
    if (!userEdit) return;
    edited_ = true;
    onTextChange.call();
}

void TextEditor::moveCaret(int index, bool extendSelection) {
    caret_ = std::clamp(index, 0, int(text_.size()));
    if (!extendSelection) anchor_ = caret_;
    // The anchor is clamped as well, so a stale anchor beyond the text's end never forms part of
    // the selection.
    anchor_ = std::clamp(anchor_, 0, int(text_.size()));
    keepCaretVisible();
    restartBlink();
    redraw();
}

void TextEditor::deleteBackward(bool word) {
    // With no selection, the range to delete is made by moving the anchor back one character or to
    // the previous word start; an existing selection is deleted as it is.
    if (caret_ == anchor_) anchor_ = word ? wordStartBefore(caret_) : std::max(0, caret_ - 1);
    replaceSelection({}, true);
}

void TextEditor::deleteForward(bool word) {
    if (caret_ == anchor_)
        anchor_ = word ? wordEndAfter(caret_) : std::min(int(text_.size()), caret_ + 1);
    replaceSelection({}, true);
}

// Skips the non-word characters before index, then the word before them: in "foo  bar", 8 goes to
// 5 and 5 goes to 0.
int TextEditor::wordStartBefore(int index) const {
    while (index > 0 && !isWordCharacter(text_[std::size_t(index - 1)]))
        --index;
    while (index > 0 && isWordCharacter(text_[std::size_t(index - 1)]))
        --index;
    return index;
}

// Skips the non-word characters after index, then the word after them: in "foo  bar", 3 goes to 8
// and 0 goes to 3.
int TextEditor::wordEndAfter(int index) const {
    const int size = int(text_.size());
    while (index < size && !isWordCharacter(text_[std::size_t(index)]))
        ++index;
    while (index < size && isWordCharacter(text_[std::size_t(index)]))
        ++index;
    return index;
}

// Keeps the caret's x on the new line; going above the first line gives the text start, and going
// below the last line gives its end.
int TextEditor::verticalMove(int lines) const {
    const Layout l = layout();
    const int line = lineOf(l, caret_);
    const int target = line + lines;
    if (target < 0) return 0;
    if (target >= int(l.lines.size())) return int(text_.size());
    return indexOnLine(l, target, xOf(l, caret_));
}

void TextEditor::keepCaretVisible() {
    Layout l = layout();
    const int size = int(text_.size());
    if (!multiLine_) {
        const float textWidth = font_.stringWidth(text_);
        const float caretX =
            font_.stringWidth(std::u32string_view(text_).substr(0, std::size_t(caret_)));
        // scrollX_ is measured from the text's start: text width 300, area 200 and a caret at 250
        // with scroll 0 give scroll 50, and the clamp keeps the text's end from moving left of the
        // area's right edge.
        if (caretX < scrollX_) scrollX_ = caretX;
        if (caretX > scrollX_ + l.areaWidth) scrollX_ = caretX - l.areaWidth;
        scrollX_ = std::clamp(scrollX_, 0.0f, std::max(0.0f, textWidth - l.areaWidth));
        return;
    }
    const float blockHeight = l.lineHeight * float(l.lines.size());
    const float caretTop = float(lineOf(l, std::min(caret_, size))) * l.lineHeight;
    // The scroll changes just enough to bring the caret's whole line into the area: caretTop 64,
    // lineHeight 16, area 48 and scroll 0 give scroll 32, clamped so the scroll never passes the
    // block's last line.
    if (caretTop < scrollY_) scrollY_ = caretTop;
    if (caretTop + l.lineHeight > scrollY_ + l.areaHeight)
        scrollY_ = caretTop + l.lineHeight - l.areaHeight;
    scrollY_ = std::clamp(scrollY_, 0.0f, std::max(0.0f, blockHeight - l.areaHeight));
}

void TextEditor::restartBlink() {
    // The caret is shown again on every edit or move, so it never vanishes right after typing; the
    // timer runs only while the editor is focused.
    caretShown_ = true;
    if (hasKeyboardFocus()) blink_.start(int(kCaretBlinkMs));
}

// ---- Frame events ----

void TextEditor::draw(Canvas& canvas) {
    const Color background = paletteColor(PaletteColor::TextEditorBackground, kDefaultBackground);
    // A fully transparent background is not filled at all.
    if (background.alpha() > 0) {
        canvas.setColor(background);
        canvas.fill();
    }
    const Layout l = layout();
    const bool focused = hasKeyboardFocus();
    if (text_.empty() && !placeholder_.empty()) {
        canvas.setColor(paletteColor(PaletteColor::TextEditorDefaultText, kDefaultPlaceholder));
        const Justification justification =
            justificationSet_ || !multiLine_ ? justification_ : Justification::TopLeft;
        // Justified within the whole text area, as the typed text is (l.top is already placed).
        canvas.text(Text(placeholder_, font_, justification, multiLine_), l.left, l.areaTop,
                    l.areaWidth, l.areaHeight);
    }
    const int size = int(text_.size());
    // The selection shows only while the editor is focused; each shown line highlights its part of
    // the range, up to lineCaretEnd, so a selected trailing space on a wrapped line is highlighted
    // too.
    if (focused && caret_ != anchor_) {
        canvas.setColor(paletteColor(PaletteColor::TextEditorSelection, kDefaultSelection));
        for (int line = l.firstShown; line < l.endShown; ++line) {
            const int from = std::max(selectionStart(), l.lines[std::size_t(line)].begin);
            const int to = std::min(selectionEnd(), lineCaretEnd(l.lines, line, size));
            if (from < to) {
                const float x0 = xOf(l, from);
                canvas.fillRect(x0, l.top + float(line) * l.lineHeight, xOf(l, to) - x0,
                                l.lineHeight);
            }
        }
    }
    canvas.setColor(paletteColor(PaletteColor::TextEditorText, kDefaultText));
    for (int line = l.firstShown; line < l.endShown; ++line) {
        const auto [begin, end] = l.lines[std::size_t(line)];
        // Empty spans, such as blank lines, draw no text.
        if (begin >= end) continue;
        const Text text(text_.substr(std::size_t(begin), std::size_t(end - begin)), font_,
                        Justification::Left);
        const float x = lineLeft(l, line);
        // Each line is drawn left-aligned at the x that lineLeft gives, so lineLeft alone decides
        // justification and horizontal scroll.
        canvas.text(text, x, l.top + float(line) * l.lineHeight, font_.stringWidth(text.text()) + 1,
                    l.lineHeight);
    }
    const int caretLine = lineOf(l, caret_);
    if (focused && caretShown_ && caretLine >= l.firstShown && caretLine < l.endShown) {
        canvas.setColor(paletteColor(PaletteColor::TextEditorCaret, kDefaultCaret));
        const float top = l.top + float(caretLine) * l.lineHeight;
        // The caret is one unit wide and covers the middle 80% of the line height.
        canvas.fillRect(xOf(l, caret_), top + 0.1f * l.lineHeight, 1.0f, 0.8f * l.lineHeight);
    }
}

void TextEditor::focusChanged(bool hasFocus, bool wasClicked) {
    keepSelectionOnPress_ = false;
    if (hasFocus) {
        if (selectAllOnFocus_) {
            selectAll();
            // A click that gives focus while selectAllOnFocus_ is set arms keepSelectionOnPress_,
            // so mouseDown ignores the next left press and the whole text stays selected.
            keepSelectionOnPress_ = wasClicked;
        }
        restartBlink();
    } else {
        blink_.stop();
        caretShown_ = false;
    }
    redraw();
    // Losing focus commits pending user edits, after the editor has settled its own blink and
    // drawing state.
    if (!hasFocus) commit();
}

void TextEditor::mouseEnter(const MouseEvent&) {
    setCursor(MouseCursor::IBeam);
}

void TextEditor::mouseExit(const MouseEvent&) {
    setCursor(MouseCursor::Arrow);
}

void TextEditor::mouseDown(const MouseEvent& event) {
    if (!event.isLeftButton()) return;
    if (keepSelectionOnPress_) { // the press that gave the focus keeps the whole text selected
        keepSelectionOnPress_ = false;
        return;
    }
    const int index = indexAt(event.position);
    if (event.clickCount >= 3) {
        selectAll();
    } else if (event.clickCount == 2) {
        // Adding 1 makes wordStartBefore look at the character under the pointer: in "foo  bar", a
        // double click at 5 selects "bar" (5 to 8), where 5 itself would give "foo".
        anchor_ = wordStartBefore(std::min(index + 1, int(text_.size())));
        moveCaret(wordEndAfter(anchor_), true);
    } else {
        moveCaret(index, event.isShiftDown());
    }
}

void TextEditor::mouseDrag(const MouseEvent& event) {
    // Only drags with the left button held move the caret, extending the selection from the anchor
    // set at the press.
    if (event.buttonState & kMouseButtonLeft) moveCaret(indexAt(event.position), true);
}

bool TextEditor::mouseWheel(const MouseEvent& event) {
    if (!multiLine_) return false;
    const Layout l = layout();
    // overflow is how much taller the block is than its area, which is also the largest scroll;
    // the wheel goes on to the parent when nothing overflows.
    const float overflow = l.lineHeight * float(l.lines.size()) - l.areaHeight;
    if (overflow <= 0) return false;
    // Precise deltas come in fractions of a notch: the text still stops at a whole line.
    const float lines = std::round(scrollY_ / l.lineHeight - event.wheelDeltaY * kWheelLines);
    // scrollY_ 32, lineHeight 16 and delta -0.5 give round(2 + 1.5) = 4 lines, so scrollY_ becomes
    // 64 if the overflow allows it.
    scrollY_ = std::clamp(lines * l.lineHeight, 0.0f, overflow);
    redraw();
    return true;
}

bool TextEditor::keyPress(const KeyEvent& event) {
    const bool shift = event.isShiftDown();
    const bool word = event.isControlDown();
    const int size = int(text_.size());
    switch (event.key) {
    case keys::kReturn:
        // Enter adds a newline in a multi-line field unless a shortcut modifier is held; otherwise
        // it commits.
        if (multiLine_ && !event.hasShortcutModifier()) {
            replaceSelection(U"\n", true);
            return true;
        }
        edited_ = true; // Enter enters the text, edited or not
        commit();
        // With no Enter handler the key counts as used only when a commit handler can take it, so
        // a field without one lets Enter go on to its parent.
        if (onEnterKey.isEmpty()) return commitsEdits_ && onCommit;
        onEnterKey.call();
        return true;
    case keys::kEscape:
        if (onEscapeKey.isEmpty()) return false;
        onEscapeKey.call();
        return true;
    case keys::kLeft:
        // Left with a selection and no Shift collapses the selection to its start instead of
        // moving; caret_ - 1 at 0 is clamped by moveCaret.
        if (!shift && caret_ != anchor_)
            moveCaret(selectionStart(), false);
        else
            moveCaret(word ? wordStartBefore(caret_) : caret_ - 1, shift);
        return true;
    case keys::kRight:
        // Right with a selection and no Shift collapses the selection to its end; otherwise the
        // caret moves one character, or a word with Control.
        if (!shift && caret_ != anchor_)
            moveCaret(selectionEnd(), false);
        else
            moveCaret(word ? wordEndAfter(caret_) : caret_ + 1, shift);
        return true;
    case keys::kUp:
    case keys::kDown:
        // A single-line field leaves Up and Down to its parent.
        if (!multiLine_) return false;
        moveCaret(verticalMove(event.key == keys::kUp ? -1 : 1), shift);
        return true;
    case keys::kHome:
    case keys::kEnd: {
        const Layout l = layout();
        const int line = lineOf(l, caret_);
        // With Control, Home and End go to the start or end of the whole text; without it, to
        // those of the caret's line.
        const int lineStart = multiLine_ ? l.lines[std::size_t(line)].begin : 0;
        const int lineEnd = multiLine_ ? lineCaretEnd(l.lines, line, size) : size;
        if (event.key == keys::kHome)
            moveCaret(word ? 0 : lineStart, shift);
        else
            moveCaret(word ? size : lineEnd, shift);
        return true;
    }
    case keys::kBackspace:
        deleteBackward(word);
        return true;
    case keys::kDelete:
        deleteForward(word);
        return true;
    default:
        break;
    }
    const bool plainControl =
        event.isControlDown() && !(event.modifiers & (kModifierAlt | kModifierMeta));
    if (plainControl) {
        switch (event.key) {
        case 'a':
            selectAll();
            return true;
        case 'c':
        case 'x':
            // Copy and cut with no selection change nothing but still report the key as used.
            if (caret_ != anchor_) {
                setClipboardText(selectedText());
                if (event.key == 'x') replaceSelection({}, true);
            }
            return true;
        case 'v':
            // Pasted text goes through replaceSelection, so it is sanitised, cut to maxLength_ and
            // counts as a user edit.
            replaceSelection(toUtf32(clipboardText()), true);
            return true;
        default:
            return false;
        }
    }
    // A character key: its text arrives through textInput.
    return !event.hasShortcutModifier() && event.key >= 0x20 && event.key < 0x110000;
}

void TextEditor::textInput(const std::string& text) {
    // Typed text takes the same path as a paste, replacing any selection.
    replaceSelection(toUtf32(text), true);
}

void TextEditor::resized() {
    // A new size changes where lines wrap and how much fits, so the scroll is worked out again
    // around the caret.
    keepCaretVisible();
}

} // namespace kit
