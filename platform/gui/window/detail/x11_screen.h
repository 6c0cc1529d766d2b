// Where on an X screen a window can be seen; internal to the kit.
#pragma once

#include "platform/gui/graphics/geometry.h"

#include <X11/Xlib.h>

namespace kit::detail {

/// The usable part of the screen around `point` (root window pixels): the current desktop's
/// work area (_NET_WORKAREA: the screen less the desktop's panels) where the window manager
/// publishes one, else the whole root window, cut to the monitor holding the point (Xinerama).
/// Monitors that overlap there (mirrored displays) give what they all show; a point on no
/// monitor takes the nearest.
[[nodiscard]] Bounds workAreaAt(Display* display, Point point);

/// The pointer's position on the default screen's root window; (0, 0) when it is on another
/// screen.
[[nodiscard]] Point pointerPosition(Display* display);

} // namespace kit::detail
