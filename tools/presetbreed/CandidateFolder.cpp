#include "tools/presetbreed/CandidateFolder.h"

#include "platform/os/BoundedRead.h"
#include "platform/os/FileSync.h"
#include "platform/os/FolderLock.h"
#include "platform/os/PinnedFile.h"
#include "presets/PresetFile.h"
#include "tools/presetbreed/BreedRecipe.h"
#include "tools/presetbreed/ContentDigest.h"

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

// A run's list of what it takes, a held temporary file: this stem, this mark and six letters or
// digits; under this heading, a line of name and seeds for each candidate, and for each one about
// to be saved its row after kRowMark and the digest of its file. The mark is no staged writer's,
// whose clean-up would take a killed run's list before the next run added its rows.
constexpr std::string_view kListStem = ".candidates.tsv";
constexpr std::string_view kListMark = ".zv-taken-";
constexpr std::string_view kListHeading =
    "# zv-presetbreed: the names and seeds of candidates that a run takes, and their rows\n";
constexpr std::string_view kRowMark = "row\t";

// Whether `path` is named as a run's list is.
bool isList(const fs::path& path) {
    return path.filename().native().starts_with(std::string(kListStem) + std::string(kListMark));
}

// Whether anything is at `path`: a name that cannot be looked up counts as taken.
bool isTaken(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 || errno != ENOENT;
}

// Whether the list at `path` belongs to a run under way, which holds it: one nobody holds was
// left by a run that was killed. Where the file system has no locks, every list is held.
bool isHeld(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

} // namespace

void CandidateFolder::Taken::addRows(const std::string& rows) {
    std::istringstream in(rows);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with('#')) continue;
        // The second field of a row is the candidate's name, the fourth its seeds.
        const auto f = tabFields(line);
        if (f.size() > 1) names.insert(f[1]);
        if (f.size() > 3) seeds.insert(f[3]);
    }
}

void CandidateFolder::Taken::addList(const std::string& lines) {
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line.starts_with('#') || line.starts_with(kRowMark)) continue;
        const auto f = tabFields(line);
        names.insert(f[0]);
        if (f.size() > 1) seeds.insert(f[1]);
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
    // One that takes new files but lets none go nor be replaced would keep the run's list and
    // refuse the table's new rows only after the breeding.
    for (const fs::path& place : {folder_, table()})
        if (const std::string problem = ovos::pinnedProblem(place); !problem.empty()) {
            error = "cannot write " + place.string() + ": " + problem;
            return false;
        }
    if (!addRowsLeft(error)) return false;
    ovos::removeStaleTemporaries(folder_);
    // Its first line, written now, finds a full disk before the breeding.
    list_ = ovos::HeldTemporary::create(folder_, ovos::HeldTemporary::Kind::File, kListStem,
                                        kListMark, 0666, ec);
    if (!ec) ec = ovos::writeAll(list_.descriptor(), kListHeading);
    if (ec) error = "cannot write " + folder_.string() + ": " + ec.message();
    return !ec;
}

bool CandidateFolder::addRowsLeft(std::string& error) {
    const ovos::FolderLock lock(folder_);
    std::string held;
    if (!tableRows(held, error)) return false;
    Taken inTable;
    inTable.addRows(held);
    std::string rows;
    bool left = false;
    std::error_code ec;
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        if (!isList(it->path()) || isHeld(it->path())) continue;
        left = true;
        const ovos::FileBytes lines = ovos::readRegularFile(it->path(), kMaxTableBytes);
        std::istringstream in(lines.status == ovos::ReadStatus::Read ? lines.bytes : "");
        for (std::string line; std::getline(in, line);) {
            if (!line.starts_with(kRowMark) || line.size() <= kRowMark.size() + kDigestLength)
                continue;
            const std::string digest = line.substr(kRowMark.size(), kDigestLength);
            const std::string row = line.substr(kRowMark.size() + kDigestLength + 1);
            const auto fields = tabFields(row);
            if (fields.size() < 2 || inTable.holdsName(fields[1])) continue;
            // Only a file that holds what the row was measured on: not one a user made under
            // the name before the run saved there, nor one changed since.
            const ovos::FileBytes file = ovos::readRegularFile(fileOf(fields[1]), kMaxTableBytes);
            if (file.status != ovos::ReadStatus::Read || digestOf(file.bytes) != digest) continue;
            rows += row + '\n';
            inTable.names.insert(fields[1]);
        }
    }
    if (!left) return true;
    if (!rows.empty() && !writeRows(held, rows, error)) return false;
    ovos::removeAbandonedTemporaries(folder_, ovos::HeldTemporary::Kind::File, kListMark);
    return true;
}

