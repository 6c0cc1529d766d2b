/*
 * Gathers every file and folder a run touches into entries, then proves them all before the run's
 * work starts. The constructor and add() fill entries_. check() runs checkInputs, resolves each
 * entry's path once with placeOf and stores writtenPath in its target, then runs refuseOverlaps
 * and proveOutputs against those places in the entries' order, and last opens the streams and the
 * outputs whose options ask for it. Opened files sit in opened_ by entry index until take(),
 * opened() or open() moves them out; fail() drops them all, so a stopped run keeps none open.
 */
#include "platform/commandline/RunFiles.h"

#include "platform/commandline/PathPlace.h"
#include "platform/os/PinnedFile.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace ovcli {

namespace fs = std::filesystem;

namespace {

bool isCharacterDevice(const fs::path& path) {
    // stat follows links, so a link to /dev/null counts; a missing path fails stat and gives
    // false.
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
}

// A device, FIFO or socket, written as it is.
bool isStream(const fs::path& path) {
    // A path not there yet fails stat and counts as no stream, so openOutputs treats it as a file.
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

// Why the folder at `path` takes no new entries from this user; empty when it does. One the file
// system keeps as it is (chattr +i) is named with how to clear that.
std::string newEntriesRefused(const fs::path& path) {
    // Write permission lets the folder take new names and search (X) lets them be reached; both
    // are needed.
    if (::access(path.c_str(), W_OK | X_OK) == 0) return {};
    // errno is read at once, before any later call can overwrite it.
    const int reason = errno;
    // Only EPERM, not EACCES, asks pinnedProblem; when that finds nothing, the system's own reason
    // is used.
    const std::string pinned = reason == EPERM ? ovos::pinnedProblem(path) : std::string();
    return pinned.empty() ? std::strerror(reason) : pinned;
}

bool isFileWritten(Role role) {
    // An updated file counts here even when it is not written in this run; writes() then consults
    // Entry::written.
    return role == Role::FileWritten || role == Role::FileUpdated;
}

void passOver(int) {}

} // namespace

void failWritesIntoClosedPipes() {
    struct sigaction action {};
    action.sa_handler = passOver;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes a slow call interrupted by the caught signal resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGPIPE, &action, nullptr);
}

RunFiles::RunFiles(const CommandLine& line) : line_(line) {
    for (const auto& [option, value] : line.given()) {
        const FileUse use{
            .mayReplace = option->mayReplace, .within = option->within, .opened = option->opened};
        // Roles that carry no path add nothing.
        switch (option->role) {
        case Role::Flag:
        case Role::Text:
        case Role::Number:
        case Role::Choice:
        case Role::Size:
            break;
        case Role::FilesRead:
            // Each half of the pair is read; when pairOf yields nothing, no entry is added.
            if (const auto files = pairOf(value)) {
                add(std::string(option->name), files->first, Role::FileRead);
                add(std::string(option->name), files->second, Role::FileRead);
            }
            break;
        case Role::FileUpdated:
        case Role::FileWritten:
        case Role::FileRead:
        case Role::FolderRead:
        case Role::FolderWritten:
            // The entry goes in with its path unchecked; check() resolves it later.
            add(std::string(option->name), value, option->role, use);
            // back() is the entry just added, before the loop below adds more.
            entries_.back().standardOutput = option->standardOutput && namesStandardOutput(value);
            // An updated file is written unless the option named in readOnlyWith is also given.
            entries_.back().written =
                option->readOnlyWith.empty() || !line.has(option->readOnlyWith);
            for (std::string_view file : option->files) {
                // A folder value "out" and a listed file "a.json" give "out/a.json", written under
                // the option's label, with its folder made when missing.
                add(std::string(option->name), (fs::u8path(value) / file).string(),
                    Role::FileWritten, {.folderMade = true});
                entries_.back().ofFolder = true;
            }
            break;
        }
    }
}

