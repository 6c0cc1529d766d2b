#include "installer/InstallScope.h"

#include "installer/Product.h"
#include "platform/os/Folders.h"

#include <unistd.h>

namespace ovinstaller {

InstallScope currentScope() {
    return ::geteuid() == 0 ? InstallScope::System : InstallScope::User;
}

std::filesystem::path machineFolder(const std::filesystem::path& machineRoot,
                                    const char* absolute) {
    return machineRoot / std::filesystem::path(absolute).relative_path();
}

std::filesystem::path scopeDataHome(InstallScope scope, const std::filesystem::path& machineRoot) {
    if (scope == InstallScope::User) return ovos::userDataHome();
    return machineFolder(machineRoot, ovos::kMachineDataHome);
}

std::filesystem::path presetLibraryFolder(InstallScope scope,
                                          const std::filesystem::path& machineRoot) {
    const std::filesystem::path base = scopeDataHome(scope, machineRoot);
    return base.empty() ? base : base / "Ostrova" / kProductName / "Presets";
}

} // namespace ovinstaller
