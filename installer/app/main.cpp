// zv-installer: installs the plug-in, the standalone program and the factory presets.
#include "installer/Product.h"
#include "installer/ui/InstallerWindow.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>

int main() {
    // Installed for the whole machine, every file must be readable by every user, whatever
    // umask sudo or pkexec passed on from the user who started the installer.
    if (ovinstaller::currentScope() == ovinstaller::InstallScope::System) ::umask(022);
    const std::string title = std::string(ovinstaller::kProductName) + " Installer";
    ovinstaller::InstallerWindow window;
    window.setTitle(title);
    window.setWindowClass("zv-installer");
    window.setBounds(0, 0, 600, 600);
    window.setFixedAspectRatio(true);
    window.setMinimumSize(400, 400);
    if (!window.show()) {
        std::fprintf(stderr, "%s: no X display to open the window on\n", title.c_str());
        return 1;
    }
    window.runEventLoop();
    return 0;
}
