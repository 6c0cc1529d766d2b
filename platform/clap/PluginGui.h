#pragma once

#include "platform/clap/ext.h"

namespace clap::helpers {

// The editor side of a plug-in: the operations behind clap.gui and behind the Linux main-loop
// hooks (clap.timer-support, clap.posix-fd-support) that drive the editor's window. A plug-in
// that has an editor hands one to its Plugin base (Plugin::gui); the base checks each host call
// (thread, arguments, create before use) and forwards it here. Main thread only.
class PluginGui {
public:
    virtual ~PluginGui() = default;

    [[nodiscard]] virtual bool isApiSupported(const char* api, bool floating) const noexcept = 0;
    // Called only while no editor exists.
    virtual bool create(const char* api, bool floating) = 0;
    // Called only after a successful create.
    virtual void destroy() noexcept = 0;
    // The operations below are called only while an editor exists.
    virtual bool setScale(double scale) = 0;
    virtual bool getSize(uint32_t& width, uint32_t& height) = 0;
    [[nodiscard]] virtual bool canResize() const noexcept = 0;
    virtual bool getResizeHints(clap_gui_resize_hints_t& hints) = 0;
    virtual bool adjustSize(uint32_t& width, uint32_t& height) = 0;
    virtual bool setSize(uint32_t width, uint32_t height) = 0;
    // `window` has a non-null api.
    virtual bool setParent(const clap_window_t& window) = 0;

    // A registered timer or file descriptor is due; also called after close.
    virtual void onTimer(clap_id timerId) = 0;
    virtual void onPosixFd(int fd, clap_posix_fd_flags_t flags) = 0;
    // The host's answer to request_callback.
    virtual void onMainThread() = 0;
};

} // namespace clap::helpers
