// The host's side of the editor embedded through the plug-in's GUI extension, as a Linux desktop
// host has it: an X connection and a window of its own, the plug-in made through a FakeHost that
// offers the editor's hooks, and a main loop serving the descriptors and timers registered.
#pragma once

// GoogleTest and the plug-in before Xlib, whose macros (None, Bool) clash with them.
#include "plugin/ZorvalinthPlugin.h"
#include "support/FakeHost.h"
#include "support/TempDir.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace zvtest {

class EmbeddingHost {
public:
    // Connects, shows a 1200 x 900 window and makes the plug-in; `display` is null without an X
    // display, and nothing is made then.
    EmbeddingHost();
    // Destroys the plug-in and the window, and disconnects.
    ~EmbeddingHost();
    EmbeddingHost(const EmbeddingHost&) = delete;
    EmbeddingHost& operator=(const EmbeddingHost&) = delete;

    // Creates the editor at 1080 x 750, as a host does that knows the last size, and embeds it
    // in our window.
    bool open();
    // Runs the main loop until `done`, at most `timeoutMs`: registered descriptors when
    // readable, timers every 16 ms. The host never calls the plug-in back on the main thread by
    // itself.
    bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 20'000);
    // Runs the main loop for a while, doing `each` at every turn.
    void pumpFor(int ms, const std::function<void()>& each);

    // The windows in ours: the editor's, once embedded.
    [[nodiscard]] std::vector<Window> children() const;
    [[nodiscard]] std::uint32_t pixelOf(Window window, int x, int y) const;
    // A mouse event (ButtonPress, ButtonRelease with button 1, or MotionNotify) sent to `window`.
    void send(Window window, int type, int x, int y, unsigned state);

    ScopedDataHome home; // first: the plug-in reads its data folder as it is made
    Display* display = nullptr;
    Window parent = 0;
    std::unique_ptr<FakeHost> host;
    zorvalinth::ZorvalinthPlugin* object = nullptr;
    const clap_plugin_t* plugin = nullptr;
    const clap_plugin_gui_t* gui = nullptr;
};

} // namespace zvtest
