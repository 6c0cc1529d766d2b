// The seam between an ApplicationEditor and the native window that shows it.
#pragma once

#include "platform/gui/ui/events.h"

#include <string>

namespace kit {

/// What an ApplicationEditor asks of its native window. Without one (headless) the editor keeps
/// the cursor and clipboard state itself.
class WindowPort {
public:
    /// Something needs drawing: make sure the next display frame comes.
    virtual void redrawRequested() = 0;
    virtual void showCursor(MouseCursor cursor, bool visible) = 0;
    virtual void setRelativeMouseMode(bool relative) = 0;
    /// A frame asked for the keyboard: the window should take the keyboard focus.
    virtual void keyboardFocusRequested() = 0;
    [[nodiscard]] virtual std::string clipboardText() = 0;
    virtual void setClipboardText(const std::string& text) = 0;

protected:
    ~WindowPort() = default;
};

} // namespace kit
