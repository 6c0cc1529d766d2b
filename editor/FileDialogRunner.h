// The editor's one open-file dialog at a time, answered asynchronously.
#pragma once

#include "platform/os/FileDialog.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>

namespace zorvalinth {

// Starts the desktop's dialog and hands the chosen file to a callback when the user closes it,
// without blocking the host's main thread: the editor's tick polls the dialog's output, so the
// answer arrives within a tick and the host's descriptor table never changes while the editor
// runs. Destroying the runner closes a dialog still open. Main thread only.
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

    // Opens the dialog; `pick` runs later with the chosen file, and not at all on cancel. The
    // system's reason when no dialog can be shown (no_such_file_or_directory: no dialog program).
    // A dialog already open stays the only one: the call then does nothing.
    [[nodiscard]] std::error_code open(const ovos::FileDialogRequest& request, Pick pick);
    // Takes the dialog's answer when it has one.
    void poll();
    [[nodiscard]] bool isOpen() const noexcept { return dialog_ != nullptr; }

private:
    void release();

    std::unique_ptr<ovos::OpenFileDialog> dialog_;
    Pick pick_;
};

} // namespace zorvalinth
