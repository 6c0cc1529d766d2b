// The editor's single-line text field that commits when it loses the focus.
#pragma once

#include "platform/gui/ui/text_editor.h"

#include <functional>

namespace zorvalinth {

// A kit text editor that also reports losing the keyboard focus, so a typed value takes effect
// whether the user presses Enter or clicks elsewhere. Main thread only.
class CommitField : public kit::TextEditor {
public:
    CommitField() : kit::TextEditor("commit_field") {}

    // Called after the field lost the focus.
    std::function<void()> onCommit;

    void focusChanged(bool hasFocus, bool wasClicked) override {
        kit::TextEditor::focusChanged(hasFocus, wasClicked);
        if (!hasFocus && onCommit) onCommit();
    }
};

} // namespace zorvalinth
