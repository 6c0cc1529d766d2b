#pragma once

#include "platform/os/SharedFile.h"
#include "presets/PresetMeta.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace ovclap {

// One preset file of the library.
struct PresetEntry {
    std::string name; // file stem
    std::filesystem::path path;
};

// One folder of the library; the root carries the product name, the virtual favourites folder
// the name "Favorites" and a path that does not exist.
struct PresetFolder {
    std::string name;
    std::filesystem::path path;
    std::vector<PresetFolder> folders;
    std::vector<PresetEntry> presets;
    std::filesystem::path banner; // empty when the folder has none
    bool isVirtual = false;

    // This folder's presets, then those of each sub-folder that is not virtual, depth first.
    void forEachPreset(const std::function<void(const PresetEntry&)>& visit) const;
};

// A place a scan could not read: a folder it could not open or list to its end, or an entry
// whose kind it could not learn (a link to nowhere, say), with the system's reason.
struct UnreadPlace {
    std::filesystem::path path;
    std::error_code reason;
};
// "cannot read PATH: REASON", the words every program names such a place in.
[[nodiscard]] std::string unreadText(const UnreadPlace& place);

// What a scan of a folder tree found: the folder, filled with what could be read below it, and
// every place it could not read, each passed over for the rest.
struct PresetTreeRead {
    PresetFolder folder;
    std::vector<UnreadPlace> unread;
};
// Reads a folder tree of presets as the library's scan does (links to folders followed, but never
// into one the scan is inside; hidden entries and "__MACOSX" passed over; the extension compared
// without regard to case) and changes nothing on the disk: for the programs that check or breed
// the presets of a tree, which must name what they could not read.
[[nodiscard]] PresetTreeRead readPresetTree(const std::filesystem::path& folder,
                                            const std::string& presetExtension);

struct TagCount {
    std::string name; // as written where it was first met
    int32_t count = 0;
};

struct TagGroup {
    std::string name;                 // as written where it was first met
    std::vector<PresetEntry> presets; // in the order met
};

// The text with the ASCII capitals in lower case; every other byte stays. Tags, authors, the
// cloud's filter and file extensions compare in this form.
[[nodiscard]] std::string lowerAscii(std::string text);

// Case-insensitive (ASCII letters only) byte order; a prefix sorts first. Orders folders,
// presets and equal tag counts.
[[nodiscard]] bool compareNames(const std::string& a, const std::string& b);

// Why a new preset or folder name may not be used: empty, ".", "..", longer than 200 bytes, or
// holding a path separator or a control character. Each reason's message is a sentence for the
// user. Every dialog that takes a name uses it.
enum class NameProblem {
    Missing = 1,
    DotsOnly,
    TooLong,
    Separator,
    ControlCharacter,
};
[[nodiscard]] std::error_code make_error_code(NameProblem problem);
// Empty when the name may be used.
[[nodiscard]] std::error_code entryNameProblem(std::string_view name);
[[nodiscard]] bool isValidEntryName(std::string_view name);

// Why the library refused to change an entry, beside the system's own reasons (a name that is
// taken is std::errc::file_exists, a missing entry std::errc::no_such_file_or_directory).
enum class LibraryRefusal {
    LinkedFolder = 1, // behind a linked folder: listed, never changed
    MachineWide,      // the machine-wide library's, installed for every user
    OutsideLibrary,   // not inside the user's presets folder (or the folder itself)
    IntoItself,       // a folder moved into itself or below itself
    Held,             // another program holds the lock of what the change would touch
};
[[nodiscard]] std::error_code make_error_code(LibraryRefusal refusal);

// The favourites file, "favorites.txt" in the user's presets folder: a star is the user's
// latest choice, the later of two is kept; a star added twice is one, one taken off twice gone.
extern const ovos::SharedFileKind favouritesFileKind;

// The preset library on disk: the folder tree of preset files in the product's data folder,
// the favourites file and the file operations of the browser. The tree is a snapshot of the
// last rescan; the operations change the disk only and their callers rescan.
//
// Beside the user's own presets folder the tree lists the machine-wide libraries (where an
// installer run as root puts the factory presets for every user): folders of one name at one
// place are one folder of the tree, whose path is the place in the user's presets folder; a
// machine-wide preset keeps its own path, and one the user's folder has under the same name is
// hidden by the user's. The user's folder stays the only one written: a machine-wide folder gets
// its copy in the user's folder when something is saved, pasted, created or dropped into it, and
// the machine's presets are never renamed, moved or deleted. Favourites name presets by their
// place in either library.
//
// The scan follows links to folders (a pack the user keeps elsewhere is part of the library) but
// never into a folder it is already inside, so a link to a parent or to itself lists nothing.
// The library lies in a folder other programs can write, so every file operation stays inside
// it: paths are checked against the presets folder with links in their folders resolved (a link
// is deleted, renamed or moved itself, and nothing behind a linked folder is changed), and
// renames and moves never replace an existing entry. Favourites name preset files by their path
// below a library, never climbing out of it. Every change returns why it failed (a
// LibraryRefusal or the system's reason), empty when it was made; one that makes an entry gives
// its path through `made`, set only then. Main thread only.
//
// A change of an entry holds the locks that writers of presets take (SharedFile's flock) while
// it makes it: that of a preset file renamed, moved or deleted; of every file and folder below a
// folder renamed, moved or deleted (links not followed); of the folder a new entry goes into. It
// never waits for one: where another program holds one, nothing is changed and the change is
// refused as LibraryRefusal::Held, heldEntry() naming what is held. Changes of this program that
// waited for such a lock are tried first, so that they go in before it.
class PresetTree {
public:
    PresetFolder root;
    // Paths relative to the presets folder with forward slashes, in file order.
    std::vector<std::string> favorites;
    std::vector<TagCount> tagCounts; // by count, descending, then by compareNames
    std::vector<TagGroup> tagGroups; // by lower-cased tag
    std::vector<TagCount> authorCounts;
    std::vector<TagGroup> authorGroups;
    std::string product;
    std::string extension; // with its dot

