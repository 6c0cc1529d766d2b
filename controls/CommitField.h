// The editor's single-line text field that commits when it loses the focus.
#pragma once

#include "platform/gui/ui/text_editor.h"

namespace zorvalinth {

// A kit text editor, which enters what was typed (its onCommit) on Enter and whenever the field
// loses the focus, the editor going included, so a typed value takes effect however the editing
// ends. Main thread only.
class CommitField : public kit::TextEditor {
public:
    CommitField() : kit::TextEditor("commit_field") {}
};

} // namespace zorvalinth
