#include "tools/presetbreed/CandidateFolder.h"

#include "platform/os/AtomicFile.h"
#include "platform/os/BoundedRead.h"
#include "platform/os/FolderLock.h"
#include "presets/PresetFile.h"
#include "tools/presetbreed/BreedRecipe.h"

#include <cerrno>
#include <cstring>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace zvbreed {

namespace fs = std::filesystem;

namespace {

// A table of candidates holds a line of some 300 bytes for each; more than this is no such table.
constexpr std::size_t kMaxTableBytes = 64u << 20;

// Whether anything is at `path`: a name that cannot be looked up counts as taken.
bool isTaken(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 || errno != ENOENT;
}

} // namespace

CandidateFolder::CandidateFolder(fs::path folder) : folder_(std::move(folder)) {}

fs::path CandidateFolder::fileOf(const std::string& name) const {
    return folder_ / fs::u8path(name + zorvalinth::kPresetExtension);
}

bool CandidateFolder::open(std::string& error) {
    std::error_code ec;
    if (fs::symlink_status(folder_, ec).type() == fs::file_type::not_found &&
        !fs::create_directories(folder_, ec) && ec) {
        error = "cannot make " + folder_.string() + ": " + ec.message();
        return false;
    }
    struct stat info {};
    int reason = 0;
    if (::stat(folder_.c_str(), &info) != 0)
        reason = errno;
    else if (!S_ISDIR(info.st_mode))
        reason = ENOTDIR;
    else if (::access(folder_.c_str(), W_OK | X_OK) != 0)
        reason = errno;
    if (reason != 0) {
        error = "cannot write " + folder_.string() + ": " + std::strerror(reason);
        return false;
    }
    std::string rows;
    if (!tableRows(rows, error)) return false;
    // The second field of a row is the candidate's name, the fourth its seeds.
    std::istringstream lines(rows);
    for (std::string line; std::getline(lines, line);) {
        const auto f = tabFields(line);
        if (f.size() > 1) taken_.insert(f[1]);
        if (f.size() > 3) seeds_.insert(f[3]);
    }
    return true;
}

bool CandidateFolder::stagedByAnother(const std::string& name) const {
    // A staged file is named ".<file name>.zv-staged-" and six letters or digits.
    const std::string staged = "." + fileOf(name).filename().string() + ".zv-staged-";
    std::error_code ec;
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().starts_with(staged)) return true;
    return false;
}

std::string CandidateFolder::takeName(const std::string& stem) {
    // Under the folder's lock, so that another run takes its names either before this one's
    // staged file is made, or after, seeing it.
    const ovos::FolderLock lock(folder_);
    std::string name;
    // A folder holds far fewer names than this; the bound only keeps a folder that answers no
    // look-up from holding the run, its save then saying why.
    constexpr int kMostNumbers = 1'000'000;
    for (int n = 0; n < kMostNumbers; ++n) {
        name = stem + " " + std::to_string(n);
        if (!taken_.count(name) && !isTaken(fileOf(name)) && !stagedByAnother(name)) break;
    }
    taken_.insert(name);
    reserved_.emplace(
        name, ovos::StagedFile(fileOf(name), ovos::MissingFolder::Fail, ovos::ExistingFile::Keep));
    return name;
}

bool CandidateFolder::save(const std::string& name, std::string_view text, std::string& error) {
    const fs::path file = fileOf(name);
    auto reserved = reserved_.find(name);
    if (reserved == reserved_.end()) {
        error = "cannot write " + file.string() + ": " +
                std::make_error_code(std::errc::invalid_argument).message();
        return false;
    }
    ovos::StagedFile& staged = reserved->second;
    // A file another program made under the name since it was taken stays.
    const bool saved = staged.write(text) && staged.commit();
    if (!saved) error = "cannot write " + file.string() + ": " + staged.problem();
    reserved_.erase(reserved);
    return saved;
}

bool CandidateFolder::addRows(std::string_view rows, std::string& error) const {
    // Read, added to and replaced under the folder's lock, so that no run's rows are lost.
    const ovos::FolderLock lock(folder_);
    std::string text;
    if (!tableRows(text, error)) return false;
    text += rows;
    std::string problem;
    if (ovos::writeGivenPath(table(), text, problem)) return true;
    error = "cannot write " + table().string() + ": " + problem;
    return false;
}

bool CandidateFolder::tableRows(std::string& rows, std::string& error) const {
    std::error_code ec;
    if (!fs::is_regular_file(table(), ec)) return true;
    const ovos::FileBytes bytes = ovos::readRegularFile(table(), kMaxTableBytes);
    if (bytes.status == ovos::ReadStatus::Read) {
        rows = bytes.bytes;
        if (!rows.empty() && rows.back() != '\n') rows += '\n';
        return true;
    }
    error = "cannot read " + table().string() + ": " +
            (bytes.status == ovos::ReadStatus::TooLarge ? "larger than a table of candidates is"
                                                        : std::strerror(errno));
    return false;
}

} // namespace zvbreed