    // Stores the product name and the preset extension, then rescans.
    void configure(const std::string& productName, const std::string& presetExtension);
    // Rebuilds the root from the disk, creating the presets folder when missing; the tag and
    // author lists are emptied until the next collectTags.
    void rescan();
    // What a rescan does short of reading the folders: finds the presets folder (creating it
    // when missing) and the machine-wide libraries and reads the favourites. The root then lists
    // nothing until the next rescan, which large libraries make worth putting off.
    void locate();
    // The tree a rescan builds, for readers other than the browser (hosts indexing the presets):
    // it changes nothing on the disk (no folder created, no temporary removed, favourites neither
    // read nor written), and a user's presets folder that does not exist yet lists nothing
    // beside the machine-wide libraries. The favourites folder is left out.
    void scanToRead();
    // The machine-wide libraries the last rescan or scanToRead merged, most important first.
    [[nodiscard]] const std::vector<std::filesystem::path>& sharedRoots() const {
        return sharedRoots_;
    }
    // Whether the root lists the disk's presets: the last rescan found the presets folder.
    [[nodiscard]] bool isScanned() const { return scanned_; }
    // The places of the user's presets folder and the machine-wide libraries that the last rescan
    // or scanToRead could not read. The browser lists what it could read (a folder it could not
    // open shows empty); a program that must show the library whole names these.
    [[nodiscard]] const std::vector<UnreadPlace>& unread() const { return unread_; }

    // Reads the favourites file as it is now; one that cannot be read gives no favourites, and
    // favoritesUnread() says why.
    void readFavorites();
    [[nodiscard]] const std::error_code& favoritesUnread() const { return favoritesUnread_; }
    // From now on the tree only shows the library, as pictures of it do: a rescan makes no
    // folder, removes no temporary and tidies no favourites.
    void showOnly() { showOnly_ = true; }
    // Drops favourites whose file is gone, from the list and from the file, and puts the virtual
    // folder first under the root.
    void addFavoritesFolder();
    [[nodiscard]] bool isFavorite(const std::filesystem::path& path) const;
    // The favourites file; empty outside a library.
    [[nodiscard]] const std::filesystem::path& favoritesPath() const noexcept {
        return favoritesFile_.path();
    }
    // Adds a preset of the library that the list lacks, or removes one it holds, in the file as
    // it is now: what another instance starred or unstarred meanwhile stays, and the list then
    // holds what the file holds. When refused or not written the favourites stay as they were.
    // SharedFile::apply says what became of the change: while it waits for another program's
    // lock the list shows it as made, and `listener` hears later (its owner then reads the
    // favourites again).
    [[nodiscard]] std::error_code toggleFavorite(const std::filesystem::path& path,
                                                 ovos::SharedChangeListener* listener = nullptr);

    // Points the favourites of the file as it is now at a renamed or moved preset or folder.
    [[nodiscard]] std::error_code remapFavorites(const std::filesystem::path& oldPath,
                                                 const std::filesystem::path& newPath,
                                                 ovos::SharedChangeListener* listener = nullptr);

