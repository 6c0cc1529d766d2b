// Another program ends the editor's own window inside a host: kills its X connection (what xkill
// does to a window that seems stuck), asks it to close or destroys it. The host is one whose own
// handlers end its process on any X error or broken connection, as Xlib's defaults do and hosts'
// handlers end in; it never calls the plug-in back on the main thread by itself, and destroys the
// editor within the call that says its window is gone. Each host runs in a process of its own,
// on a private Xvfb server (run_under_xvfb.sh): the host lives on, hears that the window is gone
// (closed with was_destroyed), the name typed into a macro's field and not entered is kept as
// at any close, and the editor asked for again opens and draws.

// GoogleTest and the plug-in before Xlib, whose macros (None, Bool) clash with them.
#include <gtest/gtest.h>

#include "EmbeddingHost.h"
#include "core/ParameterIds.h"
#include "editor/ZorvalinthEditor.h"
#include "platform/gui/ui/text_editor.h"
#include "support/ChildProcess.h"
#include "support/CloseRequest.h"

#include <X11/Xlib.h>

#include <string>

namespace {

using zvtest::EmbeddingHost;

// The background the editor draws (at 540, 300 in a 1080 x 750 editor).
constexpr std::uint32_t kEditorBackground = 0x0d0d07u;

kit::TextEditor* findField(kit::Frame& frame, const std::string& name) {
    for (kit::Frame* child : frame.children()) {
        if (auto* field = dynamic_cast<kit::TextEditor*>(child); field && child->name() == name)
            return field;
        if (kit::TextEditor* found = findField(*child, name)) return found;
    }
    return nullptr;
}

void sendKey(Display* display, Window window, KeySym symbol, unsigned state) {
    XEvent event{};
    event.xkey.display = display;
    event.xkey.window = window;
    event.xkey.keycode = XKeysymToKeycode(display, symbol);
    event.xkey.state = state;
    event.xkey.same_screen = True;
    for (const int type : {KeyPress, KeyRelease}) {
        event.xkey.type = type;
        XSendEvent(display, window, True, NoEventMask, &event);
    }
    XFlush(display);
}

// Clicks into the first macro's name field of the editor in `window`, selects what it holds and
// types `text` (plain letters), as the user does; no Enter. Whether the field then holds it.
bool typeMacroName(EmbeddingHost& h, Window window, const std::string& text) {
    kit::TextEditor* field = findField(*h.object->editor(), "macro_name");
    if (!field) return false;
    const kit::Bounds b = field->boundsInWindow();
    const float scale = h.object->editor()->dpiScale();
    const int x = int((b.x + b.width / 2) * scale);
    const int y = int((b.y + b.height / 2) * scale);
    h.send(window, ButtonPress, x, y, 0);
    h.send(window, ButtonRelease, x, y, Button1Mask);
    if (!h.pumpUntil([&] { return field->hasKeyboardFocus(); })) return false;
    sendKey(h.display, window, XK_a, ControlMask);
    for (const char c : text) {
        const bool upper = c >= 'A' && c <= 'Z';
        sendKey(h.display, window, KeySym(upper ? c - 'A' + 'a' : c), upper ? ShiftMask : 0);
    }
    return h.pumpUntil([&] { return field->text() == text; });
}

// Waits until the editor's window in ours draws; null when none does.
Window drawnEditor(EmbeddingHost& h) {
    Window shown = 0;
    h.pumpUntil([&] {
        const std::vector<Window> embedded = h.children();
        shown = embedded.size() == 1 && h.pixelOf(embedded[0], 540, 300) == kEditorBackground
                    ? embedded[0]
                    : 0;
        return shown != 0;
    });
    return shown;
}

// How another program ends the editor's window.
enum class Ending { Killed, CloseRequest, Destroyed };

void endFromAnotherProgram(Window window, Ending how) {
    Display* other = XOpenDisplay(nullptr);
    switch (how) {
    case Ending::Killed:
        XKillClient(other, window);
        break;
    case Ending::CloseRequest:
        zvtest::askToClose(other, window);
        break;
    case Ending::Destroyed:
        XDestroyWindow(other, window);
        break;
    }
    XSync(other, False);
    XCloseDisplay(other);
}

// The host's run, in its own process: what it found, in one line.
std::string hostRun(Ending how) {
    XSetErrorHandler(nullptr); // Xlib's own: they end the process
    XSetIOErrorHandler(nullptr);
    EmbeddingHost h;
    if (!h.display) return "no X display";
    h.host->onGuiClosed = [&] { h.gui->destroy(h.plugin); };
    if (!h.open()) return "the editor did not open";
    const Window window = drawnEditor(h);
    if (!window) return "the editor never drew";
    if (!typeMacroName(h, window, "Ann")) return "the macro's name field never held what was typed";

    endFromAnotherProgram(window, how);
    std::string found =
        h.pumpUntil([&] { return h.host->count("gui.closed") > 0; }, 10'000)
            ? "heard: " + std::to_string(h.host->count("gui.closed true")) + " closed(true)"
            : "heard nothing";
    found += "; hooks left: " + std::to_string(h.host->fds.size() + h.host->timers.size());
    found += "; name kept: " + h.object->rig().displayName(zorvalinth::param::kMacro1);
    found += "; changed in callbacks: " + std::to_string(h.host->tableChangesInCallbacks);

    if (h.host->count("gui.closed") == 0) h.gui->destroy(h.plugin);
    bool reopened = h.open();
    if (reopened) {
        (void)h.gui->show(h.plugin);
        reopened = drawnEditor(h) != 0;
    }
    found += reopened ? "; a new editor drawn" : "; no new editor drawn";
    h.gui->destroy(h.plugin);
    return found;
}

TEST(EditorWindowEnds, TheHostLivesHearsOfItAndGetsANewEditorWhenAskedAgain) {
    const struct {
        const char* name;
        Ending how;
    } cases[] = {{"connection killed", Ending::Killed},
                 {"close request", Ending::CloseRequest},
                 {"destroyed", Ending::Destroyed}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(zvtest::inChild([&] { return hostRun(c.how); }),
                  "heard: 1 closed(true); hooks left: 0; name kept: Ann; changed in callbacks: 0; "
                  "a new editor drawn");
    }
}

} // namespace
