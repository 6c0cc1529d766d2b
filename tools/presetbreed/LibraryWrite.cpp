#include "tools/presetbreed/LibraryWrite.h"

#include "platform/os/AtomicFile.h"
#include "platform/os/BoundedRead.h"
#include "platform/os/FileSync.h"
#include "platform/os/FolderLock.h"
#include "platform/os/PinnedFile.h"
#include "tools/presetbreed/ContentDigest.h"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace zvbreed {

namespace fs = std::filesystem;

namespace {

// A journal lists a line of some 200 bytes for each file; more than this is no journal.
constexpr std::size_t kMaxJournalBytes = 16u << 20;
// A preset or a manifest is far smaller; a file larger than this is none the write made.
constexpr std::size_t kMaxWrittenBytes = 64u << 20;

using FileId = LibraryWrite::FileId;
using Entry = LibraryWrite::Entry;

std::string systemReason() {
    return std::generic_category().message(errno);
}

// The identity of what `path` names, links not followed; false when nothing is there.
bool idOf(const fs::path& path, FileId& id) {
    return ovos::identityAt(path, id);
}

// Whether `file`, whose identity is `now`, is the file the write made: the same file, holding
// what it was written with. A file edited in place keeps its identity but for its size and time,
// which an editor may keep too, so its content tells it. A journal of an earlier version, which
// holds no digest, tells it by its identity alone.
bool isWhatWasMade(const fs::path& file, const FileId& now, const Entry& e) {
    if (!e.made || now.device != e.after.device || now.inode != e.after.inode) return false;
    if (e.digest.empty()) return now == e.after;
    const ovos::FileBytes bytes = ovos::readRegularFile(file, kMaxWrittenBytes);
    return bytes.status == ovos::ReadStatus::Read && digestOf(bytes.bytes) == e.digest;
}

// The second name that keeps an earlier file while the write replaces or removes it: beside it,
// hidden, and named as no user file and no staged temporary (which a clean-up removes) is.
fs::path secondName(const fs::path& file) {
    return file.parent_path() / ("." + file.filename().string() + ".zv-breed-old");
}

// Whether `path` is named as secondName() names a preset's or the manifest's earlier file.
bool isSecondName(const fs::path& path) {
    const std::string name = path.filename().string();
    constexpr std::string_view kSuffix = ".zv-breed-old";
    return name.size() > kSuffix.size() + 1 && name.front() == '.' && name.ends_with(kSuffix);
}

// Makes what renames, links and removals did in `folder` last through a power cut; false with
// `error` saying why it cannot.
bool syncFolder(const fs::path& folder, std::string& error) {
    const std::error_code reason = ovos::syncFolder(folder);
    if (reason) error = "cannot flush " + folder.string() + ": " + reason.message();
    return !reason;
}

// A file's identity as the journal writes it: "device:inode:size:modified".
std::string idText(bool present, const FileId& id) {
    return present ? std::to_string(id.device) + ":" + std::to_string(id.inode) + ":" +
                         std::to_string(id.size) + ":" + std::to_string(id.modifiedNs)
                   : "-";
}

bool parseId(const std::string& text, bool& present, FileId& id) {
    present = text != "-";
    if (!present) return true;
    const char* at = text.data();
    const char* end = text.data() + text.size();
    const auto field = [&](auto& value, bool last) {
        const auto parsed = std::from_chars(at, end, value);
        const bool ok = parsed.ec == std::errc() &&
                        (last ? parsed.ptr == end : parsed.ptr != end && *parsed.ptr == ':');
        at = parsed.ptr + (ok && !last);
        return ok;
    };
    return field(id.device, false) && field(id.inode, false) && field(id.size, false) &&
           field(id.modifiedNs, true);
}

// A digest as idText writes a file's identity: "-" for no file made.
bool parseDigest(const std::string& text, bool made, std::string& digest) {
    if (!made) return text == "-";
    digest = text;
    return text.size() == kDigestLength &&
           text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The tree's folder as the journal names it: "device:inode".
std::string treeText(const struct stat& tree) {
    return std::to_string(tree.st_dev) + ":" + std::to_string(tree.st_ino);
}

// A path inside the tree: relative, without "." or "..", naming a preset.
bool isTreePresetPath(const std::string& text) {
    const fs::path path = fs::u8path(text);
    if (text.empty() || path.is_absolute() || path.extension() != ".ovpreset") return false;
    for (const fs::path& part : path)
        if (part == "." || part == ".." || part.empty()) return false;
    return true;
}

// Puts back one entry: the earlier file to its place, the new one removed. False with `problem`
// when what is there is neither (another program changed it since) or the system refuses.
bool putBackOne(const fs::path& file, const Entry& e, std::string& problem) {
    FileId now, kept;
    const bool present = idOf(file, now);
    const bool made = present && isWhatWasMade(file, now, e);
    const fs::path second = secondName(file);
    if (e.had && idOf(second, kept) && kept == e.before) {
        if (present && now == e.before) {
            // Kept but never replaced: the second name only goes.
            if (::unlink(second.c_str()) == 0 || errno == ENOENT) return true;
        } else if (!present || made) {
            if (::rename(second.c_str(), file.c_str()) == 0) return true;
        } else {
            problem = file.string() + " has changed since; the earlier file is " + second.string();
            return false;
        }
        problem = "cannot put back " + file.string() + ": " + systemReason();
        return false;
    }
    if (e.had) {
        if (present && now == e.before) return true; // never replaced, or already put back
        problem = "the earlier " + file.string() + " is gone";
        return false;
    }
    // Nothing was there: only the file the write made goes, never one made or edited since by
    // others.
    if (!made || ::unlink(file.c_str()) == 0) return true;
    problem = "cannot remove " + file.string() + ": " + systemReason();
    return false;
}

} // namespace

LibraryWrite::LibraryWrite(fs::path tree, fs::path manifest, PresetLocks::Waiting presetWaiting)
    : tree_(std::move(tree)), manifest_(std::move(manifest)),
      journal_(manifest_.parent_path() /
               ("." + manifest_.filename().string() + ".zv-breed-journal")),
      presetWaiting_(std::move(presetWaiting)) {}

fs::path LibraryWrite::where(const Entry& entry) const {
    return entry.path.empty() ? manifest_ : tree_ / fs::u8path(entry.path);
}

std::string LibraryWrite::journalText(const std::vector<Entry>& entries) const {
    struct stat tree {};
    (void)::stat(tree_.c_str(), &tree);
    std::string text = "# zv-presetbreed: a write of the library under way. The next run over the "
                       "library puts back\n# the files it lists as they were.\ntree\t" +
                       treeText(tree) + "\n";
    for (const Entry& e : entries)
        text += (e.path.empty() ? "manifest\t" : "preset\t") + e.path + '\t' +
                idText(e.had, e.before) + '\t' + idText(e.made, e.after) + '\t' +
                (e.made ? e.digest : "-") + '\n';
    // A journal cut short, or emptied, lacks it: the entries it lost cannot be put back.
    return text + "end\t" + std::to_string(entries.size()) + "\n";
}

bool LibraryWrite::readJournal(std::vector<Entry>& entries, std::string& error) const {
    const ovos::FileBytes journal = ovos::readRegularFile(journal_, kMaxJournalBytes);
    if (journal.status != ovos::ReadStatus::Read) {
        error = "cannot read " + journal_.string() + ": " +
                (journal.status == ovos::ReadStatus::TooLarge ? "larger than a journal is"
                                                              : systemReason());
        return false;
    }
    struct stat tree {};
    (void)::stat(tree_.c_str(), &tree);
    const std::string treeLine = "tree\t" + treeText(tree);
    bool sawTree = false;
    bool sawEnd = false;
    size_t number = 0;
    const auto damaged = [&](const std::string& why) {
        error = journal_.string() + " is damaged (" + why +
                "): a run stopped while it wrote the library, which may be part old and part " +
                "new, and what it changed is not known. Each earlier file is kept beside its " +
                "place as .NAME.zv-breed-old: put back by hand those to keep, then remove " +
                journal_.string();
        return false;
    };
    for (size_t start = 0, end; start < journal.bytes.size(); start = end + 1) {
        end = journal.bytes.find('\n', start);
        if (end == std::string::npos) end = journal.bytes.size();
        const std::string line = journal.bytes.substr(start, end - start);
        ++number;
        if (line.empty() || line[0] == '#') continue;
        if (sawEnd) return damaged("line " + std::to_string(number) + " follows its end");
        if (line == "end\t" + std::to_string(entries.size()) && sawTree) {
            sawEnd = true;
            continue;
        }
        if (line.rfind("tree\t", 0) == 0) {
            sawTree = line == treeLine;
            if (!sawTree) {
                error = journal_.string() + " was left by a run over another preset tree: run " +
                        "zv-presetbreed over that tree to put its files back";
                return false;
            }
            continue;
        }
        // The digest of what was made ends the line; an earlier version's journal lacks it.
        const auto f = tabFields(line);
        Entry e;
        const bool parsed = (f.size() == 4 || f.size() == 5) &&
                            ((f[0] == "manifest" && f[1].empty()) ||
                             (f[0] == "preset" && isTreePresetPath(f[1]))) &&
                            parseId(f[2], e.had, e.before) && parseId(f[3], e.made, e.after) &&
                            (f.size() == 4 || parseDigest(f[4], e.made, e.digest));
        if (!parsed || !sawTree)
            return damaged("line " + std::to_string(number) + " is not a line of its journal");
        e.path = f[1];
        entries.push_back(std::move(e));
    }
    return sawEnd || damaged(journal.bytes.empty() ? "empty" : "cut short");
}

bool LibraryWrite::keepEarlier(const std::vector<Entry>& entries, std::string& error) const {
    for (const Entry& e : entries) {
        if (!e.had) continue;
        const fs::path file = where(e);
        const fs::path second = secondName(file);
        // One left by a write that ended before it removed it is a stale copy.
        if (::link(file.c_str(), second.c_str()) != 0 &&
            (errno != EEXIST || ::unlink(second.c_str()) != 0 ||
             ::link(file.c_str(), second.c_str()) != 0)) {
            error = "cannot keep the earlier " + file.string() +
                    " while it is replaced: " + systemReason();
            return false;
        }
    }
    for (const fs::path& folder : foldersOf(entries))
        if (!syncFolder(folder, error)) return false;
    return true;
}

std::set<fs::path> LibraryWrite::foldersOf(const std::vector<Entry>& entries) const {
    std::set<fs::path> folders;
    for (const Entry& e : entries)
        folders.insert(where(e).parent_path());
    return folders;
}

bool LibraryWrite::putBack(const std::vector<Entry>& entries, std::string& error) const {
    for (const Entry& e : entries) {
        std::string problem;
        if (!putBackOne(where(e), e, problem)) error += (error.empty() ? "" : "; ") + problem;
    }
    for (const fs::path& folder : foldersOf(entries)) {
        std::string problem;
        if (!syncFolder(folder, problem)) error += (error.empty() ? "" : "; ") + problem;
    }
    return error.empty();
}

bool LibraryWrite::finish(const std::vector<Entry>& entries, std::string& error) const {
    // The journal goes first: without it the second names are only stale copies.
    if (::unlink(journal_.c_str()) != 0) {
        error = "cannot remove " + journal_.string() + ": " + systemReason();
        return false;
    }
    if (!syncFolder(journal_.parent_path(), error)) return false;
    for (const Entry& e : entries)
        if (e.had) ::unlink(secondName(where(e)).c_str());
    return true;
}

bool LibraryWrite::hold(const std::function<void()>& whileWaiting, std::string& error) {
    if (held_) return true;
    auto lock = std::make_unique<ovos::FolderLock>(journal_.parent_path(), whileWaiting);
    if (lock->error()) {
        error = "cannot lock " + journal_.parent_path().string() + ": " + lock->error().message();
        return false;
    }
    held_ = std::move(lock);
    return true;
}

void LibraryWrite::clearLeftovers(const std::vector<std::string>& folders) const {
    std::vector<fs::path> places = {manifest_.parent_path()};
    for (const std::string& folder : folders)
        places.push_back(tree_ / fs::u8path(folder));
    for (const fs::path& place : places)
        ovos::removeStaleTemporaries(place);
    // Second names are stale only while no write is under way, which the lock tells; a journal
    // left needs them.
    std::unique_ptr<ovos::FolderLock> lock;
    if (!held_)
        lock = std::make_unique<ovos::FolderLock>(manifest_.parent_path(), nullptr,
                                                  ovos::FolderLock::Wait::No);
    std::error_code ec;
    if ((lock && lock->error()) || fs::exists(fs::symlink_status(journal_, ec))) return;
    for (const fs::path& place : places)
        for (fs::directory_iterator it(place, ec), end; !ec && it != end; it.increment(ec))
            if (isSecondName(it->path()) && it->is_regular_file(ec) && !it->is_symlink(ec))
                fs::remove(it->path(), ec);
}

bool LibraryWrite::recover(const std::function<void()>& whileWaiting, std::string& error) {
    std::error_code ec;
    if (held_) return recoverLocked(error);
    if (!fs::exists(fs::symlink_status(journal_, ec))) return true;
    const ovos::FolderLock lock(journal_.parent_path(), whileWaiting);
    return recoverLocked(error);
}

bool LibraryWrite::lockPresets(PresetLocks& locks, const std::vector<Entry>& entries,
                               std::string& error) const {
    // Held by this run already (hold(), or recover()'s own lock): locked again, for a new preset
    // beside the manifest, it would wait for itself.
    locks.count(journal_.parent_path());
    std::vector<fs::path> presets;
    for (const Entry& e : entries)
        if (!e.path.empty()) presets.push_back(where(e));
    return locks.take(std::move(presets), presetWaiting_, error);
}

bool LibraryWrite::recoverLocked(std::string& error) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(journal_, ec))) return true; // none, or put back meanwhile
    std::vector<Entry> entries;
    if (!readJournal(entries, error)) return false;
    PresetLocks locks;
    if (!lockPresets(locks, entries, error)) return false;
    std::string problems;
    if (!putBack(entries, problems)) {
        error = "a run stopped while it wrote the library, and " + problems +
                ": put that back by hand, or remove " + journal_.string() +
                " to keep the library as it is";
        return false;
    }
    if (!finish(entries, error)) return false;
    for (const fs::path& folder : foldersOf(entries))
        ovos::removeStaleTemporaries(folder);
    return true;
}

