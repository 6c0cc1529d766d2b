#pragma once

#include "installer/UniqueFd.h"
#include "platform/gui/ui/event_timer.h"

#include <filesystem>
#include <functional>
#include <string>
#include <sys/types.h>

namespace ovinstaller::platform {

// Opens a web ("https://", "http://") or mail ("mailto:") link with the user's default handler
// through xdg-open, started without a shell from an argument vector, so the link is one argument
// whatever it holds. Other links are refused. Run as root, the installer opens the link as the
// user who started it through sudo or pkexec (SUDO_UID, PKEXEC_UID), with that user's rights,
// groups and home, never as root. True when xdg-open was started; false when the link cannot be
// opened here, for example as root without such a user.
bool shellOpen(const std::string& link);

// The folder dialog (zenity --file-selection --directory), run as a child process and watched
// from the GUI thread's event loop, so the installer stays responsive while it is open. One per
// process; GUI thread only.
class FolderPicker : public kit::EventTimer {
public:
    using Callback = std::function<void(std::filesystem::path)>;

    using ProblemCallback = std::function<void(const std::string& message)>;

    // Returns at once; the dialog opens on the next tick of the event loop, starting in `start`,
    // and `callback` receives the chosen folder, or an empty path when the user cancels or no
    // dialog can be shown. When none can be shown, `onProblem` (may be empty) first receives the
    // sentence for the user. A later pick replaces an earlier one that has not answered yet: its
    // dialog is closed and its callbacks dropped.
    static void pick(const std::filesystem::path& start, Callback callback,
                     ProblemCallback onProblem = {});

    ~FolderPicker() override;
    void timerCallback() override;

private:
    FolderPicker() = default;
    static FolderPicker& instance();

    void launch();
    void poll();
    void closeDialog();
    void deliver(std::filesystem::path folder);
    void fail(int error);

    std::string defaultPath_;
    Callback callback_;
    ProblemCallback onProblem_;
    pid_t child_ = -1;
    UniqueFd output_; // the dialog's standard output
    std::string reply_;
};

// Paths are UTF-8 text on this system: the conversions are the identity.
[[nodiscard]] std::string pathToUtf8(const std::filesystem::path& path);
[[nodiscard]] std::filesystem::path utf8ToPath(const std::string& text);

// The platform's name as the header shows it.
[[nodiscard]] const char* platformName();

} // namespace ovinstaller::platform
