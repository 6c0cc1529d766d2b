// The changes that wait for a lock another program holds: each file's changes of this program,
// each key once, in the order first made, with the views that wait to hear of them.
//
// Changes are made and retried on the program's main thread; stores (and their listeners) may be
// made and destroyed on any, as a host that creates plug-ins on worker threads does, so the
// queue and the list of listeners are guarded, and listeners are called with the guard let go
// (a listener may make a change).

#include "platform/os/FolderLock.h"
#include "platform/os/SharedFile.h"
#include "platform/os/detail/shared_file_batch.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <list>
#include <mutex>
#include <string>
#include <unistd.h>

namespace ovos {
namespace {

// A writer holds the lock for one read, change and write of a small file, a few milliseconds:
// a change first waits that long, so that another's write under way does not make it wait in
// the program. Past it, the window goes on and the change waits there.
constexpr std::chrono::milliseconds kFirstWait{50};

struct Waiter {
    SharedChangeListener* listener;
    std::vector<std::string> keys;
};

struct WaitingFile {
    SharedFile file;
    std::vector<KeyChange> changes;
    std::vector<Waiter> waiters;
};

std::mutex& guard() {
    static std::mutex mutex;
    return mutex;
}

std::list<WaitingFile>& queue() {
    static std::list<WaitingFile> waiting;
    return waiting;
}

// The listeners alive, so that one destroyed by another's callback is not called.
std::vector<const SharedChangeListener*>& listeners() {
    static std::vector<const SharedChangeListener*> alive;
    return alive;
}

bool samePath(const std::filesystem::path& a, const std::filesystem::path& b) {
    return a.lexically_normal() == b.lexically_normal();
}

bool isFile(const WaitingFile& waiting, const SharedFile& file) {
    return &waiting.file.kind() == &file.kind() && samePath(waiting.file.path(), file.path());
}

std::list<WaitingFile>::iterator find(const SharedFile& file) {
    return std::find_if(queue().begin(), queue().end(),
                        [&](const WaitingFile& waiting) { return isFile(waiting, file); });
}

// A key changed again while it waits takes the latest value; what the file held when the user
// first changed it still decides whether another's change came since.
void merge(std::vector<KeyChange>& into, std::vector<KeyChange> changes) {
    for (KeyChange& change : changes) {
        const auto held = std::find_if(into.begin(), into.end(),
                                       [&](const KeyChange& k) { return k.key == change.key; });
        if (held == into.end()) {
            into.push_back(std::move(change));
            continue;
        }
        held->value = std::move(change.value);
        if (!held->seen) held->seen = std::move(change.seen);
    }
}

std::vector<std::string> keysOf(const std::vector<KeyChange>& changes) {
    std::vector<std::string> keys;
    for (const KeyChange& change : changes)
        keys.push_back(change.key);
    return keys;
}

// What became of the changes of `keys`, from what became of their file's.
std::error_code outcome(const std::vector<std::string>& keys, const std::error_code& error,
                        const std::vector<std::string>& overtaken) {
    if (error) return error;
    for (const std::string& key : keys)
        if (std::find(overtaken.begin(), overtaken.end(), key) != overtaken.end())
            return SharedFileProblem::Overtaken;
    return {};
}

bool alive(const SharedChangeListener* listener) {
    const std::lock_guard<std::mutex> held(guard());
    const auto& all = listeners();
    return std::find(all.begin(), all.end(), listener) != all.end();
}

void tell(const WaitingFile& settled, const std::error_code& error,
          const std::vector<std::string>& overtaken) {
    for (const Waiter& waiter : settled.waiters)
        if (alive(waiter.listener) && waiter.listener->onSettled)
            waiter.listener->onSettled(settled.file.path(), waiter.keys,
                                       outcome(waiter.keys, error, overtaken));
}

struct Settled {
    WaitingFile waiting;
    std::error_code error;
    std::vector<std::string> overtaken;
};

// Tries the waiting changes of `path`'s files in order, the first waiting for the lock `wait`,
// until one finds it busy, and moves each settled one to `settled`, for its listeners to be told
// once the guard is let go. `mine`, when given and settled, receives what became of the changes
// of `keys` there: true then. Under the guard.
bool settle(const std::filesystem::path& path, std::chrono::milliseconds wait,
            std::vector<Settled>& settled, const WaitingFile* mine = nullptr,
            std::error_code* result = nullptr, const std::vector<std::string>& keys = {}) {
    bool settledMine = false;
    for (auto it = queue().begin(); it != queue().end();) {
        if (!samePath(it->file.path(), path)) {
            ++it;
            continue;
        }
        std::vector<std::string> overtaken;
        const std::error_code error =
            detail::applyUnderLock(it->file, it->changes, wait, overtaken);
        wait = std::chrono::milliseconds(0);
        if (error == SharedFileProblem::Busy) break;
        if (&*it == mine) {
            settledMine = true;
            *result = outcome(keys, error, overtaken);
        }
        settled.push_back({std::move(*it), error, std::move(overtaken)});
        it = queue().erase(it);
    }
    return settledMine;
}

void tell(const std::vector<Settled>& settled) {
    for (const Settled& done : settled)
        tell(done.waiting, done.error, done.overtaken);
}

} // namespace

std::optional<std::string> SharedFile::value(const std::string& key) const {
    {
        const std::lock_guard<std::mutex> held(guard());
        if (const auto waiting = find(*this); waiting != queue().end())
            for (const KeyChange& change : waiting->changes)
                if (change.key == key) return change.value;
    }
    std::string bytes;
    if (read(bytes)) return std::nullopt;
    return kind_->format().get(bytes, key);
}

bool SharedFile::waits() const {
    const std::lock_guard<std::mutex> held(guard());
    return find(*this) != queue().end();
}

std::vector<KeyChange> SharedFile::waiting() const {
    const std::lock_guard<std::mutex> held(guard());
    const auto waiting = find(*this);
    return waiting == queue().end() ? std::vector<KeyChange>() : waiting->changes;
}

std::error_code SharedFile::apply(std::vector<KeyChange> changes, SharedChangeListener* listener,
                                  Waits waits) const {
    if (path_.empty()) return std::make_error_code(std::errc::no_such_file_or_directory);
    const std::vector<std::string> keys = keysOf(changes);
    std::vector<Settled> settled;
    std::error_code result = SharedFileProblem::Waiting;
    {
        const std::lock_guard<std::mutex> held(guard());
        const auto sameFile = [&](const WaitingFile& w) { return samePath(w.file.path(), path_); };
        if (waits == Waits::No) {
            // Tidying waits behind no one, and for no one.
            if (std::any_of(queue().begin(), queue().end(), sameFile))
                return SharedFileProblem::Busy;
            std::vector<std::string> overtaken;
            const std::error_code error =
                detail::applyUnderLock(*this, changes, kFirstWait, overtaken);
            return outcome(keys, error, overtaken);
        }
        auto mine = find(*this);
        if (mine == queue().end()) mine = queue().insert(queue().end(), WaitingFile{*this, {}, {}});
        merge(mine->changes, std::move(changes));
        // Changes already waiting on the file go first, so the latest act is the one left
        // standing.
        if (!settle(path_, kFirstWait, settled, &*mine, &result, keys) && listener)
            mine->waiters.push_back({listener, keys});
    }
    tell(settled);
    return result;
}

bool retryWaitingChanges() {
    std::vector<Settled> settled;
    {
        const std::lock_guard<std::mutex> held(guard());
        std::vector<std::filesystem::path> paths;
        for (const WaitingFile& waiting : queue())
            if (std::none_of(paths.begin(), paths.end(),
                             [&](const auto& p) { return samePath(p, waiting.file.path()); }))
                paths.push_back(waiting.file.path());
        for (const std::filesystem::path& path : paths)
            (void)settle(path, std::chrono::milliseconds(0), settled);
    }
    tell(settled);
    return changesWait();
}

bool changesWait() {
    const std::lock_guard<std::mutex> held(guard());
    return !queue().empty();
}

std::vector<std::string> waitingChangeLines() {
    const std::lock_guard<std::mutex> held(guard());
    std::vector<std::string> lines;
    for (const WaitingFile& waiting : queue()) {
        std::string line = waiting.file.path().string() + ":";
        for (const KeyChange& change : waiting.changes)
            line += (&change == &waiting.changes.front() ? " " : ", ") + change.key;
        lines.push_back(line + " (held by " + lockHolderWords(waiting.file.path()) + ")");
    }
    return lines;
}

void dropWaitingChanges() {
    const std::lock_guard<std::mutex> held(guard());
    queue().clear();
}

std::vector<std::string> giveUpWaitingChanges() {
    if (!retryWaitingChanges()) return {};
    std::vector<std::string> lines = waitingChangeLines();
    dropWaitingChanges();
    return lines;
}

bool sayUnsavedChanges(const char* program) {
    const std::vector<std::string> unsaved = giveUpWaitingChanges();
    for (const std::string& line : unsaved)
        std::fprintf(stderr, "%s: not saved: %s\n", program, line.c_str());
    return !unsaved.empty();
}

std::string lockHolderWords(const std::filesystem::path& file) {
    std::error_code ec;
    const bool there = std::filesystem::exists(file, ec);
    const long pid = lockHolder(there || !file.has_parent_path() ? file : file.parent_path());
    if (pid <= 0) return "another program";
    std::string name;
    std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/comm"), name);
    return "process " + std::to_string(pid) + (name.empty() ? "" : " (" + name + ")");
}

SharedChangeListener::SharedChangeListener() {
    const std::lock_guard<std::mutex> held(guard());
    listeners().push_back(this);
}

SharedChangeListener::~SharedChangeListener() {
    const std::lock_guard<std::mutex> held(guard());
    std::erase(listeners(), this);
    for (WaitingFile& waiting : queue())
        std::erase_if(waiting.waiters, [&](const Waiter& w) { return w.listener == this; });
}

} // namespace ovos
