/*
 * Shows one prompt over the browser. open takes a spec (title, optional name field, message,
 * action label). confirm checks the entered name, runs onConfirm, and then either closes or shows
 * the failure; cancel and close hide the box and drop both callbacks. Layout is recomputed from
 * the style and scale on every draw, hit test and resize, so the field's bounds follow the current
 * spec and message. opened_ counts opens, which lets confirm notice that its callback reopened the
 * box, and a failure's path is cut in the middle of its folders when the message would pass
 * kMaxMessageLines.
 */
#include "presets/BrowserDialog.h"

#include "platform/gui/graphics/utf.h"
#include "presets/BrowserDrawing.h"
#include "presets/PresetTree.h"

#include <algorithm>
#include <filesystem>

namespace ovclap {
namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

// Enter and Escape in the field go to confirm and cancel; the box stays hidden until open.
BrowserDialog::BrowserDialog(const BrowserStyle& style)
    : ScaledFrame("browser_dialog"), style_(style), dice_(makeBrowserIcon(BrowserIcon::Dice)) {
    setAcceptsKeystrokes(true);
    field_.setJustification(kit::Justification::Left);
    field_.setCommitsEdits(false); // only the action enters the name: going is a cancel
    field_.onEnterKey.add([this] { confirm(); });
    field_.onEscapeKey.add([this] { cancel(); });
    addChild(&field_, false);
    updateFonts();
    setVisible(false);
}

// Clearing failedPath_ keeps an earlier failure's path from being shortened in the new message.
// Keyboard focus goes to the field when there is one, else to the dialog so that keyPress receives
// Return and Escape.
void BrowserDialog::open(const BrowserDialogSpec& spec) {
    ++opened_;
    spec_ = spec;
    failedPath_.clear();
    hovered_ = kNone;
    field_.setVisible(spec_.hasField);
    if (spec_.hasField) {
        field_.setPlaceholder(spec_.placeholder);
        field_.setText(spec_.text);
    }
    setVisible(true);
    resized();
    redraw();
    if (spec_.hasField)
        field_.requestKeyboardFocus();
    else
        requestKeyboardFocus();
}

// Does nothing while hidden; a refused name leaves the box open.
void BrowserDialog::confirm() {
    if (!isVisible()) return;
    std::string result;
    if (spec_.hasField) {
        result = sanitizeName(field_.text());
        if (const std::error_code problem = entryNameProblem(result)) {
            // An empty field needs no telling; every other refusal says why.
            if (problem != NameProblem::Missing) showMessage(problem.message());
            return;
        }
    }
    const auto callback = onConfirm; // the action may drop or replace the callbacks
    const unsigned use = opened_;
    // Without a callback, the action counts as succeeded and the box closes.
    const ActionFailure failure = callback ? callback(result) : ActionFailure{};
    if (!isVisible() || use != opened_) return; // the action closed the box or reused it
    if (!failure.error) {
        close();
        return;
    }
    const auto [before, subject, after] = failureWords(spec_.verb, failure);
    showMessage(before + subject + after);
    // Set after showMessage, which clears failedPath_; shownMessage then shortens this path when
    // the message is too long.
    failedPath_ = subject; // a dialog's failure names the path it failed on
}

void BrowserDialog::showMessage(const std::string& message) {
    spec_.message = message;
    failedPath_.clear();
    resized();
    redraw();
}

// onCancel is copied before close, which clears it, and runs once the box is already hidden.
void BrowserDialog::cancel() {
    if (!isVisible()) return;
    const auto callback = onCancel;
    close();
    if (callback) callback();
}

void BrowserDialog::close() {
    setVisible(false);
    field_.setVisible(false);
    onConfirm = nullptr;
    onCancel = nullptr;
    redraw();
}

// Path separators become '-' and blanks are trimmed from both ends, so " a/b " becomes "a-b" and
// an all-blank text becomes empty.
std::string BrowserDialog::sanitizeName(const std::string& text) {
    std::string name = text;
    std::replace(name.begin(), name.end(), '/', '-');
    std::replace(name.begin(), name.end(), '\\', '-');
    const auto first = std::find_if_not(name.begin(), name.end(), isBlank);
    const auto last = std::find_if_not(name.rbegin(), name.rend(), isBlank).base();
    // For an all-blank text, last falls at or before first, hence the check.
    return first < last ? std::string(first, last) : std::string();
}

// Stacks the title, optional field and optional message down from the box's top padding, and puts
// Cancel left of the action button on the bottom row. The box is at most dialogWidth scaled, never
// wider than the dialog, and centred both ways; its height is the buttons, two paddings and the
// content.
BrowserDialog::Layout BrowserDialog::layout() const {
    const float s = scale();
    const float pad = style_.dialogPadding * s;
    const float gap = style_.sectionGap * s;
    const float titleH = style_.dialogTitleHeight * s;
    const float fieldH = style_.fieldHeight * s;
    const float bw0 = style_.buttonWidth * s;
    const float bh0 = style_.buttonHeight * s;
    const float bgap = style_.buttonGap * s;
    const float inset = style_.textInset * s;

    const float bw = std::min(width(), style_.dialogWidth * s);
    const float messageH = messageHeight(messageWidth());
    float content = titleH + pad;
    if (spec_.hasField) content += fieldH + gap;
    if (!spec_.message.empty()) content += messageH + gap;

    Layout l;
    const float bh = bh0 + 2 * pad + content;
    l.box = {(width() - bw) / 2, (height() - bh) / 2, bw, bh};
    l.title = {l.box.x + pad, l.box.y + pad, bw - 2 * pad, titleH};
    if (spec_.hasField) {
        // A square suggest button, fieldH wide, sits right of the field, which shrinks by that
        // width plus a button gap.
        const float fieldWidth = l.title.width - (hasSuggestButton() ? bgap + fieldH : 0);
        l.field = {l.title.x, l.title.bottom() + gap, fieldWidth, fieldH};
        if (hasSuggestButton()) l.suggest = {l.field.right() + bgap, l.field.y, fieldH, fieldH};
    } else {
        // Without a field, it gets zero size at the title's bottom, so resized shrinks the text
        // field to nothing.
        l.field = {l.title.x, l.title.bottom(), 0, 0};
    }
    if (!spec_.message.empty()) {
        const float top = (spec_.hasField ? l.field.bottom() : l.title.bottom()) + gap;
        l.message = {l.title.x + inset, top, messageWidth(), messageH};
    }
    const float buttonY = l.box.bottom() - pad - bh0;
    l.action = {l.box.right() - pad - bw0, buttonY, bw0, bh0};
    l.cancel = {l.action.x - bgap - bw0, buttonY, bw0, bh0};
    return l;
}

kit::Font BrowserDialog::messageFont() const {
    return styleFont(style_, FontWeight::Regular, style_.dialogMessageFontSize);
}

// One line's height, plus lineHeight for each further wrapped line of the shortened text, capped
// at kMaxMessageLines: three lines give oneLine + 2 × lineHeight when the cap allows three.
float BrowserDialog::messageHeight(float width) const {
    const float oneLine = style_.dialogMessageHeight * scale();
    if (spec_.message.empty()) return 0;
    const kit::Font font = messageFont();
    const int lines = font.lineCount(kit::toUtf32(shownMessage(width)), width);
    return oneLine + float(std::clamp(lines, 1, kMaxMessageLines) - 1) * font.lineHeight();
}

// The same box width as layout, less padding and text inset on both sides.
float BrowserDialog::messageWidth() const {
    const float s = scale();
    const float box = std::min(width(), style_.dialogWidth * s);
    return box - 2 * style_.dialogPadding * s - 2 * style_.textInset * s;
}

std::string BrowserDialog::shownMessage() const {
    return shownMessage(messageWidth());
}

// Returns the message unchanged when there is no failed path, the path is not in it, or it already
// fits. Otherwise it keeps the file name and what follows, and cuts the middle of the folders to
// the longest length that fits.
std::string BrowserDialog::shownMessage(float width) const {
    const std::string& message = spec_.message;
    const kit::Font font = messageFont();
    const auto fits = [&](const std::string& text) {
        return font.lineCount(kit::toUtf32(text), width) <= kMaxMessageLines;
    };
    const std::size_t at = failedPath_.empty() ? std::string::npos : message.find(failedPath_);
    if (at == std::string::npos || fits(message)) return message;
    // What the message holds around the path's folders, the file's name with what follows.
    const std::size_t nameSize = std::filesystem::path(failedPath_).filename().string().size();
    // The folders are cut as UTF-32, so the ellipsis never splits a multi-byte character.
    const std::u32string folders =
        kit::toUtf32(std::string_view(failedPath_).substr(0, failedPath_.size() - nameSize));
    const std::string before = message.substr(0, at);
    // after starts where the file name starts, so the name and the rest of the message stay whole.
    const std::string after = message.substr(at + failedPath_.size() - nameSize);
    // The folders' first and last characters, `kept` of them, around an ellipsis.
    const auto cut = [&](std::size_t kept) {
        // A kept of 5 keeps the folders' first 3 and last 2 characters.
        return before +
               kit::toUtf8(folders.substr(0, (kept + 1) / 2) + U"\u2026" +
                           folders.substr(folders.size() - kept / 2)) +
               after;
    };
    // A binary search for the largest kept that fits, from 0 (only the ellipsis) to one short of
    // all the folders, so at least one character is cut; when nothing fits, it settles on 0.
    std::size_t low = 0, high = folders.empty() ? 0 : folders.size() - 1;
    while (low < high) {
        // middle rounds up so that low = middle always moves on: with low 0 and high 1, it tests
        // 1.
        const std::size_t middle = high - (high - low) / 2;
        if (fits(cut(middle)))
            low = middle;
        else
            high = middle - 1;
    }
    return cut(low);
}

// Tests the action button first, then Cancel, then the suggest button when shown.
int BrowserDialog::hitTest(kit::Point point) const {
    const Layout l = layout();
    if (l.action.contains(point)) return kActionButton;
    if (l.cancel.contains(point)) return kCancelButton;
    if (hasSuggestButton() && l.suggest.contains(point)) return kSuggestButton;
    return kNone;
}

// Keeps the text field inside the field box by the text inset on each side, never narrower than
// zero.
void BrowserDialog::resized() {
    const kit::Bounds f = layout().field;
    const float inset = style_.textInset * scale();
    field_.setBounds(f.x + inset, f.y, std::max(0.0f, f.width - 2 * inset), f.height);
}

void BrowserDialog::drawButton(kit::Canvas& canvas, const kit::Bounds& b, const std::string& label,
                               kit::Color color) const {
    canvas.setColor(color);
    canvas.fillRoundedRect(b.x, b.y, b.width, b.height, style_.buttonRadius * scale());
    canvas.setColor(style_.buttonTextColor);
    canvas.text(label, styleFont(style_, FontWeight::Regular, style_.buttonFontSize),
                kit::Justification::Center, b.x, b.y, b.width, b.height);
}

void BrowserDialog::draw(kit::Canvas& canvas) {
    const float s = scale();
    const Layout l = layout();
    drawPanelBox(canvas, style_, style_.dialogBackdropColor, l.box, s);

    canvas.setColor(style_.mutedTextColor);
    canvas.text(spec_.title, styleFont(style_, FontWeight::Regular, style_.dialogTitleFontSize),
                kit::Justification::Left, l.title.x, l.title.y, l.title.width, l.title.height);

    if (spec_.hasField) {
        drawFieldBox(canvas, style_, l.field, s);
        if (hasSuggestButton()) {
            const kit::Bounds& b = l.suggest;
            const bool hot = hovered_ == kSuggestButton;
            canvas.setColor(hot ? style_.buttonHoverColor : style_.buttonColor);
            canvas.fillRoundedRect(b.x, b.y, b.width, b.height, style_.buttonRadius * s);
            const float inset = 0.2f * b.width;
            drawIcon(canvas, dice_, hot ? style_.iconHoverColor : style_.iconColor, b.x + inset,
                     b.y + inset, b.width - 2 * inset, b.height - 2 * inset);
        }
    }

    if (!spec_.message.empty()) {
        canvas.setColor(style_.textColor);
        canvas.text(kit::Text(shownMessage(), messageFont(), kit::Justification::Left, true),
                    l.message.x, l.message.y, l.message.width, l.message.height);
    }

    const bool cancelHot = hovered_ == kCancelButton;
    const bool actionHot = hovered_ == kActionButton;
    drawButton(canvas, l.cancel, "Cancel",
               cancelHot ? style_.buttonHoverColor : style_.buttonColor);
    // A destructive action is drawn in the danger colours.
    const std::uint32_t action = spec_.destructive
                                     ? (actionHot ? style_.dangerHoverColor : style_.dangerColor)
                                     : (actionHot ? style_.actionHoverColor : style_.actionColor);
    drawButton(canvas, l.action, spec_.actionLabel, action);
}

// Redraws and changes the cursor only when the hovered part changes.
void BrowserDialog::setHovered(int hovered) {
    if (hovered == hovered_) return;
    hovered_ = hovered;
    setCursor(hovered != kNone ? kit::MouseCursor::Pointing : kit::MouseCursor::Arrow);
    redraw();
}

void BrowserDialog::mouseMove(const kit::MouseEvent& event) {
    setHovered(hitTest(event.position));
}

void BrowserDialog::mouseExit(const kit::MouseEvent&) {
    setHovered(kNone);
}

void BrowserDialog::suggestName() {
    field_.setText(spec_.suggest());
    field_.selectAll();
    field_.requestKeyboardFocus();
}

// A click outside the box cancels; one inside it that misses every button does nothing.
void BrowserDialog::mouseDown(const kit::MouseEvent& event) {
    switch (hitTest(event.position)) {
    case kActionButton:
        confirm();
        break;
    case kSuggestButton:
        suggestName();
        break;
    case kCancelButton:
        cancel();
        break;
    default:
        if (!layout().box.contains(event.position)) cancel();
        break;
    }
}

// Every key is reported as handled, not only Return and Escape.
bool BrowserDialog::keyPress(const kit::KeyEvent& event) {
    if (event.key == kit::keys::kReturn)
        confirm();
    else if (event.key == kit::keys::kEscape)
        cancel();
    return true;
}

void BrowserDialog::updateFonts() {
    // Also without a font factory, so the field's text takes the style's size.
    field_.setFont(makeStyleFont(style_, FontWeight::Regular, style_.fieldFontSize * scale(),
                                 field_.dpiScale()));
    resized();
}

} // namespace ovclap