    [[nodiscard]] std::error_code createFolder(const std::filesystem::path& parent,
                                               const std::string& name,
                                               std::filesystem::path& made);
    // Makes a new preset file of `text` in a folder of the tree (prepareFolder) as `name`, or the
    // first "<name> N" free (uniquePresetPath), which it takes as its preset name too: written
    // whole beside its place and only then given its name, never in place of another entry.
    [[nodiscard]] std::error_code addPreset(const std::filesystem::path& folder,
                                            const std::string& name, std::string text,
                                            std::filesystem::path& made);
    // Deletes a file or a folder with everything in it; never the presets folder itself.
    [[nodiscard]] std::error_code remove(const std::filesystem::path& path);
    // A folder takes the new name, a file the new name with its old extension.
    [[nodiscard]] std::error_code rename(const std::filesystem::path& path,
                                         const std::string& newName, std::filesystem::path& made);
    [[nodiscard]] std::error_code moveInto(const std::filesystem::path& item,
                                           const std::filesystem::path& folder,
                                           std::filesystem::path& made);
    // Makes sure a folder of the tree exists in the user's presets folder, making the user's copy
    // (with its missing parents) of one that so far only a machine-wide library has. Refused for
    // any other path.
    [[nodiscard]] std::error_code prepareFolder(const std::filesystem::path& folder);
    // The nearest folder at or above `folder` that the library writes into: where what a linked
    // folder refuses can be saved instead. Empty when there is none.
    [[nodiscard]] std::filesystem::path
    writableFolderAbove(const std::filesystem::path& folder) const;
    // Why a preset file may not be rewritten where it is (its metadata edited): it lies behind a
    // linked folder, in a machine-wide library or outside the library. Empty for a file of the
    // user's presets folder.
    [[nodiscard]] std::error_code rewriteRefusal(const std::filesystem::path& preset) const;
    // The preset file the library lists at a path of the user's presets folder: the user's own
    // file, else the machine-wide one of that place, which a file written there would hide.
    // Empty when neither is a regular file.
    [[nodiscard]] std::filesystem::path listedPreset(const std::filesystem::path& path) const;
    // "<name><ext>", else "<name> 2<ext>" ... "<name> 999<ext>": the first that does not exist.
    [[nodiscard]] std::filesystem::path uniquePresetPath(const std::filesystem::path& folder,
                                                         const std::string& name) const;
    // What another program held the lock of when the last change was refused as
    // LibraryRefusal::Held: the entry itself, or a file or folder below it.
    [[nodiscard]] const std::filesystem::path& heldEntry() const { return held_; }

    // Groups every preset (favourites not twice) by tag and by author, case-insensitively.
    void collectTags(const std::function<PresetMeta(const std::filesystem::path&)>& reader);
    [[nodiscard]] std::vector<PresetEntry> presetsWithTag(const std::string& tag) const;
    [[nodiscard]] std::vector<PresetEntry> presetsByAuthor(const std::string& author) const;

private:
    // Sets the root's path and name and finds the machine-wide libraries; `create` makes the
    // user's presets folder when missing, and without it the folder need not exist.
    void findLibraries(bool create);
    // Fills the root from the user's folder (tidied of killed writes' temporaries when `tidy`),
    // then merges each machine-wide library into it.
    void scanLibraries(bool tidy);
    // Empties the tag and author lists, which describe the presets of the last collectTags.
    void clearGroups();
    // Puts the user's changes of stars into the favourites file as it is now, then reads the
    // list again.
    [[nodiscard]] std::error_code changeFavorites(std::vector<ovos::KeyChange> changes,
                                                  ovos::SharedChangeListener* listener,
                                                  ovos::Waits waits);
    // The favourites a file's text names: each line without its carriage return that
    // isFavoriteEntry takes, once.
    [[nodiscard]] std::vector<std::string> favoritesIn(const std::string& text) const;
    // The path relative to the library holding it (the user's presets folder, else a
    // machine-wide one), lexically, with forward slashes.
    [[nodiscard]] std::string relativeForm(const std::filesystem::path& path) const;
    [[nodiscard]] bool isFavoriteEntry(const std::string& entry) const;
    // The preset file a favourite names: the user's, else the first machine-wide library's;
    // empty when neither is a regular file.
    [[nodiscard]] std::filesystem::path favoriteFile(const std::string& entry) const;
    // An entry strictly inside the presets folder, the links of its folders resolved; the entry
    // itself may be a link, which operations act on and never follow.
    [[nodiscard]] bool isInLibrary(const std::filesystem::path& item) const;
    // An existing folder, links resolved, that is the presets folder or lies inside it.
    [[nodiscard]] bool isLibraryFolder(const std::filesystem::path& folder) const;
    // Why an entry the operations may not touch, or cannot find, is out of their reach.
    [[nodiscard]] std::error_code outOfReach(const std::filesystem::path& item) const;
    // Moves or renames an entry of the library to `target`, holding the locks of what it moves.
    [[nodiscard]] std::error_code moveEntry(const std::filesystem::path& from,
                                            const std::filesystem::path& to,
                                            std::filesystem::path& made);

    // The machine-wide libraries found at the last rescan, most important first.
    std::vector<std::filesystem::path> sharedRoots_;
    std::vector<UnreadPlace> unread_;
    ovos::SharedFile favoritesFile_{favouritesFileKind}; // in the user's presets folder
    std::filesystem::path held_;
    std::error_code favoritesUnread_;
    bool located_ = false;
    bool scanned_ = false;
    bool showOnly_ = false;
};

// An entry strictly inside `folder`, the links of its folders (and of `folder`) resolved.
[[nodiscard]] bool isInsideFolder(const std::filesystem::path& item,
                                  const std::filesystem::path& folder);

} // namespace ovclap

template <> struct std::is_error_code_enum<ovclap::LibraryRefusal> : std::true_type {};
template <> struct std::is_error_code_enum<ovclap::NameProblem> : std::true_type {};
