// The desktop's open-file dialog, run as a separate program so the host's main thread never
// waits for the user.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace ovos {

// What the dialog asks for.
struct FileDialogRequest {
    std::string title;
    std::string filterName;              // shown in the dialog's filter list
    std::string filterPattern;           // file extension without the dot
    std::filesystem::path defaultFolder; // empty: the dialog's own choice
    unsigned long owner = 0; // X11 window of the asker; 0 for none (the dialog opens on its own)
};

// What the user is told when the dialog program is not installed: "No file dialog: install
// zenity to <purpose>." The plug-in's Settings page and the installer say it alike.
[[nodiscard]] std::string noFileDialogMessage(const std::string& purpose);

// The argument vector the dialog program is started with (program name first). Every value
// travels as one argument of its own, so no text in the request can add options or commands.
[[nodiscard]] std::vector<std::string> fileDialogArguments(const FileDialogRequest& request);

// One open-file dialog while it runs: zenity started with posix_spawnp (no shell), its output
// read through a non-blocking pipe. The owner watches fd() (the host's descriptor support or a
// timer) and calls poll() when it may be readable. Main thread only.
class OpenFileDialog {
public:
    // Starts the dialog; null, with the system's reason in `error`, when it cannot run (zenity
    // missing: no_such_file_or_directory).
    [[nodiscard]] static std::unique_ptr<OpenFileDialog> start(const FileDialogRequest& request,
                                                               std::error_code& error);
    // A dialog still open is closed and its process reaped.
    ~OpenFileDialog();
    OpenFileDialog(const OpenFileDialog&) = delete;
    OpenFileDialog& operator=(const OpenFileDialog&) = delete;

    // The child's output, open until destruction.
    [[nodiscard]] int fd() const noexcept { return fd_; }
    // Reads what arrived without blocking; true once the dialog has ended (picked() then holds
    // the chosen file, empty when the user cancelled).
    bool poll();
    [[nodiscard]] bool finished() const noexcept { return pid_ < 0; }
    [[nodiscard]] const std::filesystem::path& picked() const noexcept { return picked_; }

private:
    OpenFileDialog(pid_t pid, int fd) : pid_(pid), fd_(fd) {}
    void finish();

    pid_t pid_;
    int fd_;
    std::string output_;
    std::filesystem::path picked_;
};

} // namespace ovos
