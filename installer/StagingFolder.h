#pragma once

#include <filesystem>
#include <string>

namespace ovinstaller {

// A private folder under the temporary folder, removed with everything in it when the holder is
// destroyed. Moving hands the folder over and empties the source, so it is removed exactly once.
class StagingFolder {
public:
    StagingFolder() = default;
    explicit StagingFolder(std::filesystem::path path) : path_(std::move(path)) {}
    StagingFolder(StagingFolder&& other) noexcept;
    StagingFolder& operator=(StagingFolder&& other) noexcept;
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;
    ~StagingFolder();

    // Empty when there is no folder.
    [[nodiscard]] const std::filesystem::path& path() const noexcept { return path_; }

private:
    void remove() noexcept;

    std::filesystem::path path_;
};

// The temporary folder: $TMPDIR when it is absolute, else /tmp. Empty (with
// `error` set) when that is not a folder.
[[nodiscard]] std::filesystem::path temporaryFolder(std::string& error);

// A new folder "ov_installer2.XXXXXX" (random letters) under the temporary folder, made with
// mkdtemp: created atomically under a name nobody held, readable only by its owner. On failure
// the folder's path is empty and `error` tells why.
[[nodiscard]] StagingFolder makeStagingFolder(std::string& error);

} // namespace ovinstaller
