#include "tools/presetbreed/CandidateFolder.h"

#include "platform/os/BoundedRead.h"
#include "platform/os/FileSync.h"
#include "platform/os/FolderLock.h"
#include "platform/os/PinnedFile.h"
#include "presets/PresetFile.h"
#include "tools/presetbreed/BreedRecipe.h"
#include "tools/presetbreed/ContentDigest.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zvbreed {

namespace fs = std::filesystem;

namespace {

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

// The heading of a run's list.
constexpr std::string_view kListHeading =
    "# zv-presetbreed: the names and seeds of candidates that a run takes, and their rows\n";

// The row a line of a killed run's list gives the table: that of a line not offered, or that of
// a candidate whose file holds what the list says (not one a user made under the name before the
// run saved there, nor one changed since); empty for any other line.
std::string rowLeft(const std::string& line, const fs::path& folder) {
    if (line.starts_with(kTriedMark)) return line.substr(kTriedMark.size());
    if (!line.starts_with(kRowMark) || line.size() <= kRowMark.size() + kDigestLength) return {};
    const std::string digest = line.substr(kRowMark.size(), kDigestLength);
    std::string row = line.substr(kRowMark.size() + kDigestLength + 1);
    const auto fields = tabFields(row);
    if (fields.size() < 2) return {};
    const ovos::FileBytes file = ovos::readRegularFile(
        folder / fs::u8path(fields[1] + zorvalinth::kPresetExtension), kMaxTableBytes);
    return file.status == ovos::ReadStatus::Read && digestOf(file.bytes) == digest ? row
                                                                                   : std::string();
}

// The heading of the record of lines not offered.
constexpr std::string_view kRecordHeading =
    "# zv-presetbreed: the rows of the lines of seeds tried here and not offered, whose seeds and "
    "names no run takes again\n";

// Adds `row` to the record of lines not offered at `record` (made, with its heading, when
// missing) and flushes it to the disk. Each row goes in one write, so that runs at once add theirs
// whole.
std::error_code appendRecord(const fs::path& record, const std::string& row) {
    constexpr int kFlags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    std::string bytes = row;
    int fd = ::open(record.c_str(), kFlags | O_CREAT | O_EXCL, 0666);
    if (fd >= 0)
        bytes.insert(0, kRecordHeading);
    else if (errno == EEXIST)
        fd = ::open(record.c_str(), kFlags);
    if (fd < 0) return {errno, std::generic_category()};
    std::error_code reason = ovos::writeAll(fd, bytes);
    if (!reason && ::fdatasync(fd) != 0) reason = {errno, std::generic_category()};
    if (::close(fd) != 0 && !reason) reason = {errno, std::generic_category()};
    return reason;
}

} // namespace

CandidateFolder::CandidateFolder(fs::path folder, std::optional<ovos::StagedFile> tableStream)
    : folder_(std::move(folder)), tableStream_(std::move(tableStream)), taken_(folder_) {}

fs::path CandidateFolder::fileOf(const std::string& name) const {
    return folder_ / fs::u8path(name + zorvalinth::kPresetExtension);
}

bool CandidateFolder::make(std::string& error) {
    std::vector<fs::path> missing;
    std::error_code ec;
    fs::path place = folder_.has_filename() ? folder_ : folder_.parent_path();
    for (; !place.empty() && fs::symlink_status(place, ec).type() == fs::file_type::not_found;
         place = place.parent_path())
        missing.push_back(place);
    if (missing.empty()) return true;
    // Listed before they are made, so that a run stopped as it makes them leaves none.
    made_ = ovos::MadeFolders({missing.rbegin(), missing.rend()});
    if (!fs::create_directories(folder_, ec) && ec) {
        error = "cannot make " + folder_.string() + ": " + ec.message();
        return false;
    }
    return true;
}

bool CandidateFolder::open(std::string& error) {
    if (!make(error) || !takesFiles(error) || !addRowsLeft(error)) return false;
    ovos::removeStaleTemporaries(folder_);
    // Its first line, written now, finds a full disk before the breeding.
    std::error_code ec;
    list_ = ovos::HeldTemporary::create(folder_, ovos::HeldTemporary::Kind::File, kListStem,
                                        kListMark, 0666, ec);
    if (!ec) ec = ovos::writeAll(list_.descriptor(), kListHeading);
    if (ec) {
        error = "cannot write " + folder_.string() + ": " + ec.message();
        return false;
    }
    // The table tried as its write goes (a link into a folder that is gone, say), unless it is
    // the FIFO or socket opened already.
    if (tableStream_) return true;
    const ovos::StagedFile tried = ovos::StagedFile::tried(table());
    if (tried.error()) error = "cannot write " + table().string() + ": " + tried.problem();
    return !tried.error();
}

