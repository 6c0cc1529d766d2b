/*
 * Opens its own connection to the X server, reads the window's whole area back as one image and
 * copies it pixel by pixel into an opaque bitmap, returning an empty one when any step fails.
 */
#include "tools/kitshot/x11_capture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace kitshot {

kit::Bitmap captureWindow(std::uint64_t window) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return {};
    // A display lost meanwhile fails the capture and ends nothing (Xlib's own handler exits).
    XSetIOErrorExitHandler(
        display, [](Display*, void*) {}, nullptr);
    kit::Bitmap bitmap;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, Window(window), &attributes)) {
        XImage* image = XGetImage(display, Window(window), 0, 0, unsigned(attributes.width),
                                  unsigned(attributes.height), AllPlanes, ZPixmap);
        if (image) {
            bitmap = kit::Bitmap(attributes.width, attributes.height);
            for (int y = 0; y < attributes.height; ++y) {
                for (int x = 0; x < attributes.width; ++x)
                    bitmap.pixels()[y * attributes.width + x] =
                        0xff000000u | (std::uint32_t(XGetPixel(image, x, y)) & 0xffffffu);
            }
            XDestroyImage(image);
        }
    }
    XCloseDisplay(display);
    return bitmap;
}

} // namespace kitshot
