#pragma once

#include "platform/os/AtomicFile.h"
#include "platform/os/FolderLock.h"
#include "tools/presetbreed/BreedRecipe.h"
#include "tools/presetbreed/PresetLocks.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zvbreed {

// Replaces bred presets of a tree and its manifest all at once, or not at all, even when the run
// is killed or a rename fails part-way.
//
// Every new file is written and flushed beside its place first. Then a journal beside the
// manifest (".<manifest>.zv-breed-journal") lists each file to replace or remove with the
// identity of the file there now and of the new one, and the digest of what the new one holds,
// and each file there now gets a second name
// (".<name>.zv-breed-old", a hard link) before the renames and removals begin. Once all are done
// the journal goes, and with it the earlier files. A write that fails part-way puts every earlier
// file back; one that is killed leaves the journal, and the next run puts them back before
// anything else (recover()). A file that a journal does not find as it left it (another program
// changed it since, in place included, whatever its size and time say) is never removed or
// written over. Runs over the same manifest take turns
// through a lock on its folder: a rebuild holds it from before it reads the manifest to its end.
// The renames, and the putting back, hold each preset's own lock, which its editors take to save
// it or change its words (PresetLocks), so that such a change lands before them or on the file
// the write made, never between.
class LibraryWrite {
public:
    // `manifest` is where the manifest is or will be (its folder exists), past any links.
    // `presetWaiting` is told of each preset's lock that a write or a putting back waits for.
    LibraryWrite(std::filesystem::path tree, std::filesystem::path manifest,
                 PresetLocks::Waiting presetWaiting = {});

    // Takes the library's lock for as long as this lives, so that a second run over the library
    // waits until this one has ended (calling `whileWaiting` first) rather than writing beside
    // it. False with `error` when the folder cannot be locked.
    [[nodiscard]] bool hold(const std::function<void()>& whileWaiting, std::string& error);

    // Puts back what the journal of an interrupted write lists and removes the journal. True when
    // there was none or all is back; false with `error` naming what is not, the journal staying.
    // A journal of a write under way is left to it: this waits until it ends, calling
    // `whileWaiting` first.
    [[nodiscard]] bool recover(const std::function<void()>& whileWaiting, std::string& error);

    // Removes what killed writes left in `folders` (relative to the tree) and beside the
    // manifest: staged temporaries nobody holds and, while no write is under way and no journal
    // needs them, the earlier files' second names.
    void clearLeftovers(const std::vector<std::string>& folders) const;

    // Whether the write could make or replace `written` and remove `removed` (paths relative to
    // the tree) and write the manifest, as far as the file system's attributes tell, which stop
    // root too: neither such a file nor its folder may be immutable or append-only
    // (ovos::pinnedProblem), as the renames and removals of a write stopped part-way by one could
    // not be undone either. Asked before the breeding. False with `error` naming the first.
    [[nodiscard]] bool changeable(const std::vector<std::string>& written,
                                  const std::vector<std::string>& removed,
                                  std::string& error) const;

    // Writes `presets` (paths relative to the tree) and the manifest, then removes `removed`
    // (relative to the tree), each preset under its lock, waited for before anything changes.
    // False with `error` saying why and whether the library is as it was.
    [[nodiscard]] bool write(const std::vector<BredPreset>& presets, std::string_view manifestText,
                             const std::vector<std::string>& removed, std::string& error);

    [[nodiscard]] const std::filesystem::path& journal() const noexcept { return journal_; }

    using FileId = ovos::FileIdentity;
    // One file the write replaces, makes or removes: where it is (relative to the tree; empty for
    // the manifest) and what is there before and after (`had`/`made` false when nothing).
    struct Entry {
        std::string path;
        bool had = false;
        FileId before;
        bool made = false;
        FileId after;
        std::string digest; // of what was made (SHA-256, hexadecimal); empty when not known
    };

private:
    [[nodiscard]] bool recoverLocked(std::string& error);
    // Takes into `locks` the lock of each preset of `entries`, waiting while another program
    // holds one; false with `error` naming the first that cannot be locked.
    [[nodiscard]] bool lockPresets(PresetLocks& locks, const std::vector<Entry>& entries,
                                   std::string& error) const;
    [[nodiscard]] std::filesystem::path where(const Entry& entry) const;
    [[nodiscard]] std::set<std::filesystem::path>
    foldersOf(const std::vector<Entry>& entries) const;
    [[nodiscard]] std::string journalText(const std::vector<Entry>& entries) const;
    [[nodiscard]] bool readJournal(std::vector<Entry>& entries, std::string& error) const;
    // Gives each earlier file its second name; false with `error` at the first that cannot.
    [[nodiscard]] bool keepEarlier(const std::vector<Entry>& entries, std::string& error) const;
    // Puts every earlier file back and removes the new ones; `error` lists what cannot be.
    [[nodiscard]] bool putBack(const std::vector<Entry>& entries, std::string& error) const;
    // Removes the journal, then the earlier files' second names; false with `error` when the
    // journal stays.
    [[nodiscard]] bool finish(const std::vector<Entry>& entries, std::string& error) const;

    std::filesystem::path tree_;
    std::filesystem::path manifest_;
    std::filesystem::path journal_;
    PresetLocks::Waiting presetWaiting_;
    std::unique_ptr<ovos::FolderLock> held_;
};

} // namespace zvbreed
