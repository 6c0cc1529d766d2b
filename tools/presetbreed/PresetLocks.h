#pragma once

#include "platform/os/ChangeLock.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace zvbreed {

// The locks the editors take to save a preset or change its words (ovos::ChangeLock: the file's,
// or its folder's while the file is not there), held together by a write of many presets so that
// no editor's change lands between its renames: it lands before the write takes the lock, or on
// the file the write made. All are held at once, one descriptor each (a few hundred for the
// shipped library, beside the staged files' own), as the write must undo its renames whole when
// one fails, which an editor's change in between would stop. Each file or folder is locked once:
// a second lock of this process on it would wait for the first, as another program's does.
class PresetLocks {
public:
    // Told once for each lock waited for: what is held (the preset, or its folder) and by whom.
    using Waiting =
        std::function<void(const std::filesystem::path& held, const std::string& holder)>;

    PresetLocks() = default;
    PresetLocks(const PresetLocks&) = delete;
    PresetLocks& operator=(const PresetLocks&) = delete;

    // Counts `folder` as held: this process locks it otherwise (the manifest's folder).
    void count(const std::filesystem::path& folder);

    // Takes the lock of each of `files`, in the order of their paths, as another writer of many
    // takes them, so that neither holds one the other waits for while it waits. While another
    // program holds one it waits, telling `waiting` first. False with `error` naming the first
    // that cannot be locked and why.
    [[nodiscard]] bool take(std::vector<std::filesystem::path> files, const Waiting& waiting,
                            std::string& error);

private:
    using Place = std::pair<dev_t, ino_t>;

    [[nodiscard]] std::error_code takeOne(const std::filesystem::path& file,
                                          const Waiting& waiting);

    std::set<Place> held_;
    std::vector<std::unique_ptr<ovos::ChangeLock>> locks_;
};

} // namespace zvbreed
