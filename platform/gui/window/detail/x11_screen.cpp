/*
 * Finds the usable area of an X screen around a point, and where the pointer sits on the root
 * window. workAreaAt picks the monitor holding the point through Xinerama, or the whole root
 * window when Xinerama is off. It then reads the current desktop's published work area from
 * root-window CARDINAL properties and cuts it to that monitor. Nothing is cached: each call asks
 * the server again.
 */
#include "platform/gui/window/detail/x11_screen.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xinerama.h>

#include <limits>
#include <vector>

namespace kit::detail {
namespace {

Bounds rootBounds(Display* display) {
    const int screen = DefaultScreen(display);
    return {0, 0, float(DisplayWidth(display, screen)), float(DisplayHeight(display, screen))};
}

// Up to `count` CARDINALs of a root window property from the `first`; fewer when it has fewer.
std::vector<long> rootCardinals(Display* display, const char* name, long first, long count) {
    std::vector<long> values;
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    // Offset and length count 32-bit units, so `first` and `count` are in CARDINALs; any other
    // type or format leaves the result empty.
    if (XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, name, False),
                           first, count, False, XA_CARDINAL, &type, &format, &items, &remaining,
                           &data) == Success &&
        data && type == XA_CARDINAL && format == 32) {
        // Format 32 comes as longs.
        const auto* longs = reinterpret_cast<const long*>(data);
        values.assign(longs, longs + items);
    }
    if (data) XFree(data);
    return values;
}

// The current desktop's work area; empty when the window manager publishes none.
Bounds publishedWorkArea(Display* display) {
    const std::vector<long> desktop = rootCardinals(display, "_NET_CURRENT_DESKTOP", 0, 1);
    // With no current desktop published, desktop 0 is read.
    const long index = desktop.empty() ? 0 : desktop[0];
    // Each desktop takes four CARDINALs (x, y, width, height), so desktop 2 starts at offset 8.
    const std::vector<long> area = rootCardinals(display, "_NET_WORKAREA", index * 4, 4);
    if (area.size() != 4) return {};
    return {float(area[0]), float(area[1]), float(area[2]), float(area[3])};
}

std::vector<Bounds> monitors(Display* display) {
    std::vector<Bounds> found;
    // An empty list makes monitorAt fall back to the root window.
    if (!XineramaIsActive(display)) return found;
    int count = 0;
    XineramaScreenInfo* screens = XineramaQueryScreens(display, &count);
    for (int i = 0; i < count; ++i)
        found.emplace_back(float(screens[i].x_org), float(screens[i].y_org),
                           float(screens[i].width), float(screens[i].height));
    if (screens) XFree(screens);
    return found;
}

float squaredDistance(const Bounds& bounds, Point point) {
    // Each axis gives zero when the point lies within the span, else the gap to the nearer edge;
    // for example x 1930 against a monitor from 0 to 1920 gives dx 10.
    const float dx = std::max({bounds.x - point.x, 0.0f, point.x - bounds.right()});
    const float dy = std::max({bounds.y - point.y, 0.0f, point.y - bounds.bottom()});
    return dx * dx + dy * dy;
}

Bounds monitorAt(Display* display, Point point) {
    const std::vector<Bounds> list = monitors(display);
    if (list.empty()) return rootBounds(display);
    Bounds shown;
    for (const Bounds& monitor : list)
        if (monitor.contains(point))
            shown = shown.isEmpty() ? monitor : shown.intersection(monitor);
    if (!shown.isEmpty()) return shown;
    float nearest = std::numeric_limits<float>::max();
    for (const Bounds& monitor : list) {
        const float distance = squaredDistance(monitor, point);
        // Strict less keeps the earlier monitor on a tie.
        if (distance < nearest) {
            nearest = distance;
            shown = monitor;
        }
    }
    return shown;
}

} // namespace

Bounds workAreaAt(Display* display, Point point) {
    const Bounds monitor = monitorAt(display, point);
    const Bounds published = publishedWorkArea(display);
    // A published area that misses this monitor intersects to empty, and the whole monitor is used
    // instead.
    const Bounds area = published.isEmpty() ? monitor : published.intersection(monitor);
    return area.isEmpty() ? monitor : area;
}

Point pointerPosition(Display* display) {
    Window root = 0;
    Window child = 0;
    int x = 0;
    int y = 0;
    int windowX = 0;
    int windowY = 0;
    unsigned mask = 0;
    if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &windowX,
                       &windowY, &mask))
        return {};
    return {float(x), float(y)};
}

} // namespace kit::detail
