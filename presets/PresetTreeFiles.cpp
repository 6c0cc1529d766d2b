// PresetTree: the file operations of the browser, each confined to the user's presets folder.

#include "presets/PresetTree.h"

#include "platform/os/AtomicFile.h"
#include "platform/os/ChangeLock.h"
#include "platform/os/FolderLock.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <list>
#include <optional>
#include <sys/stat.h>

namespace ovclap {
namespace fs = std::filesystem;
namespace {

constexpr size_t kMaxNameBytes = 200;

// The lexically normal path without a trailing separator: "a/./b/" names b.
fs::path named(const fs::path& path) {
    fs::path normal = path.lexically_normal();
    return normal.has_filename() ? normal : normal.parent_path();
}

// The path with the links of its folders resolved; its last element is kept as it is, so a
// link there is acted on itself, never its target. Empty when it cannot be resolved.
fs::path resolveFolders(const fs::path& path) {
    const fs::path normal = named(path);
    std::error_code ec;
    const fs::path folder = fs::weakly_canonical(fs::absolute(normal, ec).parent_path(), ec);
    if (ec || normal.filename().empty() || normal.filename() == "..") return {};
    return folder / normal.filename();
}

// Something is there, a dangling link included.
bool occupied(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// What is at the path itself (a link is not followed); none when nothing is there or its status
// cannot be read.
std::optional<fs::file_status> entryStatus(const fs::path& path) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (ec || !fs::exists(status)) return std::nullopt;
    return status;
}

// Moves or renames without ever replacing what another program may have put at the target.
std::error_code renameNoReplace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
    return {errno, std::generic_category()};
}

// `resolved` relative to `folder` with its links resolved; empty when either is unknown.
fs::path relativeTo(const fs::path& resolved, const fs::path& folder) {
    std::error_code ec;
    const fs::path base = folder.empty() ? fs::path() : fs::weakly_canonical(folder, ec);
    if (ec || base.empty() || resolved.empty()) return {};
    return resolved.lexically_relative(base);
}

// The locks a change of the library holds while it changes entries, those every writer of
// presets takes: a preset file's (ovos::ChangeLock, as its words and Save take it) and a
// folder's, which a Save of a new preset there takes. Never waited for. Something that cannot be
// opened is not locked: none of this program's writers could write it either.
class EntryLocks {
public:
    // A change of this program that waited for one of the locks, free by now, goes in first.
    EntryLocks() { (void)ovos::retryWaitingChanges(); }

