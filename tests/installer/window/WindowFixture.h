// What the installer window's suites share: a private home for the run and payload folders.
#pragma once

#include "installer/InstallerTestSupport.h"
#include "installer/ui/InstallerWindow.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace zvtest {

// HOME, XDG_DATA_HOME and TMPDIR point into one temporary folder for the fixture's lifetime, so
// destinations, the settings file and staging folders all live there.
class InstallerHome {
public:
    InstallerHome();

    [[nodiscard]] const std::filesystem::path& path() const { return dir_.path(); }
    [[nodiscard]] std::filesystem::path clapFolder() const { return path() / ".clap"; }
    [[nodiscard]] std::filesystem::path presetsFolder() const {
        return path() / "data" / "Ostrova" / "Zorvalinth" / "Presets";
    }
    [[nodiscard]] std::filesystem::path settingsFile() const {
        return path() / "data" / "Ostrova" / "PackwrightSettings.txt";
    }

private:
    TempDir dir_;
    ScopedEnv home_;
    ScopedEnv data_;
    ScopedEnv tmp_;
};

// A payload folder inside `folder` holding the named archives (small valid ZIP files) and,
// when `changelog` is not empty, CHANGELOG.md.
std::filesystem::path writeFakePayload(const std::filesystem::path& folder,
                                       const std::vector<std::string>& archives,
                                       const std::string& changelog);

// A window for the user's own scope over `payload`.
std::unique_ptr<ovinstaller::InstallerWindow> makeWindow(const std::filesystem::path& payload);

} // namespace zvtest
