// The browser's changes to the library: paste, the four dialogs, drag and drop between
// folders, favourites, and rebuilding the columns after every change.
#include "presets/PresetBrowser.h"

#include <array>
#include <optional>

namespace ovclap {
namespace {

namespace fs = std::filesystem;

// A preset found in the tree: the folder that lists it and its place in that folder's presets. The
// folder pointer points into the tree, so it is only good until the next rescan, which rebuilds
// every folder.
struct FoundPreset {
    const PresetFolder* folder = nullptr;
    int index = -1;
};

// The preset with that path: the folder's own presets first, then its real sub-folders.
std::optional<FoundPreset> findPresetIn(const PresetFolder& folder, const fs::path& path) {
    // Depth-first search. A folder's own presets are checked before any sub-folder, and folders
    // marked isVirtual are skipped, so a match is always reported under the real folder that lists
    // the file.
    for (std::size_t i = 0; i < folder.presets.size(); ++i)
        if (folder.presets[i].path == path) return FoundPreset{&folder, int(i)};
    for (const PresetFolder& sub : folder.folders) {
        if (sub.isVirtual) continue;
        if (auto found = findPresetIn(sub, path)) return found;
    }
    return std::nullopt;
}

// The folders from the root down to the one at `path`; empty when it is not in the tree. One
// step per name below the root, so a deep library costs what its depth does.
std::vector<const PresetFolder*> folderChain(const PresetFolder& root, const fs::path& path) {
    // A tree whose root has no path has nothing to walk.
    if (root.path.empty()) return {};
    const fs::path below = path.lexically_relative(root.path);
    // The path is not under the root when the relative path is empty or starts with "..". For
    // example, root /L and path /other give "../other", so the chain is empty. The root itself
    // gives ".", which the loop below skips, so the chain is just the root.
    if (below.empty() || *below.begin() == "..") return {};
    std::vector<const PresetFolder*> chain{&root};
    for (const fs::path& name : below) {
        if (name == ".") continue;
        const auto& subs = chain.back()->folders;
        const auto next = std::find_if(subs.begin(), subs.end(), [&](const PresetFolder& sub) {
            // The parent check keeps a match to a folder that sits directly under the last link,
            // not just any sub-folder that has the same name.
            return sub.path.filename() == name && sub.path.parent_path() == chain.back()->path;
        });
        if (next == subs.end()) return {};
        chain.push_back(&*next);
    }
    return chain;
}

// The folder of the library's top where the musician's own presets go.
constexpr const char* kUserFolder = "User";

// Works by pointer difference, so `child` must point into `parent.folders`. openChain meets this
// because each link of a chain is taken from the previous link's folders.
int folderIndex(const PresetFolder& parent, const PresetFolder* child) {
    return int(child - parent.folders.data());
}

} // namespace

// True when `path` is `entry` itself or lies anywhere below it. Parents are compared as whole
// paths, so /a/bc is not within /a/b. The loop stops at a root such as "/", whose parent is
// itself. An empty entry contains nothing.
bool isWithin(const fs::path& path, const fs::path& entry) {
    if (entry.empty()) return false;
    for (fs::path q = path; !q.empty(); q = q.parent_path()) {
        if (q == entry) return true;
        if (q == q.parent_path()) break;
    }
    return false;
}

// Maps a path across a move. For example, a move from /L/A to /L/B turns /L/A/x.preset into
// /L/B/x.preset and /L/A into /L/B. Any path outside /L/A comes back unchanged.
fs::path movedPath(const fs::path& path, const fs::path& from, const fs::path& to) {
    if (path == from) return to;
    if (isWithin(path, from)) return to / path.lexically_relative(from);
    return path;
}

// ---- The failure line ----

void PresetBrowser::showFailure(const char* action, ActionFailure failure) {
    // The old line is kept so the log gets the new line only when its text differs.
    const std::string said = statusText();
    status_ = {action, std::move(failure), false};
    if (log && statusText() != said) log(statusText()); // not again as the line is told again
    redraw();
}

void PresetBrowser::showFailure(const char* action, const std::string& subject,
                                const std::error_code& error) {
    // Wraps an error code and subject as a failure, with no reason words and no other folder to
    // suggest.
    showFailure(action, {error, subject, {}, {}});
}

void PresetBrowser::showWaiting(const char* action, const std::string& subject,
                                const fs::path& file) {
    // The trailing true marks the line as waiting. The reason words name whoever holds the file.
    status_ = {
        action,
        {ovos::SharedFileProblem::Waiting, subject, {}, ovos::lockHolderWords(file) + " holds it"},
        true};
    if (log) log(statusText());
    redraw();
}

// Called when a write that had to wait finishes. An error replaces the line. Success clears it
// only if the line is the waiting one for this same subject, so a line about something else stays.
void PresetBrowser::tellSettled(const char* action, const std::string& subject,
                                const std::error_code& result) {
    if (result)
        showFailure(action, subject, result);
    else if (status_.waiting && status_.failure.subject == subject)
        clearStatus();
}

// The failure's error code is what marks a line as shown, so with no error there is nothing to
// clear and no redraw.
void PresetBrowser::clearStatus() {
    if (!status_.failure.error) return;
    status_ = {};
    redraw();
}

// Only a Held refusal with a tree loaded gets reason words. For example, path /L/A with held entry
// /L/A/x.preset gives "x.preset is held by …; try again when it lets go". When the held entry is
// the path itself, the words read "Held by …".
ActionFailure PresetBrowser::libraryFailure(const fs::path& path, const std::error_code& error,
                                            std::string subject) const {
    ActionFailure failure{error, std::move(subject), {}, {}};
    if (error != LibraryRefusal::Held || !tree_) return failure;
    // Who holds what, for the user to find it: the entry itself, or a file or folder inside.
    const fs::path& held = tree_->heldEntry();
    const std::string who = ovos::lockHolderWords(held);
    failure.why = held == path ? "Held by " + who
                               : held.lexically_relative(path).string() + " is held by " + who;
    failure.why += "; try again when it lets go";
    return failure;
}

// Uses the full path as the subject, so the box names exactly which entry failed.
ActionFailure PresetBrowser::failedOn(const fs::path& path, const std::error_code& error) const {
    return libraryFailure(path, error, path.string()); // the box has room for the whole path
}

// The line comes in three parts: words before, subject, words after. A waiting line is built here.
// For example, verb "save", subject "Pad" and reason "X holds it" give: Waiting to save "Pad": X
// holds it. Any other line is split by failureWords.
std::array<std::string, 3> PresetBrowser::statusWords() const {
    if (!status_.waiting) return failureWords(status_.verb, status_.failure);
    return {"Waiting to " + std::string(status_.verb) + " \"", status_.failure.subject,
            "\": " + status_.failure.why + "."};
}

// Returns an empty string when no line is shown. showFailure compares these strings to decide
// whether to log.
std::string PresetBrowser::statusText() const {
    if (!status_.failure.error) return {};
    const auto [before, subject, after] = statusWords();
    return before + subject + after;
}

void PresetBrowser::tellMetaWritten(const char* change, const PresetEntry& preset,
                                    const std::error_code& result) {
    // A write still waiting on another program's lock shows a waiting line, not a failure.
    if (result == ovos::SharedFileProblem::Waiting) {
        showWaiting(change, preset.name, preset.path);
        return;
    }
    if (result) {
        showFailure(change, preset.name, result);
        // The list shows what is there: the preset went under another name, or away.
        if (result == MetaEditProblem::Gone) requestRescan();
        return;
    }
    // Drops the first four characters of `change` and keeps the rest after "Saved". For example,
    // "edit the name" logs "Saved the name". `change` must therefore have at least four
    // characters, or substr throws.
    if (log) log("Saved" + std::string(change).substr(4) + " \"" + preset.name + "\".");
    // A line about another preset's change that still waits stays.
    if (!status_.waiting || status_.failure.subject == preset.name) clearStatus();
}

// ---- Paste ----

void PresetBrowser::pasteFromClipboard() {
    // Pasting needs a loaded tree and a folder to paste into. Otherwise it does nothing.
    const BrowserTarget target = currentTarget();
    if (!tree_ || !target.folder) return;
    clearStatus();
    const std::string text = clipboardText();
    // An empty clipboard does nothing and leaves no line.
    if (text.empty()) return;
    std::string name;
    // validatePreset both checks the text and fills `name`. Without it, any text passes and `name`
    // is left as it was.
    if (const std::error_code refused =
            validatePreset ? validatePreset(text, &name) : std::error_code()) {
        showFailure("paste into", folderLabel(*target.folder), refused);
        return;
    }
    // A missing or unusable name falls back to a fixed one.
    if (!isValidEntryName(name)) name = "Pasted Preset";
    // Written whole with its name inside, never in place of a file: a paste cut short leaves no
    // part of a preset.
    const fs::path folder = target.folder->path;
    fs::path file;
    if (const std::error_code error = tree_->addPreset(folder, name, text, file)) {
        showFailure("paste into", libraryFailure(folder, error, folderLabel(folder)));
        return;
    }
    // Old and new paths are the same, so nothing is remapped. The rescan then picks up the new
    // file, which is then selected.
    rescanAfterChange(file, file);
    selectPath(file);
}

// ---- Dialogs ----

std::string PresetBrowser::folderLabel(const PresetFolder& folder) const {
    return folderLabel(folder.path);
}

// The root shows its own name. Any other folder shows its path below the root with native
// separators; for example, root /L and folder /L/Bass/Soft give Bass/Soft.
std::string PresetBrowser::folderLabel(const fs::path& folder) const {
    const fs::path root = tree_ ? tree_->root.path : fs::path();
    if (tree_ && folder == root) return tree_->root.name;
    return folder.lexically_relative(root).make_preferred().string();
}

// Without a reader and a writer there is nothing to write, so it counts as success. The writer
// gets both the metadata as read and the renamed copy.
std::error_code PresetBrowser::writeName(const fs::path& file, const std::string& name) {
    if (!metaReader_ || !metaWriter_) return {};
    const PresetMeta read = metaReader_(file);
    if (read.name.empty()) return {}; // a file that names no preset (one damaged, say) keeps none
    PresetMeta named = read;
    named.name = name;
    return metaWriter_(file, read, named, nullptr);
}

// Every dialog goes through here: the status line is cleared, pending detail edits are committed,
// and the action is wrapped so focus is handled the same way for all of them.
void PresetBrowser::openDialog(const BrowserDialogSpec& spec, DialogAction action,
                               std::function<void()> cancelled) {
    clearStatus();
    (void)detailColumn_.commitEdits(); // told on the line, cleared just before
    dialog_.onConfirm = [this, action = std::move(action)](const std::string& text) {
        // dialog_.uses() changes when another box opens. Comparing it before and after the action
        // shows whether the action opened a box of its own, as askToReplace does.
        const unsigned use = dialog_.uses();
        ActionFailure failure = action(text);
        // A failure keeps the box, and its field the keyboard, to try again or cancel; so does
        // another box the action opened (one asking first).
        if (!failure.error && dialog_.uses() == use) requestKeyboardFocus();
        return failure;
    };
    // Without its own cancel handler, cancelling just returns keyboard focus to the browser.
    if (cancelled)
        dialog_.onCancel = std::move(cancelled);
    else
        dialog_.onCancel = [this] { requestKeyboardFocus(); };
    dialog_.open(spec);
}

// Kind 0 means nothing is targeted, 1 a folder, 2 a preset. Only one box opens at a time.
void PresetBrowser::openDeleteDialog() {
    const BrowserTarget t = currentTarget();
    if (t.kind == 0 || !tree_ || dialog_.isVisible()) return;
    BrowserDialogSpec spec;
    spec.title = t.kind == 1 ? "DELETE FOLDER" : "DELETE PRESET";
    spec.verb = "delete";
    spec.message = "Are you sure? This can't be undone!";
    spec.actionLabel = "Delete";
    spec.destructive = true;
    // The path is captured rather than the entry, because each rescan rebuilds the entries the
    // target points into.
    const fs::path path = t.kind == 1 ? t.folder->path : t.preset->path;
    openDialog(spec, [this, path](const std::string&) -> ActionFailure {
        if (!tree_) return {};
        // Edits go to the file first; once it is gone the detail column lets go of it.
        (void)detailColumn_.commitEdits(); // told on the line
        if (const std::error_code error = tree_->remove(path)) return failedOn(path, error);
        // When the removed entry, or something inside it, is on show in the detail column, the
        // column is emptied.
        if (isWithin(detailColumn_.path(), path)) detailColumn_.show(nullptr, nullptr);
        rescanAfterChange(path, path);
        // onDeleted hears of the removal only after it succeeded and the columns were rebuilt.
        if (onDeleted) onDeleted(path);
        return {};
    });
}

// A new folder goes into the targeted folder, which may be the one the targeted preset sits in.
void PresetBrowser::openNewFolderDialog() {
    const BrowserTarget t = currentTarget();
    if (!t.folder || !tree_ || dialog_.isVisible()) return;
    BrowserDialogSpec spec;
    spec.title = "NEW FOLDER";
    spec.verb = "create";
    spec.message = "Inside " + folderLabel(*t.folder);
    spec.hasField = true;
    spec.placeholder = "Folder name";
    spec.actionLabel = "Create";
    const fs::path parent = t.folder->path;
    openDialog(spec, [this, parent](const std::string& name) -> ActionFailure {
        if (!tree_) return {};
        fs::path created;
        if (const std::error_code error = tree_->createFolder(parent, name, created))
            return libraryFailure(parent, error, (parent / name).string());
        rescanAfterChange(created, created);
        // The new folder is shown selected in its parent's column.
        selectFolderPath(created);
        return {};
    });
}

void PresetBrowser::openRenameDialog() {
    const BrowserTarget t = currentTarget();
    if (t.kind == 0 || !tree_ || dialog_.isVisible()) return;
    const bool isPreset = t.kind == 2;
    BrowserDialogSpec spec;
    spec.title = isPreset ? "RENAME PRESET" : "RENAME FOLDER";
    spec.verb = "rename";
    spec.hasField = true;
    // A preset's field starts with its file name. A folder's starts with its listed name.
    spec.text = isPreset ? t.preset->path.stem().string() : t.folder->name;
    spec.placeholder = isPreset ? "Preset name" : "Folder name";
    spec.actionLabel = "Rename";
    const fs::path path = isPreset ? t.preset->path : t.folder->path;
    openDialog(spec, [this, path, isPreset](const std::string& name) -> ActionFailure {
        if (!tree_) return {};
        fs::path renamed;
        if (const std::error_code error = tree_->rename(path, name, renamed))
            return failedOn(path, error);
        // A name that waits for another program's lock goes in once it lets go.
        const std::error_code unnamed = isPreset ? writeName(renamed, name) : std::error_code();
        if (unnamed && unnamed != ovos::SharedFileProblem::Waiting) {
            // A file whose name says one thing and its preset another is no rename: the file
            // takes its old name back. Only where that fails too is the rename left done.
            fs::path back;
            // rename returns an error code, so `!` means the rollback worked. The box then stays
            // on the error, naming the old path. If the rollback fails too, the line reports the
            // unwritten name and the rename carries on.
            if (!tree_->rename(renamed, path.stem().string(), back))
                return {unnamed, path.string(), {}, {}};
            showFailure("write the new name into", name, unnamed);
        }
        // Columns and the detail column follow the entry from its old path to its new one.
        rescanAfterChange(path, renamed);
        if (onRenamed) onRenamed(path, renamed);
        return {};
    });
}

// Saving needs a folder, an onSave handler and a tree. With a preset targeted, the box is filled
// with that preset's name and opened on its path, so saving over it does not ask first.
void PresetBrowser::openSaveDialog() {
    const BrowserTarget t = currentTarget();
    if (!t.folder || !onSave || !tree_ || dialog_.isVisible()) return;
    if (t.kind == 2)
        openSaveDialog(t.folder->path, t.preset->name, t.preset->path);
    else
        openSaveDialog(t.folder->path, {}, {});
}

// The extension is copied now, so the lambdas below build file names the same way however long the
// box stays open.
void PresetBrowser::openSaveDialog(const fs::path& folder, const std::string& text,
                                   const fs::path& openedOn) {
    const std::string extension = tree_->extension;
    BrowserDialogSpec spec;
    spec.title = "SAVE PRESET";
    spec.verb = "save";
    spec.message = "Into " + folderLabel(folder);
    spec.hasField = true;
    spec.text = text;
    spec.placeholder = "Preset name";
    spec.actionLabel = "Save";
    if (suggestName) {
        // Asks suggestName up to eight times and stops at the first name with no file yet in the
        // folder. After eight tries, the last name is returned even if it is taken. An error from
        // exists counts as no file.
        spec.suggest = [this, folder, extension] {
            std::string name;
            for (int attempt = 0; attempt < 8; ++attempt) {
                name = suggestName ? suggestName() : std::string();
                std::error_code error;
                if (!fs::exists(folder / (name + extension), error)) break;
            }
            return name;
        };
    }
    openDialog(spec, [this, folder, extension, openedOn](const std::string& name) -> ActionFailure {
        // The file name is typed name plus extension, directly in the chosen folder.
        const fs::path file = folder / (name + extension);
        if (!tree_ || !onSave) return {};
        // Saving over the preset the box opened on is what it offers; over any other, it asks.
        if (replacedBySave(file, openedOn).empty()) return save(folder, file, name);
        askToReplace(folder, name, openedOn);
        return {};
    });
}

// symlink_status looks at the entry itself, so a link at that name counts as something to replace.
// A directory does not; then the tree's listedPreset decides. An empty result means save without
// asking.
fs::path PresetBrowser::replacedBySave(const fs::path& file, const fs::path& openedOn) const {
    std::error_code error;
    const fs::file_status there = fs::symlink_status(file, error);
    const fs::path replaced =
        fs::exists(there) && !fs::is_directory(there) ? file : tree_->listedPreset(file);
    return replaced == openedOn ? fs::path() : replaced;
}

// Opened from the save box's action in place of saving, when something other than the preset the
// box opened on would be replaced.
void PresetBrowser::askToReplace(const fs::path& folder, const std::string& name,
                                 const fs::path& openedOn) {
    const fs::path file = folder / (name + tree_->extension);
    BrowserDialogSpec spec;
    spec.title = "REPLACE PRESET";
    spec.verb = "save";
    spec.message = "\"" + name + "\" already exists in " + folderLabel(folder) + ". Replace it?";
    spec.actionLabel = "Replace";
    spec.destructive = true;
    openDialog(
        spec,
        [this, folder, file, name](const std::string&) -> ActionFailure {
            if (!tree_ || !onSave) return {};
            return save(folder, file, name);
        },
        // Back to the name, as typed: nothing was replaced.
        [this, folder, name, openedOn] { openSaveDialog(folder, name, openedOn); });
}

// Shared by the save box and the replace box. The folder is prepared before onSave runs, so a
// failure there stops the save.
ActionFailure PresetBrowser::save(const fs::path& folder, const fs::path& file,
                                  const std::string& name) {
    // Only into a folder of the user's library: a folder so far only machine-wide gets the
    // user's copy, and nothing behind a linked folder is replaced or made.
    std::error_code error = tree_->prepareFolder(folder);
    if (!error) error = onSave(file, name);
    // An empty failure closes the box, even though the file is not written yet.
    if (error == ovos::SharedFileProblem::Waiting) {
        // Done as far as the user goes: it goes in once the other program lets go.
        showWaiting("save", name, file);
        return {};
    }
    if (error) {
        ActionFailure failure = failedOn(file, error);
        // A linked pack is never written: a folder above it takes the sound.
        if (error == LibraryRefusal::LinkedFolder)
            if (const fs::path instead = saveInsteadOf(folder); !instead.empty())
                failure.instead = folderLabel(instead);
        return failure;
    }
    // The saved preset is selected once the rescan lists it.
    rescanAfterChange(file, file);
    selectPath(file);
    return {};
}

// The line settles, and the list is rescanned either way, since the file may now be there or
// changed.
void PresetBrowser::saveSettled(const fs::path& file, const std::error_code& result) {
    tellSettled("save", file.stem().string(), result);
    requestRescan();
}

// Suggests the nearest writable folder above. When that would be the library root itself, the
// top-level "User" folder is suggested instead, but only if it is a real folder and writable
// itself; otherwise nothing. For example, /L/Packs/X with writable /L above it gives /L/User.
fs::path PresetBrowser::saveInsteadOf(const fs::path& folder) const {
    const fs::path instead = tree_->writableFolderAbove(folder);
    if (instead.empty() || instead.lexically_relative(tree_->root.path) != ".") return instead;
    const auto& tops = tree_->root.folders;
    const auto user = std::find_if(tops.begin(), tops.end(), [](const PresetFolder& top) {
        return !top.isVirtual && top.name == kUserFolder;
    });
    if (user == tops.end() || tree_->writableFolderAbove(user->path) != user->path) return {};
    return user->path;
}

// ---- Drag and drop ----

void PresetBrowser::beginDrag(int level, int row, kit::Point point) {
    endDrag();
    clearStatus();
    if (level < 0 || level >= levels() || level >= columnCount()) return;
    const PresetFolder& folder = *openFolders_[std::size_t(level)];
    const int n = int(folder.folders.size());
    if (row < 0 || row >= n + int(folder.presets.size())) return;
    const bool isFolder = row < n;
    if (isFolder && folder.folders[std::size_t(row)].isVirtual) return;
    FolderColumn& column = *columns_[std::size_t(level)];
    dragging_ = true;
    dragLevel_ = level;
    dragRow_ = row;
    dragIsFolder_ = isFolder;
    dragPath_ = isFolder ? folder.folders[std::size_t(row)].path
                         : folder.presets[std::size_t(row - n)].path;
    // The offset from the row's corner keeps the ghost under the pointer at the spot where it was
    // grabbed.
    grabOffset_ = point - column.rowBounds(row).position();
    column.setDragRow(row);
    dragGhost_.set(isFolder ? folder.folders[std::size_t(row)].name
                            : folder.presets[std::size_t(row - n)].name,
                   isFolder);
    dragGhost_.setVisible(true);
    // Places the ghost and marks a drop target at once, without waiting for the first move.
    dragTo(point);
}

void PresetBrowser::dragTo(kit::Point point) {
    if (!dragging_) return;
    // The ghost is placed relative to the browser, one column wide and one scaled row tall.
    const kit::Point at = point - positionInWindow() - grabOffset_;
    dragGhost_.setBounds(at.x, at.y, layout().columnWidth, style_.rowHeight * scale());
    const DropTarget target = dropTargetAt(point);
    // The highlight changes only when the target does.
    if (target.level == dropLevel_ && target.row == dropRow_) return;
    // -2 clears a column's drop highlight. dropTargetAt gives -1 for a drop onto the column's own
    // folder rather than a folder row.
    if (dropLevel_ >= 0 && dropLevel_ < columnCount())
        columns_[std::size_t(dropLevel_)]->setDropRow(-2);
    dropLevel_ = target.level;
    dropRow_ = target.row;
    if (dropLevel_ >= 0) columns_[std::size_t(dropLevel_)]->setDropRow(dropRow_);
}

PresetBrowser::DropTarget PresetBrowser::dropTargetAt(kit::Point point) const {
    // Outside the column viewport there is no target.
    if (!dragging_ || !columnViewport_.boundsInWindow().contains(point)) return {};
    for (std::size_t level = 0; level < columns_.size(); ++level) {
        const FolderColumn& column = *columns_[level];
        if (!column.contains(point)) continue;
        const PresetFolder& folder = *openFolders_[level];
        const int row = column.rowAt(point);
        const bool folderRow = row >= 0 && row < int(folder.folders.size());
        // Folders marked isVirtual, or columns showing one, never take a drop.
        if (folder.isVirtual || (folderRow && folder.folders[std::size_t(row)].isVirtual))
            return {};
        // A preset row or empty space in a column means the folder that column shows.
        const fs::path candidate = folderRow ? folder.folders[std::size_t(row)].path : folder.path;
        // Dropping into the folder the entry already sits in, or onto itself, would move nothing.
        if (candidate == dragPath_.parent_path() || candidate == dragPath_) return {};
        // A folder cannot go inside itself. For example, dragging /L/A onto /L/A/B is refused.
        if (dragIsFolder_ && isWithin(candidate, dragPath_)) return {};
        return {candidate, int(level), folderRow ? row : -1};
    }
    return {};
}

void PresetBrowser::dropAt(kit::Point point) {
    if (!dragging_) return;
    const DropTarget target = dropTargetAt(point);
    // The path and name are copied before endDrag clears the drag state.
    const fs::path dragged = dragPath_;
    const std::string name = dragIsFolder_ ? dragged.filename().string() : dragged.stem().string();
    endDrag();
    if (target.folder.empty() || !tree_) return;
    (void)detailColumn_.commitEdits(); // told on the line
    fs::path moved;
    if (const std::error_code error = tree_->moveInto(dragged, target.folder, moved)) {
        showFailure("move", libraryFailure(dragged, error, name));
        return;
    }
    // Old and new paths let the open columns and the detail column follow the moved entry.
    rescanAfterChange(dragged, moved);
    if (onRenamed) onRenamed(dragged, moved);
}

// Clears both highlights and resets every drag field to its idle value: -1 for the rows and
// levels, -2 for the drop row.
void PresetBrowser::endDrag() {
    if (!dragging_) return;
    if (dropLevel_ >= 0 && dropLevel_ < columnCount())
        columns_[std::size_t(dropLevel_)]->setDropRow(-2);
    if (dragLevel_ >= 0 && dragLevel_ < columnCount())
        columns_[std::size_t(dragLevel_)]->setDragRow(-1);
    dragGhost_.setVisible(false);
    dragging_ = false;
    dragLevel_ = dragRow_ = dropLevel_ = -1;
    dropRow_ = -2;
    dragIsFolder_ = false;
    grabOffset_ = {};
    dragPath_.clear();
    redraw();
}

// ---- Favourites ----

void PresetBrowser::toggleFavorite(int level, int row) {
    // Only preset rows carry a star. Folder rows and rows past the end do nothing.
    if (!tree_ || level < 0 || level >= levels()) return;
    const PresetFolder& folder = *openFolders_[std::size_t(level)];
    const int n = int(folder.folders.size());
    if (row < n || row >= n + int(folder.presets.size())) return;
    clearStatus();
    // The entry is copied, so its name and path stay usable here.
    const PresetEntry preset = folder.presets[std::size_t(row - n)];
    const std::error_code result = tree_->toggleFavorite(preset.path, &starWaited_);
    if (result && result != ovos::SharedFileProblem::Waiting) {
        showFailure("change the favourite", preset.name, result);
        return;
    }
    // While it waits the list shows the star as the user left it.
    if (result) showWaiting("change the favourite", preset.name, tree_->favoritesPath());
    // Read by deferredRescan, which then calls onLibraryChanged.
    favouritesChanged_ = true;
    requestRescan();
}

void PresetBrowser::starSettled(const std::vector<std::string>& entries,
                                const std::error_code& result) {
    // The subject is the stem of the first entry, or empty when there are none, so it matches a
    // waiting line only when the names agree.
    tellSettled("change the favourite",
                entries.empty() ? std::string() : fs::path(entries[0]).stem().string(), result);
    // The favourites are read again from the file before the list is rebuilt.
    if (tree_) tree_->readFavorites();
    favouritesChanged_ = true;
    requestRescan();
}

void PresetBrowser::favouritesChangedElsewhere() {
    if (tree_) tree_->readFavorites();
    requestRescan();
}

void PresetBrowser::requestRescan() {
    // Marks a rebuild as pending and calls start(1). deferredRescan does the rebuild, with no path
    // moved.
    rescanPending_ = true;
    start(1);
}

void PresetBrowser::deferredRescan() {
    if (tree_) rescanAfterChange({}, {});
    // exchange reads the flag and resets it at once, so onLibraryChanged is called once for the
    // changes gathered before this rebuild.
    if (std::exchange(favouritesChanged_, false) && onLibraryChanged) onLibraryChanged();
}

// ---- Rebuilding after a change ----

void PresetBrowser::rescanAfterChange(const fs::path& oldPath, const fs::path& newPath) {
    if (!tree_) return;
    // Every path kept across the rescan is mapped from the old place to the new one. With equal
    // paths nothing changes.
    const auto remap = [&](const fs::path& p) { return movedPath(p, oldPath, newPath); };
    std::vector<fs::path> openPaths;
    for (const PresetFolder* folder : openFolders_)
        openPaths.push_back(remap(folder->path));
    const fs::path shown = detailColumn_.path().empty() ? fs::path() : remap(detailColumn_.path());
    detailColumn_.follow(shown); // moved with its fields as they are

    // Favourites are only remapped when something moved.
    const std::error_code unmapped =
        oldPath != newPath ? tree_->remapFavorites(oldPath, newPath) : std::error_code();
    forgetFolders(); // every folder pointer dies with the rescan
    openFolders_.clear();
    tree_->rescan();
    collectTags();
    tagCloud_.setTree(tree_);

    openFolders_.push_back(&tree_->root);
    std::vector<int> openedRows;
    // Index 0 is the root, always reopened. Each next open folder is looked up by its mapped path
    // among the previous one's sub-folders, stopping at the first one gone. For example, open /L,
    // /L/A, /L/A/B with A renamed to C reopen as /L/C and /L/C/B.
    for (std::size_t i = 1; i < openPaths.size(); ++i) {
        const auto& subs = openFolders_.back()->folders;
        const auto found = std::find_if(subs.begin(), subs.end(), [&](const PresetFolder& sub) {
            return sub.path == openPaths[i];
        });
        if (found == subs.end()) break;
        openedRows.push_back(int(found - subs.begin()));
        openFolders_.push_back(&*found);
    }
    layoutColumns();
    // openedRows[i] is the row in column i of the folder opened after it.
    for (std::size_t i = 0; i < openedRows.size(); ++i)
        columns_[i]->setSelectedRow(openedRows[i]);

    const PresetFolder* last = openFolders_.back();
    std::optional<FoundPreset> found;
    if (!shown.empty()) {
        found = findPresetIn(*last, shown);
        // Only a match among the last folder's own presets gets its row selected below. A match
        // deeper down is searched for again from the root.
        if (found && found->folder != last) found.reset(); // only its own presets, first
        if (!found) found = findPresetIn(tree_->root, shown);
    }
    if (found) {
        detailColumn_.show(&found->folder->presets[std::size_t(found->index)], found->folder);
        if (found->folder == last)
            columns_.back()->setSelectedRow(int(last->folders.size()) + found->index);
    } else if (shown.empty() || !detailColumn_.holdsRefusedWords()) {
        // Words the file refused stay in their field for the user to copy, the preset gone.
        detailColumn_.show(nullptr, levels() >= 2 ? last : nullptr);
    }
    // The favourites file still names the old place, so the rescan has dropped the favourite.
    if (unmapped) {
        std::error_code ec;
        // The message names a folder by its name and a preset by its stem. An error from
        // is_directory counts as not a folder.
        const fs::path name = fs::is_directory(newPath, ec) ? newPath.filename() : newPath.stem();
        showFailure("keep the favourites of", name.string(), unmapped);
    }
    redraw();
}

void PresetBrowser::openChain(const std::vector<const PresetFolder*>& chain, int activeLevel) {
    // Replaces the open columns with the chain and selects, in each column, the row of the folder
    // opened after it.
    openFolders_ = chain;
    activeLevel_ = activeLevel;
    layoutColumns();
    for (std::size_t i = 0; i + 1 < chain.size(); ++i)
        columns_[i]->setSelectedRow(folderIndex(*chain[i], chain[i + 1]));
}

// Opens every folder from the root down to the one listing the preset, then selects the preset's
// row: after all folder rows, at its index.
void PresetBrowser::selectPath(const fs::path& presetPath) {
    if (!tree_) return;
    const std::optional<FoundPreset> found = findPresetIn(tree_->root, presetPath);
    if (!found) return;
    const std::vector<const PresetFolder*> chain = folderChain(tree_->root, found->folder->path);
    if (chain.empty()) return;
    // The preset's own column becomes the active one.
    openChain(chain, int(chain.size()) - 1);
    const PresetFolder& folder = *found->folder;
    columns_.back()->setSelectedRow(int(folder.folders.size()) + found->index);
    detailColumn_.show(&folder.presets[std::size_t(found->index)], &folder);
    if (tagsMode_) tagCloud_.setPresetTags(detailColumn_.meta().tags);
    redraw();
}

void PresetBrowser::selectFolderPath(const fs::path& folderPath) {
    if (!tree_) return;
    const std::vector<const PresetFolder*> chain = folderChain(tree_->root, folderPath);
    // A chain of only the root has no parent column to select the folder in.
    if (chain.size() < 2) return;
    // The parent's column is active, with the folder selected there and its own column open beside
    // it, and no preset on show.
    openChain(chain, int(chain.size()) - 2);
    detailColumn_.show(nullptr, chain.back());
    redraw();
}

} // namespace ovclap