bool LibraryWrite::changeable(const std::vector<std::string>& written,
                              const std::vector<std::string>& removed, std::string& error) const {
    const auto pinned = [&](const std::string& change, const fs::path& file) {
        for (const fs::path& place : {file.parent_path(), file})
            if (const std::string problem = ovos::pinnedProblem(place); !problem.empty()) {
                error = "cannot " + change + " " + file.string() + ": " + problem;
                return true;
            }
        return false;
    };
    if (pinned("write", manifest_)) return false;
    for (const std::string& path : written)
        if (pinned("write", tree_ / fs::u8path(path))) return false;
    for (const std::string& path : removed)
        if (pinned("remove", tree_ / fs::u8path(path))) return false;
    return true;
}

bool LibraryWrite::write(const std::vector<BredPreset>& presets, std::string_view manifestText,
                         const std::vector<std::string>& removed, std::string& error) {
    // Before anything is staged: another run's write would take the earlier files' second names
    // from under this one.
    if (!hold({}, error)) return false;
    std::vector<ovos::StagedFile> staged;
    staged.reserve(presets.size() + 1);
    std::vector<Entry> entries;
    const auto failedWrite = [&](const ovos::StagedFile& file) {
        error = "cannot write " + file.path().string() + ": " + file.error().message() +
                "; the library is unchanged";
        return false;
    };
    // Each new file written and flushed beside its place, which a link never is.
    const auto stage = [&](const std::string& path, std::string_view text) {
        Entry e;
        e.path = path;
        const fs::path file = where(e);
        struct stat info {};
        if (::lstat(file.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
            error = "cannot replace " + file.string() + ": it is a link; the library is unchanged";
            return false;
        }
        staged.emplace_back(file,
                            path.empty() ? ovos::MissingFolder::Fail : ovos::MissingFolder::Create);
        ovos::StagedFile& out = staged.back();
        const std::optional<FileId> made = out.write(text) ? out.identity() : std::nullopt;
        if (!made) return failedWrite(out);
        e.made = true;
        e.after = *made;
        e.digest = digestOf(text);
        entries.push_back(std::move(e));
        return true;
    };
    for (const BredPreset& preset : presets)
        if (!stage(preset.path, preset.text)) return false;
    if (!stage({}, manifestText)) return false;
    for (const std::string& path : removed) {
        Entry e;
        e.path = path;
        entries.push_back(std::move(e));
    }

    if (!recoverLocked(error)) return false;
    // Waited for here, where a signal still ends the run with nothing changed; the files there are
    // known once their editors are kept out.
    PresetLocks locks;
    if (!lockPresets(locks, entries, error)) {
        error += "; the library is unchanged";
        return false;
    }
    for (Entry& e : entries)
        e.had = idOf(where(e), e.before);
    // A file to remove that is not there is none of the write's.
    std::erase_if(entries, [&](const Entry& e) { return !e.had && !e.made; });
    // From the journal to its removal the write runs to its end: Ctrl-C or SIGTERM there would
    // leave a library part old and part new for the next run to put back.
    const ovos::EndingSignalsDeferred deferred;
    ovos::StagedFile journal(journal_, ovos::MissingFolder::Fail);
    if (!(journal.write(journalText(entries)) && journal.commit())) return failedWrite(journal);

    bool done = keepEarlier(entries, error);
    for (size_t i = 0; done && i < staged.size(); ++i)
        if (!staged[i].commit()) {
            error =
                "cannot write " + staged[i].path().string() + ": " + staged[i].error().message();
            done = false;
        }
    for (size_t i = staged.size(); done && i < entries.size(); ++i)
        if (::unlink(where(entries[i]).c_str()) != 0 && errno != ENOENT) {
            error = "cannot remove " + where(entries[i]).string() + ": " + systemReason();
            done = false;
        }
    std::string problems;
    if (done) {
        // The removals, which no commit flushed, survive a power cut before the journal goes.
        for (const fs::path& folder : foldersOf(entries))
            if (!syncFolder(folder, problems)) break;
    } else if (!putBack(entries, problems)) {
        error += "; " + problems + "; the next run puts back the rest";
        return false;
    }
    if (!problems.empty() || !finish(entries, problems)) {
        error +=
            (error.empty() ? "" : "; ") + problems + "; the next run puts the earlier files back";
        return false;
    }
    if (!done) error += "; the library is unchanged";
    return done;
}

} // namespace zvbreed
