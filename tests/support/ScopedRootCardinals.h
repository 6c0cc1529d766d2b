// A root-window property of CARDINALs set for the life of the object, as a window manager
// publishes its work area and current desktop (the window tests' X server outlives single tests).
// For tests that talk to an X server themselves.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <vector>

namespace zvtest {

class ScopedRootCardinals {
public:
    ScopedRootCardinals(Display* display, const char* name, const std::vector<long>& values)
        : display_(display), atom_(XInternAtom(display, name, False)) {
        // Format 32 goes as longs.
        XChangeProperty(display_, DefaultRootWindow(display_), atom_, XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(values.data()),
                        int(values.size()));
        XSync(display_, False);
    }
    ~ScopedRootCardinals() {
        XDeleteProperty(display_, DefaultRootWindow(display_), atom_);
        XSync(display_, False);
    }
    ScopedRootCardinals(const ScopedRootCardinals&) = delete;
    ScopedRootCardinals& operator=(const ScopedRootCardinals&) = delete;

private:
    Display* display_;
    Atom atom_;
};

} // namespace zvtest
