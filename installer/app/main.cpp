// zv-installer: installs the plug-in, the standalone program and the factory presets.
#include "installer/Product.h"
#include "installer/ui/InstallerWindow.h"
#include "platform/commandline/CommandLine.h"
#include "platform/gui/window/window_program.h"
#include "platform/os/HeldTemporary.h"
#include "platform/os/SharedFile.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>

namespace {

// What --help says besides the usage: what the installer does and where it puts it.
std::string about() {
    char text[1024];
    std::snprintf(text, sizeof text,
                  "zv-installer: the %s %s installer. In its window it installs what it\n"
                  "carries: the CLAP plug-in and the factory presets (and the standalone program\n"
                  "when the build has one).\n"
                  "\n"
                  "Run as yourself it installs into your own folders: ~/.clap, ~/.local/bin and\n"
                  "the preset library in $XDG_DATA_HOME/Ostrova/%s/Presets (~/.local/share\n"
                  "by default). Run as root (sudo, pkexec) it installs for every user of the\n"
                  "machine: /usr/lib/clap, /usr/local/bin and the preset library in\n"
                  "/usr/local/share/Ostrova/%s/Presets. It needs an X display for its\n"
                  "window and writes nothing without one.\n",
                  ovinstaller::kProductName, ovinstaller::kProductVersion,
                  ovinstaller::kProductName, ovinstaller::kProductName);
    return text;
}

} // namespace

int main(int argc, char** argv) {
    // Ctrl-C, SIGTERM or SIGHUP remove the payload's staging folder and the temporaries of an
    // install under way, as a killed run's are removed at the next start.
    ovos::removeTemporariesOnTermination();
    // It takes no options but --help: anything else is refused before a window opens.
    const ovcli::CommandLine line(argc, argv, "zv-installer", {}, {""}, about());
    if (line.stop()) return ovcli::end(*line.stop());
    const std::string title = std::string(ovinstaller::kProductName) + " Installer";
    // Nothing is written (payload, settings, clear-up) unless the window can open.
    if (!kit::ApplicationWindow::canShow()) {
        std::fprintf(stderr, "%s: no X display to open the window on\n", title.c_str());
        return 1;
    }
    // Installed for the whole machine, every file must be readable by every user, whatever
    // umask sudo or pkexec passed on from the user who started the installer.
    if (ovinstaller::currentScope() == ovinstaller::InstallScope::System) ::umask(022);
    // Ctrl-C, SIGTERM or SIGHUP, a lost display or the window destroyed close it as the user
    // does (an install under way finishes first); a second signal ends it at once.
    kit::WindowProgram program;
    ovinstaller::InstallerWindow window;
    window.setTitle(title);
    window.setWindowClass("zv-installer");
    window.setBounds(0, 0, 600, 600);
    window.setFixedAspectRatio(true);
    window.setMinimumSize(400, 400);
    if (!program.show(window)) {
        std::fprintf(stderr, "%s: no X display to open the window on\n", title.c_str());
        return 1;
    }
    program.runEventLoop(window);
    // Closed with an install waiting for a preset another program holds, or with a destination
    // that waits for the settings file: said, and the run fails.
    const std::string unfinished = window.stopInstall();
    if (!unfinished.empty())
        std::fprintf(stderr, "%s: %s\n", kit::WindowProgram::kName, unfinished.c_str());
    const bool unsaved = ovos::sayUnsavedChanges(kit::WindowProgram::kName);
    return unfinished.empty() && !unsaved ? 0 : 1;
}
