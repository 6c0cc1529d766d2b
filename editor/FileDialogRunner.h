// The editor's one open-file dialog at a time, answered asynchronously.
#pragma once

#include "platform/os/FileDialog.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace zorvalinth {

// Starts the desktop's dialog and hands the chosen file to a callback when the user closes it,
// without blocking the host's main thread: the dialog's output descriptor is given to the
// plug-in's window glue (watchFd), which calls poll() when it becomes readable; the editor's
// tick polls as well, so a host that refuses the descriptor only delays the answer. Destroying
// the runner closes a dialog still open. Main thread only.
class FileDialogRunner {
public:
    using Pick = std::function<void(const std::filesystem::path&)>;
    using Hook = std::function<void(const ovos::FileDialogRequest&, Pick)>;

    FileDialogRunner() = default;
    ~FileDialogRunner();
    FileDialogRunner(const FileDialogRunner&) = delete;
    FileDialogRunner& operator=(const FileDialogRunner&) = delete;

    // Replaces the real dialog (tests): receives the request and the callback to answer with.
    Hook hook;
    // Set by the window glue: registers and unregisters a descriptor with the host.
    std::function<bool(int fd)> watchFd;
    std::function<void(int fd)> unwatchFd;

    // Opens the dialog; `pick` runs later with the chosen file, and not at all on cancel. False,
    // with `error` saying why, when no dialog can be shown. A dialog already open stays the
    // only one: the call then does nothing and returns true.
    bool open(const ovos::FileDialogRequest& request, Pick pick, std::string& error);
    // Takes the dialog's answer when it has one.
    void poll();
    [[nodiscard]] bool isOpen() const noexcept { return dialog_ != nullptr; }
    [[nodiscard]] int fd() const noexcept { return dialog_ ? dialog_->fd() : -1; }

private:
    void release();

    std::unique_ptr<ovos::OpenFileDialog> dialog_;
    Pick pick_;
    int watched_ = -1;
};

} // namespace zorvalinth
