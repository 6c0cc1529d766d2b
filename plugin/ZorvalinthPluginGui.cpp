#include "plugin/ZorvalinthPluginGui.h"

#include "controls/ResizeGrip.h"
#include "editor/ZorvalinthEditor.h"
#include "plugin/ZorvalinthPlugin.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

namespace zorvalinth {
namespace {

constexpr const char* kStandaloneWrapperName = "CLAP-Wrapper-As-Standalone";
constexpr int kMinWidth = 500;  // pixels at scale 1
constexpr int kMaxWidth = 2000; // pixels at scale 1
// What a stored size leaves of the screen's work area for the host window's title bar and
// frame, in pixels at scale 1.
constexpr int kFrameAllowance = 48;
constexpr float kScaleTolerance = 0.001f;

int roundToInt(double value) {
    return int(std::lround(value));
}

} // namespace

ZorvalinthPluginGui::ZorvalinthPluginGui(ZorvalinthPlugin& plugin,
                                         const clap::helpers::HostProxy& host)
    : plugin_(plugin), host_(host), keeper_(host) {}

ZorvalinthPluginGui::~ZorvalinthPluginGui() {
    // The plug-in is going: no flush can follow, so the host is not asked for one.
    closeEditor();
}

bool ZorvalinthPluginGui::isApiSupported(const char* api, bool floating) const noexcept {
    return !floating && std::strcmp(api, CLAP_WINDOW_API_X11) == 0;
}

bool ZorvalinthPluginGui::create(const char* api, bool floating) {
    (void)api; // hosts ask isApiSupported first
    if (floating) return false;
    if (editor_) return true;
    // Without both hooks the window would never be drawn again or hear its events.
    if (!host_.canUseTimerSupport() || !host_.canUsePosixFdSupport()) {
        host_.log(CLAP_LOG_WARNING,
                  "Zorvalinth opens no editor: the host offers no timer-support or "
                  "posix-fd-support, which drive the editor's window on Linux");
        return false;
    }

    const clap_host_t* host = host_.host();
    const std::string name = host_.name();
    std::string hostLabel = name;
    if (!name.empty() && host->version && *host->version)
        hostLabel += std::string(" ") + host->version;
    const bool standalone = name == kStandaloneWrapperName;

    editor_ =
        makeEditor(plugin_.rig(), plugin_.presetSession(), plugin_.meters(), plugin_.midiActivity(),
                   plugin_.noteQueue(), plugin_.midiFilter(), plugin_.gestureLoop(), standalone,
                   &plugin_.settings(), &plugin_.mtsTuning(), hostLabel);
    if (!watchTimers()) {
        host_.log(CLAP_LOG_WARNING, "Zorvalinth opens no editor: the host refused its timer");
        editor_.reset();
        return false;
    }
    editor_->log = [this](const std::string& line) {
        host_.log(CLAP_LOG_WARNING, ("Zorvalinth's editor, " + line).c_str());
    };
    editor_->note = [this](const std::string& line) {
        host_.log(CLAP_LOG_INFO, ("Zorvalinth's editor, " + line).c_str());
    };
    editorScale_ = editor_->dpiScale();
    restoreStoredSize();
    if (hostScale_ > 0) setEditorScale(hostScale_);
    installResizeHook();
    afterEditorCall();
    return true;
}

bool ZorvalinthPluginGui::watchTimers() {
    if (!wakeup_) wakeup_ = std::make_unique<kit::TimerDescriptor>();
    if (wakeup_->fd() >= 0 && host_.registerFd(wakeup_->fd(), CLAP_POSIX_FD_READ)) {
        wakeupWatched_ = true;
        return true;
    }
    if (host_.registerTimer(kit::ApplicationWindow::kFrameIntervalMs, timerId_)) return true;
    timerId_ = CLAP_INVALID_ID;
    return false;
}

void ZorvalinthPluginGui::unwatchTimers() noexcept {
    if (wakeupWatched_) host_.unregisterFd(wakeup_->fd());
    wakeupWatched_ = false;
    if (timerId_ != CLAP_INVALID_ID) host_.unregisterTimer(timerId_);
    timerId_ = CLAP_INVALID_ID;
}

void ZorvalinthPluginGui::armWakeup() const noexcept {
    if (wakeupWatched_) wakeup_->arm();
}

void ZorvalinthPluginGui::restoreStoredSize() {
    const ovclap::Globals& settings = plugin_.settings();
    int w = settings.getInt("uiWidth", 0);
    int h = settings.getInt("uiHeight", 0);
    if (w <= 0 || h <= 0) return;
    const int percent = settings.getInt("uiScale", roundToInt(editorScale_ * 100.0));
    if (percent > 0) {
        w = roundToInt(w * double(editorScale_) / (percent / 100.0));
        h = roundToInt(h * double(editorScale_) / (percent / 100.0));
    }
    constrainSize(w, h);
    fitScreen(w, h);
    resizeEditor(w, h);
}

void ZorvalinthPluginGui::fitScreen(int& width, int& height) const {
    // Before the window exists, the screen it opens on is the one the user is pointing at.
    const kit::Bounds area = kit::ApplicationWindow::pointerWorkArea();
    if (area.isEmpty()) return;
    const double allowance = kFrameAllowance * double(editorScale_);
    const double roomWidth = area.width - allowance;
    const double roomHeight = area.height - allowance;
    if (width <= roomWidth && height <= roomHeight) return;
    width = int(std::max(0.0, std::floor(std::min(roomWidth, roomHeight * kAspect))));
    height = 0; // from the width
    constrainSize(width, height);
}

void ZorvalinthPluginGui::installResizeHook() {
    editor_->onResizeRequest = [this] {
        if (hostResizing_) return;
        if (host_.canCheckThreads() && host_.isMainThread()) {
            requestEditorResize();
            return;
        }
        resizePending_.store(true);
        host_.requestCallback();
    };
    // A grip drag asks for a size at every step; the size it ends at is stored, once.
    editor_->onResizeEnd = [this] { saveSize(editorWidth(), editorHeight()); };
}

void ZorvalinthPluginGui::unwatchConnection() noexcept {
    if (fd_ >= 0) host_.unregisterFd(fd_);
    fd_ = -1;
}

void ZorvalinthPluginGui::noticeClosedWindow() {
    if (!attached_ || editor_->isOpen()) return;
    attached_ = false;
    windowGone_ = true;
    host_.requestCallback();
    // Told at once: a host may never call back. It must destroy the editor, which it may do
    // within this call.
    host_.guiClosed(true);
}

void ZorvalinthPluginGui::destroy() noexcept {
    closeEditor();
    // What the editor entered as it went (a field left without Enter) waits for the host like
    // any other edit; hosts may flush or process after destroy.
    afterEditorCall();
}

void ZorvalinthPluginGui::closeEditor() noexcept {
    attached_ = false;
    windowGone_ = false;
    unwatchConnection();
    unwatchTimers();
    if (editor_) editor_->close();
    editor_.reset();
}

bool ZorvalinthPluginGui::setScale(double scale) {
    if (!(scale > 0)) return false;
    hostScale_ = float(scale);
    if (editor_ && !editor_->isOpen()) setEditorScale(hostScale_);
    afterEditorCall();
    return true;
}

int ZorvalinthPluginGui::editorWidth() const {
    return editor_ ? editor_->nativeWidth() : 0;
}

int ZorvalinthPluginGui::editorHeight() const {
    return editor_ ? editor_->nativeHeight() : 0;
}

bool ZorvalinthPluginGui::getSize(uint32_t& width, uint32_t& height) {
    if (!editor_) return false;
    width = uint32_t(editorWidth());
    height = uint32_t(editorHeight());
    return true;
}

bool ZorvalinthPluginGui::getResizeHints(clap_gui_resize_hints_t& hints) {
    if (!editor_) return false;
    const float fixed = editor_->fixedAspectRatio();
    hints.can_resize_horizontally = true;
    hints.can_resize_vertically = true;
    hints.preserve_aspect_ratio = fixed != 0.0f; // NaN counts as fixed
    hints.aspect_ratio_width = hints.preserve_aspect_ratio ? 1080 : 0;
    hints.aspect_ratio_height = hints.preserve_aspect_ratio ? 750 : 0;
    return true;
}

void ZorvalinthPluginGui::substituteEcho(int& width, int& height) const noexcept {
    if (preScaleWidth_ != 0 && width == preScaleWidth_ && height == preScaleHeight_) {
        width = editorWidth();
        height = editorHeight();
    }
}

bool ZorvalinthPluginGui::adjustSize(uint32_t& width, uint32_t& height) {
    if (!editor_) return false;
    int w = int(std::min<uint32_t>(width, INT32_MAX));
    int h = int(std::min<uint32_t>(height, INT32_MAX));
    substituteEcho(w, h);
    constrainSize(w, h);
    width = uint32_t(w);
    height = uint32_t(h);
    return true;
}

bool ZorvalinthPluginGui::setSize(uint32_t width, uint32_t height) {
    if (!editor_) return false;
    int w = int(std::min<uint32_t>(width, INT32_MAX));
    int h = int(std::min<uint32_t>(height, INT32_MAX));
    substituteEcho(w, h);
    // The answer tells the host whether the editor now has the size it asked for, so a size the
    // editor cannot take as it is (zero, past the limits, off the shape: a host that skipped
    // adjustSize) is refused and changes nothing. Past the largest, its picture alone could take
    // gigabytes, and X windows end at 32767 pixels.
    if (!isEditorSize(w, h)) return false;
    // Only a size the shown editor did not have is the user's: a host also lays the editor out
    // before its window shows, and sets the size it was given (as it opens the editor, or after
    // the editor asked for one), neither of which stores anything. During a grip drag the host
    // follows the grip, whose end stores the size.
    const bool resized = editor_->isOpen() && !editor_->grip().isDragging() &&
                         (w != editorWidth() || h != editorHeight());
    hostResizing_ = true;
    resizeEditor(w, h);
    hostResizing_ = false;
    if (resized) saveSize(w, h);
    afterEditorCall();
    return true;
}

bool ZorvalinthPluginGui::setParent(const clap_window_t& window) {
    if (!editor_) return false;
    if (std::strcmp(window.api, CLAP_WINDOW_API_X11) != 0 || window.x11 == 0) return false;
    const int width = editorWidth();
    const int height = editorHeight();
    unwatchConnection();
    attached_ = editor_->attachToParent(window.x11);
    if (!attached_) {
        host_.log(CLAP_LOG_ERROR, "Zorvalinth could not open its editor window in the host's");
        return false;
    }
    // The kit opens the window at the display's density; the size stays the one the host knows
    // until a scale change below.
    editor_->setNativeSize(width, height);
    if (host_.registerFd(editor_->connectionFd(), CLAP_POSIX_FD_READ | CLAP_POSIX_FD_ERROR))
        fd_ = editor_->connectionFd();
    else
        host_.log(CLAP_LOG_WARNING, "Zorvalinth's editor: the host refused the X11 connection's "
                                    "file descriptor; input reaches it only at timer ticks");
    const float display = editor_->displayScale();
    if (std::abs(display - editorScale_) >= kScaleTolerance) {
        preScaleWidth_ = width;
        preScaleHeight_ = height;
        setEditorScale(display);
        host_.guiRequestResize(uint32_t(editorWidth()), uint32_t(editorHeight()));
        host_.requestCallback();
    }
    afterEditorCall();
    return true;
}

void ZorvalinthPluginGui::onTimer(clap_id timerId) {
    if (keeper_.onTimer(timerId) || !editor_ || timerId != timerId_) return;
    // Events Xlib already read from the socket leave the descriptor quiet: take them here too.
    editor_->processQueuedEvents();
    afterEditorEvents();
}

void ZorvalinthPluginGui::onPosixFd(int fd, clap_posix_fd_flags_t flags) {
    (void)flags;
    if (!editor_) return;
    if (fd == fd_)
        editor_->processPendingEvents();
    else if (wakeupWatched_ && fd == wakeup_->fd())
        editor_->processQueuedEvents(); // as in onTimer
    else
        return;
    afterEditorEvents();
}

void ZorvalinthPluginGui::afterEditorEvents() {
    noticeClosedWindow();
    // The timers due run now, and the frame an event asked for goes out here when the frame
    // pace allows it; unless the host destroyed the editor as it learnt that its window ended.
    if (editor_) editor_->timerTick();
    afterEditorCall();
}

void ZorvalinthPluginGui::afterEditorCall() const noexcept {
    armWakeup();
    keeper_.noticeChanges();
    // A host that is not processing drains the editor's gestures only in a flush it was asked
    // for; one that is processing takes them with the next block either way.
    if (plugin_.rig().hasHostEvents()) host_.paramsRequestFlush();
}

void ZorvalinthPluginGui::onMainThread() {
    if (windowGone_) {
        // The window ended by itself, and the host, told so, has not destroyed the editor yet:
        // it stops watching the connection's descriptor, which stays open until the editor goes,
        // and the timers.
        windowGone_ = false;
        unwatchConnection();
        unwatchTimers();
    }
    if (preScaleWidth_ != 0) {
        preScaleWidth_ = 0;
        preScaleHeight_ = 0;
        if (editor_) host_.guiRequestResize(uint32_t(editorWidth()), uint32_t(editorHeight()));
    }
    if (resizePending_.exchange(false) && editor_) requestEditorResize();
    keeper_.onMainThread();
    afterEditorCall();
}

std::pair<int, int> ZorvalinthPluginGui::widthLimits() const noexcept {
    return {roundToInt(kMinWidth * double(editorScale_)),
            roundToInt(kMaxWidth * double(editorScale_))};
}

bool ZorvalinthPluginGui::isEditorSize(int width, int height) const noexcept {
    const auto [low, high] = widthLimits();
    // The height to a pixel either way: the grip keeps the integer part, constrainSize rounds.
    return width >= low && width <= high && std::abs(height - width / kAspect) < 1.0;
}

void ZorvalinthPluginGui::constrainSize(int& width, int& height) const noexcept {
    const auto [low, high] = widthLimits();
    // In double: a huge host height must not overflow before the limits apply.
    const double wide = std::trunc(height * kAspect);
    const double w = std::max(double(width), wide);
    width = w > high ? high : w < low ? low : int(w);
    height = roundToInt(width / kAspect);
}

void ZorvalinthPluginGui::setEditorScale(float scale) {
    if (!editor_ || !(scale > 0) || std::abs(scale - editorScale_) < kScaleTolerance) return;
    int w = roundToInt(editorWidth() * double(scale) / editorScale_);
    int h = roundToInt(editorHeight() * double(scale) / editorScale_);
    editorScale_ = scale;
    // Before attachment the editor's density is ours to choose; after, it is the display's.
    if (!editor_->isOpen()) editor_->setDpiScale(scale);
    constrainSize(w, h);
    hostResizing_ = true;
    resizeEditor(w, h);
    hostResizing_ = false;
}

void ZorvalinthPluginGui::resizeEditor(int width, int height) {
    if (editor_) editor_->setNativeSize(width, height);
}

void ZorvalinthPluginGui::requestEditorResize() {
    host_.guiRequestResize(uint32_t(editorWidth()), uint32_t(editorHeight()));
}

void ZorvalinthPluginGui::saveSize(int width, int height) {
    ovclap::Globals& settings = plugin_.settings();
    // Kept on the shape and within the limits: the next editor opens at what is stored here.
    if (width > 0 && height > 0) constrainSize(width, height);
    // What became of it stays with the store (Globals::lastChange), which the settings page tells.
    (void)settings.setUiSize(width, height, roundToInt(editorScale_ * 100.0));
}

} // namespace zorvalinth