void RunFiles::add(std::string label, std::string path, Role role, FileUse use) {
    fs::path target = fs::u8path(path);
    // Fields in Entry's order: standardOutput false, written true, ofFolder false; target starts
    // as the path given until check() replaces it.
    entries_.push_back({std::move(label), std::move(path), role, use, false, true, false, target});
}

bool RunFiles::reads(const Entry& entry) const {
    return entry.role == Role::FileRead || entry.role == Role::FileUpdated;
}

bool RunFiles::writes(const Entry& entry) const {
    // Standard output, default inputs and updated files not written this run have no output to
    // prove or open.
    return isFileWritten(entry.role) && entry.written && !entry.standardOutput &&
           !entry.use.byDefault;
}

bool RunFiles::writesFile(const Entry& entry) const {
    return writes(entry) && !isCharacterDevice(entry.target);
}

std::optional<Stop> RunFiles::check() {
    // With SIGXFSZ ignored, a write past the size limit returns an error instead of ending the
    // process.
    std::signal(SIGXFSZ, SIG_IGN);
    if (auto stop = checkInputs()) return stop;
    // Where each path leads, found once for the checks below.
    std::vector<PathPlace> places;
    for (Entry& e : entries_) {
        // Every entry gets a place, even those later skipped, so places[i] always matches
        // entries_[i].
        places.push_back(placeOf(fs::u8path(e.path)));
        e.target = writtenPath(fs::u8path(e.path), places.back());
    }
    // Overlaps are judged before anything is tried on disk, and openOutputs comes last, so nothing
    // is opened unless every proof passed.
    if (auto stop = refuseOverlaps(places)) return stop;
    if (auto stop = proveOutputs(places)) return stop;
    return openOutputs();
}

std::optional<Stop> RunFiles::checkInputs() {
    for (const Entry& e : entries_) {
        // A default input may be missing, and standard output is no path to check.
        if (e.use.byDefault || e.standardOutput) continue;
        const fs::path path = fs::u8path(e.path);
        std::string problem;
        // Only a folder read must exist; a folder written may be made. Likewise a file read must
        // exist, while an updated file may be missing, and written files are not checked here.
        if (e.role == Role::FolderRead || e.role == Role::FolderWritten)
            problem = folderProblem(path, e.role == Role::FolderRead);
        else if (reads(e))
            problem = fileProblem(path, e.role == Role::FileRead);
        // The first problem ends the check; later entries are not looked at.
        if (!problem.empty()) return fail(e.label + " " + problem);
    }
    return std::nullopt;
}

std::optional<Stop> RunFiles::refuseOverlaps(const std::vector<PathPlace>& places) const {
    std::vector<bool> writing;
    for (const Entry& e : entries_)
        writing.push_back(writesFile(e));
    for (size_t w = 0; w < entries_.size(); ++w) {
        const Entry& out = entries_[w];
        const bool file = writing[w];
        // Only a written file or a written folder can collide with another entry.
        if (!file && out.role != Role::FolderWritten) continue;
        const std::string named = out.label + " " + out.path;
        // A file the run names in a folder written moves with the folder.
        const std::string another = out.ofFolder ? "; give another folder" : "; give another file";
        for (size_t k = 0; k < entries_.size(); ++k) {
            const Entry& other = entries_[k];
            if (k == w) continue;
            // Inside means the place at w lies within the folder at k.
            const Relation r = relation(places[w], places[k]);
            // k == w is skipped above, so an updated file never clashes with its own read.
            if (file && reads(other) && r == Relation::Same && out.use.mayReplace != other.label)
                return line_.refusal(named + " is the file " + other.label + " reads" + another);
            // k < w reports each pair of writers once, at the later of the two.
            if (file && k < w && writing[k] && r == Relation::Same)
                return line_.refusal(named + " is the file " + other.label +
                                     " writes; give each its own file");
            // A file that a folder read holds by design (within) is let through.
            if (file && other.role == Role::FolderRead && r == Relation::Inside &&
                out.use.within != other.label)
                return line_.refusal(named + " is inside the folder " + other.label +
                                     " reads; give one outside it");
            if (!file && other.role == Role::FolderRead && r != Relation::Apart)
                return line_.refusal(
                    named + (r == Relation::Same ? " is the folder " : " is inside the folder ") +
                    other.label + " reads; give one outside it");
        }
    }
    return std::nullopt;
}

