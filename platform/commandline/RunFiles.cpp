#include "platform/commandline/RunFiles.h"

#include "platform/commandline/PathPlace.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace ovcli {

namespace fs = std::filesystem;

namespace {

bool isCharacterDevice(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
}

// A device, FIFO or socket, written as it is.
bool isStream(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

// Why the folder at `path` takes no new entries from this user; empty when it does.
std::string newEntriesRefused(const fs::path& path) {
    return ::access(path.c_str(), W_OK | X_OK) == 0 ? std::string() : std::strerror(errno);
}

} // namespace

RunFiles::RunFiles(const CommandLine& line) : line_(line) {
    for (const auto& [option, value] : line.given()) {
        if (option->role == Role::Flag || option->role == Role::Text ||
            option->role == Role::Number)
            continue;
        entries_.push_back({std::string(option->name),
                            value,
                            option->role,
                            {.mayReplace = option->mayReplace, .opened = option->opened},
                            option->standardOutput && namesStandardOutput(value)});
    }
}

void RunFiles::add(std::string label, std::string path, Role role, FileUse use) {
    entries_.push_back({std::move(label), std::move(path), role, use});
}

bool RunFiles::writesFile(const Entry& entry) const {
    return entry.role == Role::FileWritten && !entry.standardOutput &&
           !isCharacterDevice(entry.path);
}

void RunFiles::check() {
    std::signal(SIGXFSZ, SIG_IGN);
    checkFolders();
    // Where each path leads, found once for both checks below.
    std::vector<PathPlace> places;
    for (const Entry& e : entries_)
        places.push_back(placeOf(fs::u8path(e.path)));
    refuseOverlaps(places);
    proveOutputs(places);
    openOutputs();
}

void RunFiles::checkFolders() {
    for (const Entry& e : entries_) {
        if (e.role != Role::FolderRead && e.role != Role::FolderWritten) continue;
        const std::string problem = folderProblem(fs::u8path(e.path), e.role == Role::FolderRead);
        if (!problem.empty()) fail(problem);
    }
}

void RunFiles::refuseOverlaps(const std::vector<PathPlace>& places) const {
    std::vector<bool> writes;
    for (const Entry& e : entries_)
        writes.push_back(writesFile(e));
    for (size_t w = 0; w < entries_.size(); ++w) {
        const Entry& out = entries_[w];
        const bool file = writes[w];
        if (!file && out.role != Role::FolderWritten) continue;
        const std::string named = out.label + " " + out.path;
        for (size_t k = 0; k < entries_.size(); ++k) {
            const Entry& other = entries_[k];
            const Relation r = relation(places[w], places[k]);
            if (file && other.role == Role::FileRead && r == Relation::Same &&
                out.use.mayReplace != other.label)
                line_.refuse(named + " is the file " + other.label + " reads");
            if (file && k < w && writes[k] && r == Relation::Same)
                line_.refuse(named + " is the file " + other.label + " writes");
            if (file && other.role == Role::FolderRead && r == Relation::Inside &&
                out.use.within != other.label)
                line_.refuse(named + " is inside the folder " + other.label + " reads");
            if (!file && other.role == Role::FolderRead && r != Relation::Apart)
                line_.refuse(named +
                             (r == Relation::Same ? " is the folder " : " is inside the folder ") +
                             other.label + " reads; give one outside it");
        }
    }
}

void RunFiles::proveOutputs(const std::vector<PathPlace>& places) {
    for (size_t i = 0; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        const PathPlace& place = places[i];
        const fs::path path = fs::u8path(e.path);
        if (e.role == Role::FolderWritten) {
            const std::string refused = newEntriesRefused(place.exists ? path : place.folder);
            if (!refused.empty())
                fail((place.exists ? "cannot write " : "cannot make ") + e.path + ": " + refused);
            continue;
        }
        if (e.role != Role::FileWritten || e.standardOutput) continue;
        // A folder the write makes need only be made where the first that exists takes it.
        if (e.use.folderMade && !place.exists && !place.error &&
            std::distance(place.rest.begin(), place.rest.end()) > 1) {
            const std::string refused = newEntriesRefused(place.folder);
            if (!refused.empty())
                fail("cannot write " + e.path + ": the folder " + place.folder.string() +
                     " is not writable: " + refused);
            continue;
        }
        const ovos::StagedFile tried = ovos::StagedFile::tried(path);
        if (tried.error()) fail("cannot write " + e.path + ": " + tried.problem());
    }
}

void RunFiles::openOutputs() {
    // A device, FIFO or socket first: one that cannot be opened (a FIFO no one reads) is found
    // before any file is staged beside its place.
    for (const bool streams : {true, false})
        for (const Entry& e : entries_) {
            if (e.role != Role::FileWritten || !e.use.opened || e.standardOutput ||
                isStream(e.path) != streams)
                continue;
            ovos::StagedFile file(fs::u8path(e.path), ovos::MissingFolder::Fail);
            if (file.error()) fail("cannot write " + e.path + ": " + file.problem());
            opened_.emplace(e.label, std::move(file));
        }
}

std::optional<ovos::StagedFile> RunFiles::take(std::string_view name) {
    const auto it = opened_.find(name);
    if (it == opened_.end()) return std::nullopt;
    std::optional<ovos::StagedFile> file(std::move(it->second));
    opened_.erase(it);
    return file;
}

void RunFiles::fail(const std::string& why) {
    opened_.clear();
    std::fprintf(stderr, "%s: %s\n", line_.program().c_str(), why.c_str());
    std::exit(1);
}

} // namespace ovcli
