#pragma once

#include <filesystem>
#include <string>

namespace zvtest {

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    [[nodiscard]] const std::filesystem::path& path() const noexcept { return path_; }

private:
    std::filesystem::path path_;
};

// Points $XDG_DATA_HOME at a temporary folder for its lifetime, so that the plug-in's data
// folder (settings file, presets) lives there, and $XDG_DATA_DIRS at a folder inside it that
// does not exist, so that no machine-wide library of this machine takes part; restores the
// previous values afterwards.
class ScopedDataHome {
public:
    ScopedDataHome();
    ~ScopedDataHome();
    ScopedDataHome(const ScopedDataHome&) = delete;
    ScopedDataHome& operator=(const ScopedDataHome&) = delete;
    [[nodiscard]] const std::filesystem::path& path() const noexcept { return dir_.path(); }
    // <data home>/Ostrova/Zorvalinth
    [[nodiscard]] std::filesystem::path productFolder() const;

private:
    TempDir dir_;
    bool hadPrevious_ = false;
    std::string previous_;
    bool hadPreviousDirs_ = false;
    std::string previousDirs_;
};

// Reads a whole file as bytes; empty when it cannot be read.
[[nodiscard]] std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& bytes);

} // namespace zvtest
