#include "installer/StagingFolder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace ovinstaller {

StagingFolder::StagingFolder(StagingFolder&& other) noexcept : path_(std::move(other.path_)) {
    other.path_.clear();
}

StagingFolder& StagingFolder::operator=(StagingFolder&& other) noexcept {
    if (this != &other) {
        remove();
        path_ = std::move(other.path_);
        other.path_.clear();
    }
    return *this;
}

StagingFolder::~StagingFolder() {
    remove();
}

void StagingFolder::remove() noexcept {
    if (path_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec); // what cannot be removed stays; nothing to report to
    path_.clear();
}

std::filesystem::path temporaryFolder(std::string& error) {
    const char* tmpdir = std::getenv("TMPDIR");
    std::filesystem::path folder = tmpdir && tmpdir[0] == '/' ? tmpdir : "/tmp";
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        error = std::make_error_code(std::errc::not_a_directory).message();
        return {};
    }
    return folder;
}

StagingFolder makeStagingFolder(std::string& error) {
    const std::filesystem::path folder = temporaryFolder(error);
    if (folder.empty()) return {};
    std::string name = (folder / "ov_installer2.XXXXXX").string();
    if (!::mkdtemp(name.data())) {
        error = std::strerror(errno);
        return {};
    }
    return StagingFolder(std::move(name));
}

} // namespace ovinstaller
