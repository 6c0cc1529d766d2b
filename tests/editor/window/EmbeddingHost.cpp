#include "EmbeddingHost.h"

#include <X11/Xutil.h>

#include <poll.h>

#include <chrono>
#include <thread>

namespace zvtest {
namespace {

std::int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

EmbeddingHost::EmbeddingHost() {
    display = XOpenDisplay(nullptr);
    if (!display) return;
    parent =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1200, 900, 0, 0, 0x102030);
    XMapWindow(display, parent);
    XSync(display, False);
    FakeHost::Offer offer;
    offer.gui = offer.timerSupport = offer.posixFdSupport = true;
    host = std::make_unique<FakeHost>(offer);
    object = new zorvalinth::ZorvalinthPlugin(host->host());
    plugin = object->clapPlugin();
    plugin->init(plugin);
    gui = static_cast<const clap_plugin_gui_t*>(plugin->get_extension(plugin, CLAP_EXT_GUI));
}

EmbeddingHost::~EmbeddingHost() {
    if (plugin) plugin->destroy(plugin);
    if (!display) return;
    if (parent) XDestroyWindow(display, parent);
    XCloseDisplay(display);
}

bool EmbeddingHost::open() {
    if (!gui->create(plugin, CLAP_WINDOW_API_X11, false)) return false;
    gui->set_size(plugin, 1080, 750);
    const clap_window_t window{CLAP_WINDOW_API_X11, {.x11 = parent}};
    return gui->set_parent(plugin, &window);
}

bool EmbeddingHost::pumpUntil(const std::function<bool()>& done, int timeoutMs) {
    const std::int64_t deadline = nowMs() + timeoutMs;
    std::int64_t nextTick = 0;
    while (nowMs() < deadline) {
        host->fireReadyFds(plugin, 2);
        if (nowMs() >= nextTick) {
            host->fireTimers(plugin);
            nextTick = nowMs() + 16;
        }
        if (done()) return true;
        XSync(display, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

void EmbeddingHost::pumpFor(int ms, const std::function<void()>& each) {
    const std::int64_t until = nowMs() + ms;
    pumpUntil([&] {
        each();
        return nowMs() >= until;
    });
}

std::vector<Window> EmbeddingHost::children() const {
    Window rootReturn = 0;
    Window parentReturn = 0;
    Window* list = nullptr;
    unsigned count = 0;
    std::vector<Window> out;
    if (XQueryTree(display, parent, &rootReturn, &parentReturn, &list, &count)) {
        out.assign(list, list + count);
        if (list) XFree(list);
    }
    return out;
}

std::uint32_t EmbeddingHost::pixelOf(Window window, int x, int y) const {
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return 0;
    const auto pixel = std::uint32_t(XGetPixel(image, 0, 0)) & 0xffffffu;
    XDestroyImage(image);
    return pixel;
}

void EmbeddingHost::send(Window window, int type, int x, int y, unsigned state) {
    XEvent event{};
    const auto fill = [&](auto& e) {
        e.type = type;
        e.window = window;
        e.x = x;
        e.y = y;
        e.state = state;
        e.same_screen = True;
    };
    if (type == MotionNotify) {
        fill(event.xmotion);
    } else {
        fill(event.xbutton);
        event.xbutton.button = Button1;
    }
    XSendEvent(display, window, True, NoEventMask, &event);
    XFlush(display);
}

} // namespace zvtest
