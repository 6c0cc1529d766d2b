#include "tools/presetbreed/CandidateFolder.h"

#include "platform/os/BoundedRead.h"
#include "platform/os/FileSync.h"
#include "platform/os/FolderLock.h"
#include "presets/PresetFile.h"
#include "tools/presetbreed/BreedRecipe.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zvbreed {

namespace fs = std::filesystem;

namespace {

// A table of candidates holds a line of some 300 bytes for each; more than this is no such table,
// and a run's list, of some 40 bytes a line, is far shorter.
constexpr std::size_t kMaxTableBytes = 64u << 20;

// A run's list of what it takes, a held temporary file: this stem, the staged writer's mark and
// six letters or digits; a line of name and seeds for each candidate, under this heading.
constexpr std::string_view kListStem = ".candidates.tsv.taken";
constexpr std::string_view kListHeading =
    "# zv-presetbreed: the names and seeds of candidates that a run under way takes\n";

// Whether anything is at `path`: a name that cannot be looked up counts as taken.
bool isTaken(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 || errno != ENOENT;
}

// Whether the list at `path` belongs to a run under way, which holds it: one nobody holds was
// left by a run that was killed. Where the file system has no locks, every list counts.
bool isHeld(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

} // namespace

void CandidateFolder::Taken::add(const std::string& lines, size_t nameField, size_t seedsField) {
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with('#')) continue;
        const auto f = tabFields(line);
        if (f.size() > nameField) names.insert(f[nameField]);
        if (f.size() > seedsField) seeds.insert(f[seedsField]);
    }
}

CandidateFolder::CandidateFolder(fs::path folder, std::optional<ovos::StagedFile> tableStream)
    : folder_(std::move(folder)), tableStream_(std::move(tableStream)) {}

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
    ovos::removeStaleTemporaries(folder_);
    // Its first line, written now, finds a full disk before the breeding.
    list_ = ovos::HeldTemporary::create(folder_, ovos::HeldTemporary::Kind::File, kListStem,
                                        ovos::kStagedMark, 0666, ec);
    if (!ec) ec = ovos::writeAll(list_.descriptor(), kListHeading);
    if (ec) error = "cannot write " + folder_.string() + ": " + ec.message();
    return !ec;
}

CandidateFolder::Taken CandidateFolder::takenNow() {
    ovos::FileIdentity now;
    if (!ovos::identityAt(table(), now)) {
        inTable_ = {};
        tableSeen_.reset();
    } else if (now != tableSeen_) {
        std::string rows, unread;
        inTable_ = {};
        // The second field of a row is the candidate's name, the fourth its seeds. A table that
        // cannot be read now, which open() could, holds what it held.
        if (tableRows(rows, unread)) inTable_.add(rows, 1, 3);
        tableSeen_ = now;
    }
    Taken taken = inTable_;
    const std::string list = std::string(kListStem) + std::string(ovos::kStagedMark);
    std::error_code ec;
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->path().filename().string().starts_with(list) || it->path() == list_.path() ||
            !isHeld(it->path()))
            continue;
        const ovos::FileBytes lines = ovos::readRegularFile(it->path(), kMaxTableBytes);
        if (lines.status == ovos::ReadStatus::Read) taken.add(lines.bytes, 0, 1);
    }
    return taken;
}

bool CandidateFolder::reserve(const std::string& stem, const std::string& seeds, std::string& name,
                              std::string& error) {
    // Under the folder's lock, so that another run takes its seeds and names either before this
    // one lists them, or after, seeing them.
    const ovos::FolderLock lock(folder_);
    name.clear();
    const Taken others = takenNow();
    if (others.seeds.count(seeds) || mine_.seeds.count(seeds)) return true;
    // A folder holds far fewer names than this; the bound only keeps a folder that answers no
    // look-up from holding the run, its save then saying why.
    constexpr int kMostNumbers = 1'000'000;
    for (int n = 0; n < kMostNumbers; ++n) {
        name = stem + " " + std::to_string(n);
        if (!others.holdsName(name) && !mine_.holdsName(name) && !isTaken(fileOf(name))) break;
    }
    const std::string line = name + '\t' + seeds + '\n';
    if (const std::error_code reason = ovos::writeAll(list_.descriptor(), line)) {
        error = "cannot write " + folder_.string() + ": " + reason.message();
        return false;
    }
    mine_.add(line, 0, 1);
    return true;
}

bool CandidateFolder::save(const std::string& name, std::string_view text,
                           std::string& error) const {
    // A file another program made under the name since it was taken stays.
    ovos::StagedFile file(fileOf(name), ovos::MissingFolder::Fail, ovos::ExistingFile::Keep);
    if (file.write(text) && file.commit()) return true;
    error = "cannot write " + fileOf(name).string() + ": " + file.problem();
    return false;
}

bool CandidateFolder::addRows(std::string_view rows, std::string& error) const {
    if (tableStream_) {
        if (tableStream_->write(rows)) return true;
        error = "cannot write " + table().string() + ": " + tableStream_->problem();
        return false;
    }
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
