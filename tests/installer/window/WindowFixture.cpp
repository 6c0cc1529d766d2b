#include "installer/window/WindowFixture.h"

#include <fstream>

namespace zvtest {

InstallerHome::InstallerHome()
    : home_("HOME", dir_.path().string()), data_("XDG_DATA_HOME", (dir_.path() / "data").string()),
      tmp_("TMPDIR", dir_.path().string()) {}

std::filesystem::path writeFakePayload(const std::filesystem::path& folder,
                                       const std::vector<std::string>& archives,
                                       const std::string& changelog) {
    std::filesystem::create_directories(folder);
    for (const std::string& name : archives)
        writeZip(folder / name, {{"readme.txt", "x"}});
    if (!changelog.empty()) std::ofstream(folder / "CHANGELOG.md", std::ios::binary) << changelog;
    return folder;
}

std::unique_ptr<ovinstaller::InstallerWindow> makeWindow(const std::filesystem::path& payload) {
    return std::make_unique<ovinstaller::InstallerWindow>(
        ovinstaller::InstallerWindow::Setup{payload, ovinstaller::InstallScope::User});
}

} // namespace zvtest