bool CandidateFolder::takesFiles(std::string& error) const {
    // One that takes new files but lets none go nor be replaced would keep the run's list and
    // refuse the table's new rows only after the breeding; one that takes none (immutable) says
    // so before the system's bare "Operation not permitted".
    for (const fs::path& place : {folder_, table()})
        if (const std::string problem = ovos::pinnedProblem(place); !problem.empty()) {
            error = "cannot write " + place.string() + ": " + problem;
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
    // The lines not offered that the record keeps taken are read, and new ones added to it.
    const fs::path record = notOfferedOf(folder_);
    std::string rows;
    if (!readTable(record, rows, error)) return false;
    if (::access(record.c_str(), F_OK) == 0 && ::access(record.c_str(), W_OK) != 0) {
        error = "cannot write " + record.string() + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

ovos::FolderLock CandidateFolder::lock() {
    return ovos::FolderLock(folder_, [this] {
        // Said once for each holder: runs at once take turns on every name they take.
        const long holder = ovos::lockHolder(folder_);
        if (holder == waitedFor_) return;
        waitedFor_ = holder;
        const std::string who =
            holder > 0 ? "process " + std::to_string(holder) : std::string("another process");
        std::fprintf(stderr,
                     "zv-presetbreed: %s is locked by %s (another run taking names or adding rows "
                     "there); waiting for it\n",
                     folder_.string().c_str(), who.c_str());
    });
}

bool CandidateFolder::addRowsLeft(std::string& error) {
    const ovos::FolderLock locked = lock();
    std::string held;
    if (!readTable(table(), held, error)) return false;
    Taken inTable;
    inTable.addRows(held);
    std::string rows;
    bool left = false;
    std::error_code ec;
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        if (!isCandidateList(it->path()) || isHeld(it->path())) continue;
        left = true;
        const ovos::FileBytes lines = ovos::readRegularFile(it->path(), kMaxTableBytes);
        std::istringstream in(lines.status == ovos::ReadStatus::Read ? lines.bytes : "");
        for (std::string line; std::getline(in, line);) {
            const std::string row = rowLeft(line, folder_);
            const auto fields = tabFields(row);
            if (fields.size() < 2 || inTable.holdsName(fields[1])) continue;
            rows += row + '\n';
            inTable.names.insert(fields[1]);
        }
    }
    if (!left) return true;
    if (!rows.empty() && !writeRows(held, rows, error)) return false;
    ovos::removeAbandonedTemporaries(folder_, ovos::HeldTemporary::Kind::File, kListMark);
    return true;
}

bool CandidateFolder::reserve(const std::string& stem, const std::string& seeds, std::string& name,
                              std::string& error) {
    // Under the folder's lock, so that another run takes its seeds and names either before this
    // one lists them, or after, seeing them.
    const ovos::FolderLock locked = lock();
    name.clear();
    const Taken others = taken_.now(list_.path());
    if (others.holdsSeeds(seeds) || mine_.holdsSeeds(seeds)) return true;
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

bool CandidateFolder::list(const std::string& line, std::string& error, Flush flush) const {
    std::error_code reason = ovos::writeAll(list_.descriptor(), line);
    if (!reason && flush == Flush::Yes && ::fdatasync(list_.descriptor()) != 0)
        reason = {errno, std::generic_category()};
    if (reason) error = "cannot write " + folder_.string() + ": " + reason.message();
    return !reason;
}

bool CandidateFolder::save(const std::string& stem, const std::string& seeds, std::string& name,
                           const Named& text, const Named& row, std::string& error) {
    for (;;) {
        const std::string bytes = withSeeds(text(name), seeds);
        // Listed first, and on the disk: a run killed or cut off before its rows reach the
        // table leaves them to the next.
        if (!list(std::string(kRowMark) + digestOf(bytes) + '\t' + row(name), error, Flush::Yes))
            return false;
        // A file another program made under the name since it was taken stays.
        ovos::StagedFile file(fileOf(name), ovos::MissingFolder::Fail, ovos::ExistingFile::Keep);
        if (file.write(bytes) && file.commit()) return true;
        if (file.error() != std::errc::file_exists) {
            error = "cannot write " + fileOf(name).string() + ": " + file.problem();
            return false;
        }
        const ovos::FolderLock locked = lock();
        if (!takeName(stem, seeds, name, error, taken_.now(list_.path()))) return false;
    }
}

bool CandidateFolder::notOffered(const std::string& row, std::string& error) {
    // Kept taken in the record, on the disk, before it is listed for the table.
    const fs::path record = notOfferedOf(folder_);
    if (const std::error_code reason = appendRecord(record, row)) {
        error = "cannot write " + record.string() + ": " + reason.message();
        return false;
    }
    return list(std::string(kTriedMark) + row, error);
}

bool CandidateFolder::addRows(std::string_view rows, std::string& error) {
    // Read, added to and replaced under the folder's lock, so that no run's rows are lost.
    const ovos::FolderLock locked = lock();
    std::string held;
    if (readTable(table(), held, error) && writeRows(held, rows, error)) return true;
    return keepRowsListed(error);
}

bool CandidateFolder::writeRows(const std::string& held, std::string_view rows,
                                std::string& error) {
    std::string problem;
    if (tableStream_) {
        if (tableStream_->write(rows)) return true;
        problem = tableStream_->problem();
    } else if (held.size() + rows.size() > kMaxTableBytes) {
        // Said by the run that would write it so, rather than by every run after it, which
        // could no longer read it.
        problem = "these rows would grow it past " + std::to_string(kMaxTableBytes >> 20) +
                  " MiB, more than a table of candidates is read to; move it aside, and the next "
                  "run starts a new one, the candidates' files and the record of lines not offered "
                  "keeping their seeds taken";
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

} // namespace zvbreed