    // Locks the folder a new entry goes into: LibraryRefusal::Held, with `held` the folder, when
    // another program holds it, or the system's reason.
    [[nodiscard]] std::error_code takeFolder(const fs::path& folder, fs::path& held) {
        const ovos::FolderLock& lock =
            folders_.emplace_back(folder, std::function<void()>(), ovos::FolderLock::Wait::No);
        if (lock.error() == std::errc::operation_would_block) return refused(folder, held);
        if (lock.error() == std::errc::too_many_files_open ||
            lock.error() == std::errc::too_many_files_open_in_system)
            return lock.error();
        return {};
    }
    // Locks what `entry` leads to and, for a folder (not a link to one), every file and folder
    // below it, links not followed: a words change or a Save of a preset inside writes beside it
    // and renames over it, which would put the preset back where it was.
    [[nodiscard]] std::error_code takeWhole(const fs::path& entry, fs::path& held) {
        if (const std::error_code error = takeFile(entry, held)) return error;
        std::error_code ec;
        if (!fs::is_directory(fs::symlink_status(entry, ec))) return {};
        if (const std::error_code error = takeFolder(entry, held)) return error;
        for (auto it = fs::recursive_directory_iterator(
                 entry, fs::directory_options::skip_permission_denied, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            const fs::file_status status = it->symlink_status(ec);
            std::error_code error;
            if (fs::is_directory(status))
                error = takeFolder(it->path(), held);
            else if (fs::is_regular_file(status))
                error = takeFile(it->path(), held);
            if (error) return error;
        }
        return {};
    }

private:
    std::error_code takeFile(const fs::path& file, fs::path& held) {
        const std::error_code error =
            files_.emplace_back().take(file, std::chrono::milliseconds(0));
        return error == ovos::SharedFileProblem::Busy ? refused(file, held) : error;
    }
    static std::error_code refused(const fs::path& path, fs::path& held) {
        held = path;
        return LibraryRefusal::Held;
    }

    std::list<ovos::ChangeLock> files_;
    std::list<ovos::FolderLock> folders_;
};

class RefusalCategory final : public std::error_category {
public:
    [[nodiscard]] const char* name() const noexcept override { return "preset library"; }
    [[nodiscard]] std::string message(int value) const override {
        switch (LibraryRefusal(value)) {
        case LibraryRefusal::LinkedFolder:
            return "Inside a linked folder (only the link itself can change)";
        case LibraryRefusal::MachineWide:
            return "Part of the presets installed for every user";
        case LibraryRefusal::OutsideLibrary:
            return "Not inside the presets folder";
        case LibraryRefusal::IntoItself:
            return "A folder cannot go into itself";
        case LibraryRefusal::Held:
            return "Another program holds it; try again when it lets go";
        }
        return "Refused by the preset library";
    }
};

class NameCategory final : public std::error_category {
public:
    [[nodiscard]] const char* name() const noexcept override { return "entry name"; }
    [[nodiscard]] std::string message(int value) const override {
        switch (NameProblem(value)) {
        case NameProblem::Missing:
            return "A name is needed.";
        case NameProblem::DotsOnly:
            return "\".\" and \"..\" are not names.";
        case NameProblem::TooLong:
            return "The name is longer than 200 bytes.";
        case NameProblem::Separator:
            return "A name holds no slash or backslash.";
        case NameProblem::ControlCharacter:
            return "A name holds no control characters.";
        }
        return "The name cannot be used.";
    }
};

} // namespace

std::error_code make_error_code(LibraryRefusal refusal) {
    static const RefusalCategory category;
    return {int(refusal), category};
}

std::error_code make_error_code(NameProblem problem) {
    static const NameCategory category;
    return {int(problem), category};
}

std::error_code entryNameProblem(std::string_view name) {
    if (name.empty()) return NameProblem::Missing;
    if (name == "." || name == "..") return NameProblem::DotsOnly;
    if (name.size() > kMaxNameBytes) return NameProblem::TooLong;
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\') return NameProblem::Separator;
        if (u < 0x20 || u == 0x7F) return NameProblem::ControlCharacter;
    }
    return {};
}

bool isValidEntryName(std::string_view name) {
    return !entryNameProblem(name);
}

bool isInsideFolder(const fs::path& item, const fs::path& folder) {
    const fs::path relative = relativeTo(resolveFolders(item), folder);
    return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

bool PresetTree::isInLibrary(const fs::path& item) const {
    return isInsideFolder(item, root.path);
}

bool PresetTree::isLibraryFolder(const fs::path& folder) const {
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(folder, ec)) return false;
    const fs::path relative = relativeTo(fs::weakly_canonical(folder, ec), root.path);
    return !ec && !relative.empty() && *relative.begin() != "..";
}

std::error_code PresetTree::prepareFolder(const fs::path& folder) {
    if (isLibraryFolder(folder)) return {};
    if (root.path.empty() || folder.empty()) return LibraryRefusal::OutsideLibrary;
    const fs::path relative = named(folder).lexically_relative(named(root.path));
    const bool shared =
        !relative.empty() && relative != "." && *relative.begin() != ".." &&
        std::any_of(sharedRoots_.begin(), sharedRoots_.end(), [&](const auto& s) {
            std::error_code ec;
            return fs::is_directory(s / relative, ec) && isInsideFolder(s / relative, s);
        });
    if (!shared) return outOfReach(folder);
    // One level at a time, so that nothing planted in the user's folder is followed.
    fs::path made = root.path;
    for (const fs::path& part : relative) {
        made /= part;
        const auto status = entryStatus(made);
        if (status && !fs::is_directory(*status))
            return std::make_error_code(std::errc::not_a_directory);
        if (!status && ::mkdirat(AT_FDCWD, made.c_str(), 0755) != 0)
            return {errno, std::generic_category()};
    }
    if (isLibraryFolder(folder)) return {};
    return LibraryRefusal::LinkedFolder; // a link appeared on the way
}

