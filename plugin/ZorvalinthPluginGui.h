#pragma once

#include "platform/clap/HostProxy.h"
#include "platform/clap/PluginGui.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace zorvalinth {

class ZorvalinthEditor;
class ZorvalinthPlugin;

// The plug-in's editor hosting: answers the host's GUI calls, keeps the editor on the fixed
// 1080:750 shape within scale-dependent limits, follows scale changes from the host or the
// display, passes the editor's resize wishes to the host and remembers size and scale in the
// settings. On this platform the editor is an X11 child of the host's window, driven from the
// host's main loop: one host timer at the kit's frame pace runs the kit's timers (a firing with
// none due costs little) and the X connection's file descriptor brings its events. The timer is
// registered in create and the descriptor in setParent, both given back in destroy: hosts walk
// their tables while they call onTimer and onPosixFd, so neither callback ever changes them.
// Main thread only, except the resize hook's flag.
class ZorvalinthPluginGui final : public clap::helpers::PluginGui {
public:
    static constexpr double kAspect = 1080.0 / 750.0;

    ZorvalinthPluginGui(ZorvalinthPlugin& plugin, const clap::helpers::HostProxy& host);
    ~ZorvalinthPluginGui() override;

    [[nodiscard]] bool isApiSupported(const char* api, bool floating) const noexcept override;
    bool create(const char* api, bool floating) override;
    void destroy() noexcept override;
    bool setScale(double scale) override;
    bool getSize(uint32_t& width, uint32_t& height) override;
    [[nodiscard]] bool canResize() const noexcept override { return true; }
    bool getResizeHints(clap_gui_resize_hints_t& hints) override;
    bool adjustSize(uint32_t& width, uint32_t& height) override;
    bool setSize(uint32_t width, uint32_t height) override;
    bool setParent(const clap_window_t& window) override;
    void onTimer(clap_id timerId) override;
    void onPosixFd(int fd, clap_posix_fd_flags_t flags) override;
    void onMainThread() override;

    // Keeps a size on the 1.44 shape within lround(500 s)..lround(2000 s) pixels at the editor
    // scale s; the height follows the width.
    void constrainSize(int& width, int& height) const noexcept;
    [[nodiscard]] ZorvalinthEditor* editor() const noexcept { return editor_.get(); }
    [[nodiscard]] float editorScale() const noexcept { return editorScale_; }

private:
    void setEditorScale(float scale);
    void resizeEditor(int width, int height);
    void requestEditorResize();
    // Asks the host for a parameter flush while the editor's changes wait for it.
    void requestFlushForEdits();
    void saveSize(int width, int height);
    // The host's size, or the editor's while the host still answers with the size it knew
    // before a display-scale change.
    void substituteEcho(int& width, int& height) const noexcept;
    [[nodiscard]] int editorWidth() const;
    [[nodiscard]] int editorHeight() const;
    void restoreStoredSize();
    void installResizeHook();
    void unwatchConnection() noexcept;

    ZorvalinthPlugin& plugin_;
    const clap::helpers::HostProxy& host_;
    std::unique_ptr<ZorvalinthEditor> editor_;
    float editorScale_ = 1.0f;
    float hostScale_ = 0.0f; // 0: the host never set one
    int preScaleWidth_ = 0;  // 0: no display-scale change waits for the host
    int preScaleHeight_ = 0;
    std::atomic<bool> resizePending_{false};
    bool hostResizing_ = false;
    clap_id timerId_ = CLAP_INVALID_ID; // at the kit's frame pace while an editor exists
    int fd_ = -1;                       // registered with the host while >= 0
};

} // namespace zorvalinth
