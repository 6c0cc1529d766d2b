// The preset browser's modal box: a title, an optional name field with an optional suggest
// button, an optional message, Cancel and an action button.
#pragma once

#include "platform/gui/graphics/svg.h"
#include "platform/gui/ui/text_editor.h"
#include "presets/ActionFailure.h"
#include "presets/ScaledFrame.h"

#include <functional>
#include <string>

namespace ovclap {

// What one use of the dialog shows; every member may stay empty.
struct BrowserDialogSpec {
    std::string title;
    std::string message; // not drawn, and no room kept, when empty
    bool hasField = false;
    std::string text; // initial field text
    std::string placeholder;
    std::string actionLabel;
    std::string verb;                     // what the action does, as its failure names it: "save"
    bool destructive = false;             // danger colours on the action button
    std::function<std::string()> suggest; // with a field: a button that fills it
};

// Covers the browser's panel, dims it and centres its box in it. One instance serves all the
// browser's dialogs; the opener sets onConfirm and onCancel, then calls open. Main thread only.
class BrowserDialog : public ScaledFrame {
public:
    // A message wraps over at most this many lines; a longer one has its longest words (paths)
    // cut in their middle.
    static constexpr int kMaxMessageLines = 3;

    // Geometry of the current use, in the dialog's coordinates (empty rectangles for absent
    // parts).
    struct Layout {
        kit::Bounds box, title, field, suggest, message, cancel, action;
    };
    enum Hover { kNone = 0, kCancelButton = 1, kActionButton = 2, kSuggestButton = 3 };

    explicit BrowserDialog(const BrowserStyle& style);

    void open(const BrowserDialogSpec& spec);
    // Calls onConfirm with the sanitized field text (empty without a field) and closes once it
    // succeeded. A field whose text is not a usable file name, or an action that failed, keeps
    // the dialog open with the text as it was and says why in the message (an empty field goes
    // without saying): the name's problem, or the action's failure in failureWords.
    void confirm();
    void cancel();
    // Hides the dialog and drops both callbacks.
    void close();

    // Separators become '-', then surrounding white space is removed.
    [[nodiscard]] static std::string sanitizeName(const std::string& text);

    [[nodiscard]] const BrowserDialogSpec& spec() const { return spec_; }
    // The message as drawn: where it wraps past kMaxMessageLines and names the path an action
    // failed on, the path's folders are cut in their middle until it fits; the file's name
    // stays whole.
    [[nodiscard]] std::string shownMessage() const;
    [[nodiscard]] Layout layout() const;
    [[nodiscard]] int hitTest(kit::Point point) const;
    [[nodiscard]] kit::TextEditor& field() { return field_; }
    [[nodiscard]] int hovered() const { return hovered_; }
    // How often the box was opened: an action that opened it again (another box) left it up.
    [[nodiscard]] unsigned uses() const { return opened_; }

    // Runs the action with the box still up; what it returns says whether and why it failed.
    std::function<ActionFailure(const std::string& text)> onConfirm;
    std::function<void()> onCancel;

    void draw(kit::Canvas& canvas) override;
    void resized() override;
    void mouseExit(const kit::MouseEvent& event) override;
    void mouseDown(const kit::MouseEvent& event) override;
    void mouseMove(const kit::MouseEvent& event) override;
    bool keyPress(const kit::KeyEvent& event) override;
    void updateFonts() override;

private:
    [[nodiscard]] bool hasSuggestButton() const { return spec_.hasField && spec_.suggest; }
    void setHovered(int hovered);
    void drawButton(kit::Canvas& canvas, const kit::Bounds& bounds, const std::string& label,
                    kit::Color color) const;
    void suggestName();
    void showMessage(const std::string& message);
    [[nodiscard]] kit::Font messageFont() const;
    // The message row: one line's height, and more for each line the message wraps to.
    [[nodiscard]] float messageHeight(float width) const;
    [[nodiscard]] float messageWidth() const;
    [[nodiscard]] std::string shownMessage(float width) const;

    const BrowserStyle& style_;
    BrowserDialogSpec spec_;
    kit::TextEditor field_{"dialog_field"};
    std::string failedPath_; // the path the message names, of the action that failed
    int hovered_ = kNone;
    unsigned opened_ = 0; // counts the uses, so confirm knows its action opened no other
    kit::Svg dice_;
};

} // namespace ovclap