std::error_code PresetTree::createFolder(const fs::path& parent, const std::string& name,
                                         fs::path& made) {
    if (const std::error_code problem = entryNameProblem(name)) return problem;
    if (const std::error_code refused = prepareFolder(parent)) return refused;
    const fs::path folder = named(parent);
    const fs::path created = folder / name;
    if (created.parent_path() != folder) return std::make_error_code(std::errc::invalid_argument);
    EntryLocks locks;
    if (const std::error_code held = locks.takeFolder(folder, held_)) return held;
    if (occupied(created)) return std::make_error_code(std::errc::file_exists);
    std::error_code error;
    if (!fs::create_directory(created, error))
        return error ? error : std::make_error_code(std::errc::file_exists);
    made = created;
    return {};
}

std::error_code PresetTree::addPreset(const fs::path& folder, const std::string& name,
                                      std::string text, fs::path& made) {
    if (const std::error_code refused = prepareFolder(folder)) return refused;
    EntryLocks locks;
    if (const std::error_code held = locks.takeFolder(named(folder), held_)) return held;
    const fs::path file = uniquePresetPath(folder, name);
    if (file.empty()) return std::make_error_code(std::errc::file_exists);
    // A text that names no preset (one damaged, say) is not given a name.
    presetWordsFormat.set(text, "name", file.stem().string());
    std::error_code error;
    if (!ovos::createFileAtomically(file, text, error, ovos::MissingFolder::Fail) && !error)
        error = std::make_error_code(std::errc::io_error);
    if (error) return error;
    made = file;
    return {};
}

std::error_code PresetTree::remove(const fs::path& path) {
    // Also refuses the presets folder itself.
    const auto status = isInLibrary(path) ? entryStatus(path) : std::nullopt;
    if (!status) return outOfReach(path);
    EntryLocks locks;
    if (const std::error_code held = locks.takeWhole(path, held_)) return held;
    std::error_code error;
    if (fs::is_directory(*status))
        fs::remove_all(path, error); // links inside are removed, never followed
    else
        fs::remove(path, error);
    return error;
}

std::error_code PresetTree::rename(const fs::path& path, const std::string& newName,
                                   fs::path& made) {
    if (const std::error_code problem = entryNameProblem(newName)) return problem;
    const auto status = isInLibrary(path) ? entryStatus(path) : std::nullopt;
    if (!status) return outOfReach(path);
    const fs::path normal = named(path);
    const fs::path fileName = fs::is_directory(*status)
                                  ? fs::path(newName)
                                  : fs::path(newName + normal.extension().string());
    const fs::path target = normal.parent_path() / fileName;
    if (target.parent_path() != normal.parent_path())
        return std::make_error_code(std::errc::invalid_argument);
    if (target == normal || occupied(target)) return std::make_error_code(std::errc::file_exists);
    return moveEntry(normal, target, made);
}