std::optional<Stop> RunFiles::proveOutputs(const std::vector<PathPlace>& places) {
    for (size_t i = 0; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        const PathPlace& place = places[i];
        if (e.use.byDefault) continue;
        if (e.role == Role::FolderWritten) {
            // An existing folder is tested itself; a missing one is tested at the deepest folder
            // that exists, which must take the new name.
            const std::string refused = newEntriesRefused(place.exists ? e.target : place.folder);
            if (!refused.empty())
                return fail((place.exists ? "cannot write " : "cannot make ") + e.path + ": " +
                            refused);
            continue;
        }
        if (!writes(e)) continue;
        // A folder the write makes need only be made where the first that exists takes it.
        if (e.use.folderMade && !place.exists && !place.error &&
            std::distance(place.rest.begin(), place.rest.end()) > 1) {
            const std::string refused = newEntriesRefused(place.folder);
            if (!refused.empty())
                return fail("cannot write " + e.path + ": the folder " + place.folder.string() +
                            " is not writable: " + refused);
            continue;
        }
        // A trial staging at the target, which reports why a real write there would fail.
        const ovos::StagedFile tried = ovos::StagedFile::tried(e.target);
        if (tried.error()) return fail("cannot write " + e.path + ": " + tried.problem());
    }
    return std::nullopt;
}

std::optional<Stop> RunFiles::openOutputs() {
    // A device, FIFO or socket first: one that cannot be opened (a FIFO no one reads) is found
    // before any file is staged beside its place. Such a one is opened whatever its option says:
    // its reader is there now or never.
    for (const bool streams : {true, false})
        for (size_t i = 0; i < entries_.size(); ++i) {
            const Entry& e = entries_[i];
            // The first pass takes every stream that writes, whatever its option says; the second
            // takes only files whose option sets opened.
            if (!writes(e) || isStream(e.target) != streams || !(streams || e.use.opened)) continue;
            ovos::StagedFile file(e.target, ovos::MissingFolder::Fail);
            if (file.error()) return fail("cannot write " + e.path + ": " + file.problem());
            // Kept by entry index, which take(), opened() and open() look up.
            opened_.emplace(i, std::move(file));
        }
    return std::nullopt;
}

std::optional<ovos::StagedFile> RunFiles::release(size_t entry) {
    const auto it = opened_.find(entry);
    if (it == opened_.end()) return std::nullopt;
    // Moved out and erased, so a second call for the same entry gives none.
    std::optional<ovos::StagedFile> file(std::move(it->second));
    opened_.erase(it);
    return file;
}

std::optional<ovos::StagedFile> RunFiles::take(std::string_view label) {
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].label == label && writes(entries_[i])) return release(i);
    return std::nullopt;
}

std::optional<ovos::StagedFile> RunFiles::opened(std::string_view path) {
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].path == path && writes(entries_[i])) return release(i);
    return std::nullopt;
}

std::optional<ovos::StagedFile> RunFiles::open(std::string_view path) {
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].path != path || !writes(entries_[i])) continue;
        // A file opened before the run is preferred; otherwise a new staged file is made at the
        // proved target. Only the first matching entry is used.
        if (auto file = release(i)) return file;
        return std::optional<ovos::StagedFile>(std::in_place, entries_[i].target,
                                               ovos::MissingFolder::Fail);
    }
    return std::nullopt;
}

fs::path RunFiles::written(std::string_view label) const {
    const auto entry = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const Entry& e) { return e.label == label; });
    // Any role matches here; before check() the target is the path as given.
    return entry == entries_.end() ? fs::path() : entry->target;
}

Stop RunFiles::fail(const std::string& why) {
    // Every file opened so far is dropped with its StagedFile.
    opened_.clear();
    return {1, line_.program() + ": " + why + "\n"};
}

} // namespace ovcli