CandidateFolder::Taken CandidateFolder::takenNow() {
    ovos::FileIdentity now;
    if (!ovos::identityAt(table(), now)) {
        inTable_ = {};
        tableSeen_.reset();
    } else if (now != tableSeen_) {
        std::string rows, unread;
        inTable_ = {};
        // A table that cannot be read now, which open() could, holds what it held.
        if (tableRows(rows, unread)) inTable_.addRows(rows);
        tableSeen_ = now;
    }
    Taken taken = inTable_;
    // A killed run's list counts too until the next run adds its rows: its files hold its seeds.
    std::error_code ec;
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        if (!isList(it->path()) || it->path() == list_.path()) continue;
        const ovos::FileBytes lines = ovos::readRegularFile(it->path(), kMaxTableBytes);
        if (lines.status == ovos::ReadStatus::Read) taken.addList(lines.bytes);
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
    return takeName(stem, seeds, name, error, others);
}

bool CandidateFolder::takeName(const std::string& stem, const std::string& seeds, std::string& name,
                               std::string& error, const Taken& others) {
    // A folder holds far fewer names than this; the bound only keeps a folder that answers no
    // look-up from holding the run, its save then saying why.
    constexpr int kMostNumbers = 1'000'000;
    for (int n = 0; n < kMostNumbers; ++n) {
        name = stem + " " + std::to_string(n);
        if (!others.holdsName(name) && !mine_.holdsName(name) && !isTaken(fileOf(name))) break;
    }
    const std::string line = name + '\t' + seeds + '\n';
    if (!list(line, error)) return false;
    mine_.addList(line);
    return true;
}

bool CandidateFolder::list(const std::string& line, std::string& error) const {
    const std::error_code reason = ovos::writeAll(list_.descriptor(), line);
    if (reason) error = "cannot write " + folder_.string() + ": " + reason.message();
    return !reason;
}

bool CandidateFolder::save(const std::string& stem, const std::string& seeds, std::string& name,
                           const Named& text, const Named& row, std::string& error) {
    for (;;) {
        const std::string bytes = text(name);
        // Listed first: a run killed before its rows reach the table leaves them to the next.
        if (!list(std::string(kRowMark) + digestOf(bytes) + '\t' + row(name), error)) return false;
        // A file another program made under the name since it was taken stays.
        ovos::StagedFile file(fileOf(name), ovos::MissingFolder::Fail, ovos::ExistingFile::Keep);
        if (file.write(bytes) && file.commit()) return true;
        if (file.error() != std::errc::file_exists) {
            error = "cannot write " + fileOf(name).string() + ": " + file.problem();
            return false;
        }
        const ovos::FolderLock lock(folder_);
        if (!takeName(stem, seeds, name, error, takenNow())) return false;
    }
}

bool CandidateFolder::addRows(std::string_view rows, std::string& error) {
    // Read, added to and replaced under the folder's lock, so that no run's rows are lost.
    const ovos::FolderLock lock(folder_);
    std::string held;
    if (tableRows(held, error) && writeRows(held, rows, error)) return true;
    return keepRowsListed(error);
}

bool CandidateFolder::writeRows(const std::string& held, std::string_view rows,
                                std::string& error) {
    std::string problem;
    if (tableStream_) {
        if (tableStream_->write(rows)) return true;
        problem = tableStream_->problem();
    } else if (ovos::writeGivenPath(table(), held + std::string(rows), problem)) {
        return true;
    }
    error = "cannot write " + table().string() + ": " + problem;
    return false;
}

bool CandidateFolder::keepRowsListed(std::string& error) {
    // The list left as a killed run leaves it, for the next run to add its rows.
    error += "; the next run into " + folder_.string() + " adds the rows of the candidates saved";
    list_.release();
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