std::error_code PresetTree::moveInto(const fs::path& item, const fs::path& folder, fs::path& made) {
    const auto status = isInLibrary(item) ? entryStatus(item) : std::nullopt;
    if (!status) return outOfReach(item);
    if (const std::error_code refused = prepareFolder(folder)) return refused;
    const fs::path normalItem = named(item);
    const fs::path normalFolder = named(folder);
    const fs::path target = normalFolder / normalItem.filename();
    if (target == normalItem || occupied(target))
        return std::make_error_code(std::errc::file_exists);
    if (fs::is_directory(*status)) {
        // Never into itself or below itself, also when reached through a link.
        const fs::path self = resolveFolders(normalItem);
        std::error_code error;
        for (fs::path p = fs::weakly_canonical(normalFolder, error); !error && !p.empty();
             p = p.parent_path()) {
            if (p == self) return LibraryRefusal::IntoItself;
            if (p == p.parent_path()) break;
        }
        if (error) return error;
    }
    return moveEntry(normalItem, target, made);
}

std::error_code PresetTree::moveEntry(const fs::path& from, const fs::path& to, fs::path& made) {
    EntryLocks locks;
    if (const std::error_code held = locks.takeWhole(from, held_)) return held;
    if (const std::error_code error = renameNoReplace(from, to)) return error;
    made = to;
    return {};
}

std::error_code PresetTree::outOfReach(const fs::path& item) const {
    if (root.path.empty() || item.empty()) return LibraryRefusal::OutsideLibrary;
    const fs::path place = named(item).lexically_relative(named(root.path));
    const bool below = !place.empty() && place != "." && *place.begin() != "..";
    if (below) {
        if (!isInLibrary(item)) return LibraryRefusal::LinkedFolder;
        if (const auto status = entryStatus(item)) // a folder was wanted
            return fs::is_symlink(*status) ? std::error_code(LibraryRefusal::LinkedFolder)
                                           : std::make_error_code(std::errc::not_a_directory);
        // Listed at its place in the user's folder, which only a machine-wide library fills.
        for (const fs::path& shared : sharedRoots_)
            if (occupied(shared / place)) return LibraryRefusal::MachineWide;
        std::error_code ec;
        (void)fs::symlink_status(item, ec);
        return ec ? ec : std::make_error_code(std::errc::no_such_file_or_directory);
    }
    for (const fs::path& shared : sharedRoots_)
        if (isInsideFolder(item, shared)) return LibraryRefusal::MachineWide;
    return LibraryRefusal::OutsideLibrary;
}

std::error_code PresetTree::rewriteRefusal(const fs::path& preset) const {
    return isInLibrary(preset) ? std::error_code() : outOfReach(preset);
}

fs::path PresetTree::writableFolderAbove(const fs::path& folder) const {
    if (root.path.empty()) return {};
    const fs::path top = named(root.path);
    for (fs::path p = named(folder); !p.empty(); p = p.parent_path()) {
        if (isLibraryFolder(p)) return p;
        if (p == top || p == p.parent_path()) break;
    }
    return {};
}

fs::path PresetTree::listedPreset(const fs::path& path) const {
    std::error_code ec;
    if (fs::is_regular_file(path, ec)) return path;
    const fs::path place = named(path).lexically_relative(named(root.path));
    if (root.path.empty() || place.empty() || *place.begin() == "..") return {};
    for (const fs::path& shared : sharedRoots_)
        if (fs::is_regular_file(shared / place, ec)) return shared / place;
    return {};
}

fs::path PresetTree::uniquePresetPath(const fs::path& folder, const std::string& name) const {
    if (!isValidEntryName(name) || !isLibraryFolder(folder)) return {};
    // A name a machine-wide library has at this place is taken too: the new file would hide it.
    const fs::path place = named(folder).lexically_relative(named(root.path));
    const auto taken = [&](const fs::path& candidate) {
        return occupied(candidate) ||
               std::any_of(sharedRoots_.begin(), sharedRoots_.end(), [&](const fs::path& s) {
                   return occupied(s / place / candidate.filename());
               });
    };
    fs::path candidate = folder / (name + extension);
    for (int n = 2; taken(candidate); ++n) {
        if (n > 999) return {}; // never a path that exists: the paste must not overwrite
        candidate = folder / (name + " " + std::to_string(n) + extension);
    }
    return candidate;
}

} // namespace ovclap
