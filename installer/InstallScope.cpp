#include "installer/InstallScope.h"

#include "installer/Product.h"
#include "platform/os/Folders.h"

#include <unistd.h>

namespace ovinstaller {

InstallScope currentScope() {
    return ::geteuid() == 0 ? InstallScope::System : InstallScope::User;
}

std::filesystem::path scopeDataHome(InstallScope scope) {
    if (scope == InstallScope::User) return ovos::userDataHome();
    const std::filesystem::path home = ovos::accountHomeFolder();
    return home.empty() ? home : home / ".local" / "share";
}

std::filesystem::path presetLibraryFolder(InstallScope scope) {
    const std::filesystem::path base = scopeDataHome(scope);
    return base.empty() ? base : base / "Ostrova" / kProductName / "Presets";
}

} // namespace ovinstaller
