// PresetTree: scanning, favourites and the tag and author groups.

#include "presets/PresetTree.h"

#include "platform/os/AtomicFile.h"
#include "platform/os/FolderTrail.h"
#include "presets/Globals.h"
#include "presets/PresetText.h"

#include <algorithm>
#include <map>
#include <optional>

namespace ovclap {
namespace fs = std::filesystem;
namespace {

constexpr auto byName = [](const auto& a, const auto& b) { return compareNames(a.name, b.name); };

// The file's lines without their carriage returns, each once, empty ones left out.
std::vector<std::string> linesOf(std::string_view bytes) {
    std::vector<std::string> lines;
    for (size_t start = 0; start < bytes.size();) {
        const size_t end = std::min(bytes.find('\n', start), bytes.size());
        std::string_view line = bytes.substr(start, end - start);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (!line.empty() && std::find(lines.begin(), lines.end(), line) == lines.end())
            lines.emplace_back(line);
        start = end + 1;
    }
    return lines;
}

// A star added goes at the end; one taken off goes from every line that holds it. The file is
// written as the list reads it: each entry once, with the platform's line end.
void setFavourite(std::string& bytes, const std::string& entry,
                  const std::optional<std::string>& held) {
    std::string out;
    for (const std::string& line : linesOf(bytes))
        if (line != entry) out += line + '\n';
    if (held) out += entry + '\n';
    bytes = std::move(out);
}

std::optional<std::string> favouriteHeld(std::string_view bytes, const std::string& entry) {
    const std::vector<std::string> lines = linesOf(bytes);
    if (std::find(lines.begin(), lines.end(), entry) == lines.end()) return std::nullopt;
    return "1";
}

std::error_code readFavouritesFile(const fs::path& file, std::string& bytes) {
    return ovos::readSmallFile(file, kMaxPresetFileBytes, bytes);
}

using Groups = std::map<std::string, TagGroup>; // by lower-cased name

void addToGroup(Groups& groups, const std::string& name, const PresetEntry& preset) {
    TagGroup& group = groups[lowerAscii(name)];
    if (group.presets.empty()) group.name = name;
    group.presets.push_back(preset);
}

void buildLists(Groups& groups, std::vector<TagCount>& counts, std::vector<TagGroup>& lists) {
    for (auto& [key, group] : groups) {
        counts.push_back({group.name, static_cast<int32_t>(group.presets.size())});
        lists.push_back(std::move(group));
    }
    std::sort(counts.begin(), counts.end(), [](const TagCount& a, const TagCount& b) {
        return a.count != b.count ? a.count > b.count : compareNames(a.name, b.name);
    });
}

std::vector<PresetEntry> presetsOf(const std::vector<TagGroup>& groups, const std::string& name) {
    const std::string key = lowerAscii(name);
    for (const TagGroup& g : groups)
        if (lowerAscii(g.name) == key) return g.presets;
    return {};
}

// Fills a folder from the disk, recursively, noting each place it cannot read in `unread` and
// going on past it. A link to a folder is followed as the folder it leads to, unless that folder
// is on the trail: the scan is inside it already, and would go round for ever. A folder's entries
// are read whole before its sub-folders, so that the scan holds one descriptor however deep the
// tree. `tidy` also clears the folder of temporaries that killed writes left; only the user's own
// folders are tidied, never a machine-wide library nor what lies behind a link.
void scanInto(PresetFolder& folder, const std::string& wantedExtension, bool tidy,
              ovos::FolderTrail& trail, std::vector<UnreadPlace>& unread) {
    if (tidy) ovos::removeStaleTemporaries(folder.path);
    std::vector<fs::directory_entry> entries;
    std::error_code ec;
    for (fs::directory_iterator it(folder.path, ec); !ec && it != fs::directory_iterator();
         it.increment(ec))
        entries.push_back(*it);
    if (ec) unread.push_back({folder.path, ec});
    for (const fs::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.front() == '.' || name == "__MACOSX") continue;
        std::error_code statusError;
        const fs::file_status own = entry.symlink_status(statusError);
        if (statusError) {
            unread.push_back({entry.path(), statusError});
            continue;
        }
        const bool link = fs::is_symlink(own);
        const fs::file_status status = link ? entry.status(statusError) : own;
        // A link to nowhere is listed as the file its name says, and named as unread.
        if (statusError) unread.push_back({entry.path(), statusError});
        if (fs::is_directory(status)) {
            if (!trail.enter(entry.path(), statusError)) {
                if (statusError) unread.push_back({entry.path(), statusError});
                continue;
            }
            PresetFolder sub;
            sub.name = name;
            sub.path = entry.path();
            scanInto(sub, wantedExtension, tidy && !link, trail, unread);
            trail.leave();
            folder.folders.push_back(std::move(sub));
        } else if (lowerAscii(name) == "banner.png") {
            folder.banner = entry.path();
        } else if (lowerAscii(entry.path().extension().string()) == wantedExtension) {
            folder.presets.push_back({entry.path().stem().string(), entry.path()});
        }
    }
    std::sort(folder.folders.begin(), folder.folders.end(), byName);
    std::sort(folder.presets.begin(), folder.presets.end(), byName);
}

// Fills a folder and all below it from the disk; the places it could not read.
std::vector<UnreadPlace> scanTree(PresetFolder& folder, const std::string& wantedExtension,
                                  bool tidy) {
    std::vector<UnreadPlace> unread;
    ovos::FolderTrail trail;
    std::error_code error;
    if (trail.enter(folder.path, error))
        scanInto(folder, wantedExtension, tidy, trail, unread);
    else
        unread.push_back(
            {folder.path, error ? error : std::make_error_code(std::errc::not_a_directory)});
    return unread;
}

// Fills a library's top folder: a folder there that has the favourites file's name is no
// preset folder.
std::vector<UnreadPlace> scanLibrary(PresetFolder& top, const std::string& wantedExtension,
                                     bool tidy) {
    std::vector<UnreadPlace> unread = scanTree(top, wantedExtension, tidy);
    std::erase_if(top.folders,
                  [](const PresetFolder& sub) { return sub.name == kFavoritesFileName; });
    return unread;
}

// Adds a machine-wide library's folder to the tree's folder at the same place: sub-folders of
// one name become one, a sub-folder only the machine has takes the path it would have in the
// user's folder, and a preset file the tree already has under the same name (the user's, or one
// of a library merged earlier) hides the machine's.
void mergeShared(PresetFolder& into, PresetFolder& from) {
    if (into.banner.empty()) into.banner = from.banner;
    for (PresetEntry& preset : from.presets) {
        const fs::path file = preset.path.filename();
        if (std::none_of(into.presets.begin(), into.presets.end(),
                         [&](const PresetEntry& p) { return p.path.filename() == file; }))
            into.presets.push_back(std::move(preset));
    }
    for (PresetFolder& sub : from.folders) {
        auto same = std::find_if(into.folders.begin(), into.folders.end(),
                                 [&](const PresetFolder& f) { return f.name == sub.name; });
        if (same == into.folders.end()) {
            PresetFolder placed;
            placed.name = sub.name;
            placed.path = into.path / sub.name;
            into.folders.push_back(std::move(placed));
            same = std::prev(into.folders.end());
        }
        mergeShared(*same, sub);
    }
    std::sort(into.folders.begin(), into.folders.end(), byName);
    std::sort(into.presets.begin(), into.presets.end(), byName);
}

bool sameFolder(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    return fs::equivalent(a, b, ec);
}

} // namespace

const ovos::SharedFileKind favouritesFileKind{
    "favourites file", &readFavouritesFile, {&favouriteHeld, &setFavourite}};

std::string unreadText(const UnreadPlace& place) {
    return "cannot read " + place.path.string() + ": " + place.reason.message();
}

PresetTreeRead readPresetTree(const fs::path& folder, const std::string& presetExtension) {
    PresetTreeRead read;
    read.folder.name = folder.filename().string();
    read.folder.path = folder;
    read.unread = scanTree(read.folder, lowerAscii(presetExtension), false);
    return read;
}

std::string lowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool compareNames(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) {
            const auto u = static_cast<unsigned char>(c);
            return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u - 'A' + 'a') : u;
        };
        return lower(x) < lower(y);
    });
}

void PresetFolder::forEachPreset(const std::function<void(const PresetEntry&)>& visit) const {
    for (const PresetEntry& p : presets)
        visit(p);
    for (const PresetFolder& f : folders)
        if (!f.isVirtual) f.forEachPreset(visit);
}

void PresetTree::configure(const std::string& productName, const std::string& presetExtension) {
    product = productName;
    extension = presetExtension;
    rescan();
}

void PresetTree::rescan() {
    locate();
    if (!located_) return;
    scanLibraries(!showOnly_);
    addFavoritesFolder();
    scanned_ = true;
}

void PresetTree::scanToRead() {
    findLibraries(false);
    if (!located_) return;
    scanLibraries(false);
    scanned_ = true;
}

void PresetTree::locate() {
    findLibraries(!showOnly_);
    if (located_) readFavorites();
}

void PresetTree::findLibraries(bool create) {
    root = PresetFolder{};
    clearGroups();
    sharedRoots_.clear();
    unread_.clear();
    located_ = scanned_ = false;
    root.path = presetsFolder(product);
    root.name = product;
    favoritesFile_ = ovos::SharedFile(favouritesFileKind, favoritesFile(product));
    if (root.path.empty()) return;
    std::error_code ec;
    if (create) {
        fs::create_directories(root.path, ec);
        if (!fs::is_directory(root.path, ec)) return;
    }
    for (const fs::path& shared : sharedPresetsFolders(product))
        if (fs::is_directory(shared, ec) && !sameFolder(shared, root.path))
            sharedRoots_.push_back(shared);
    located_ = true;
}

void PresetTree::scanLibraries(bool tidy) {
    const std::string wanted = lowerAscii(extension);
    // A user's presets folder not made yet (scanToRead makes none) lists nothing and lacks nothing.
    std::error_code ec;
    if (fs::exists(root.path, ec) || ec) unread_ = scanLibrary(root, wanted, tidy);
    for (const fs::path& shared : sharedRoots_) {
        PresetFolder machine;
        machine.path = shared;
        for (UnreadPlace& place : scanLibrary(machine, wanted, false))
            unread_.push_back(std::move(place));
        mergeShared(root, machine);
    }
}

std::string PresetTree::relativeForm(const fs::path& path) const {
    const fs::path normal = path.lexically_normal();
    const fs::path own = normal.lexically_relative(root.path.lexically_normal());
    if (!own.empty() && *own.begin() != "..") return own.generic_string();
    for (const fs::path& shared : sharedRoots_) {
        const fs::path relative = normal.lexically_relative(shared.lexically_normal());
        if (!relative.empty() && *relative.begin() != "..") return relative.generic_string();
    }
    return own.generic_string();
}

// A favourite names a preset file inside the library by a relative path: an absolute entry,
// one that climbs out with "..", or one with a line break (which would split the file's
// lines) is not kept.
bool PresetTree::isFavoriteEntry(const std::string& entry) const {
    const fs::path relative(entry);
    if (entry.empty() || relative.is_absolute() || relative.has_root_name() ||
        entry.find_first_of("\r\n") != std::string::npos)
        return false;
    for (const fs::path& element : relative)
        if (element == "..") return false;
    return lowerAscii(relative.extension().string()) == lowerAscii(extension);
}

std::vector<std::string> PresetTree::favoritesIn(const std::string& text) const {
    std::vector<std::string> entries = linesOf(text);
    std::erase_if(entries, [this](const std::string& entry) { return !isFavoriteEntry(entry); });
    return entries;
}

void PresetTree::readFavorites() {
    std::string text;
    favoritesUnread_ = favoritesFile_.read(text);
    favorites = favoritesUnread_ ? std::vector<std::string>() : favoritesIn(text);
    // A star this program's user changed that waits for the file's lock shows as they left it.
    for (const ovos::KeyChange& waiting : favoritesFile_.waiting()) {
        std::erase(favorites, waiting.key);
        if (waiting.value) favorites.push_back(waiting.key);
    }
}

std::error_code PresetTree::changeFavorites(std::vector<ovos::KeyChange> changes,
                                            ovos::SharedChangeListener* listener,
                                            ovos::Waits waits) {
    if (favoritesFile_.path().empty()) return LibraryRefusal::OutsideLibrary;
    const std::error_code result = favoritesFile_.apply(std::move(changes), listener, waits);
    readFavorites();
    return result;
}

void PresetTree::addFavoritesFolder() {
    PresetFolder folder;
    folder.name = "Favorites";
    folder.path = root.path / ".favorites";
    folder.isVirtual = true;
    std::vector<std::string> gone;
    for (const std::string& entry : favorites) {
        const fs::path path = favoriteFile(entry);
        if (path.empty())
            gone.push_back(entry);
        else
            folder.presets.push_back({path.stem().string(), path});
    }
    // Tidying, asked for by no one: the entries found gone, and lines that name no preset of the
    // library. A file that cannot be written now, or that another program holds, keeps them for
    // the next rescan.
    std::vector<ovos::KeyChange> tidy;
    for (const std::string& entry : gone)
        tidy.push_back(ovos::KeyChange::takeOut(entry).since("1"));
    std::string text;
    if (!favoritesFile_.read(text))
        for (std::string& line : linesOf(text))
            if (!isFavoriteEntry(line)) tidy.push_back(ovos::KeyChange::takeOut(std::move(line)));
    if (!tidy.empty() && !showOnly_)
        (void)changeFavorites(std::move(tidy), nullptr, ovos::Waits::No);
    std::erase_if(favorites, [&](const std::string& entry) {
        return std::find(gone.begin(), gone.end(), entry) != gone.end();
    });
    if (folder.presets.empty()) return;
    std::sort(folder.presets.begin(), folder.presets.end(), byName);
    root.folders.insert(root.folders.begin(), std::move(folder));
}

// The entry climbs out of no library (isFavoriteEntry), so it names a file that the library's
// own folders lead to, through a linked folder as the scan follows it.
fs::path PresetTree::favoriteFile(const std::string& entry) const {
    std::error_code ec;
    const fs::path own = root.path / fs::path(entry);
    if (fs::is_regular_file(own, ec)) return own;
    for (const fs::path& shared : sharedRoots_) {
        const fs::path file = shared / fs::path(entry);
        if (fs::is_regular_file(file, ec)) return file;
    }
    return {};
}

bool PresetTree::isFavorite(const fs::path& path) const {
    if (path.empty() || root.path.empty()) return false;
    return std::find(favorites.begin(), favorites.end(), relativeForm(path)) != favorites.end();
}

std::error_code PresetTree::toggleFavorite(const fs::path& path,
                                           ovos::SharedChangeListener* listener) {
    if (path.empty() || root.path.empty()) return LibraryRefusal::OutsideLibrary;
    const std::string entry = relativeForm(path);
    if (!isFavoriteEntry(entry)) return LibraryRefusal::OutsideLibrary; // or no preset
    // What the user saw decides: a preset shown without its star is added, one with it removed.
    const bool add = std::find(favorites.begin(), favorites.end(), entry) == favorites.end();
    ovos::KeyChange star = add ? ovos::KeyChange::set(entry, "1") : ovos::KeyChange::takeOut(entry);
    return changeFavorites({std::move(star).since(favoritesFile_.value(entry))}, listener,
                           ovos::Waits::Yes);
}

std::error_code PresetTree::remapFavorites(const fs::path& oldPath, const fs::path& newPath,
                                           ovos::SharedChangeListener* listener) {
    if (oldPath.empty() || newPath.empty() || root.path.empty()) return {};
    const std::string from = relativeForm(oldPath);
    const std::string to = relativeForm(newPath);
    if (from.empty() || to.empty()) return {};
    const auto moved = [&](const std::string& entry) {
        return entry == from ||
               (entry.size() > from.size() && entry.compare(0, from.size(), from) == 0 &&
                entry[from.size()] == '/');
    };
    // A file that cannot be changed matters only where the list named something that moved.
    const bool named = std::any_of(favorites.begin(), favorites.end(), moved);
    // Another instance's favourites there move too: the stars the file holds as the user moves.
    std::string text;
    if (const std::error_code unread = favoritesFile_.read(text))
        return named ? unread : std::error_code();
    // The stars this instance showed move too: a rescan of another instance may have dropped
    // them from the file while the entry was moving, its file not there for a moment.
    std::vector<std::string> entries = favoritesIn(text);
    for (const std::string& shown : favorites)
        if (std::find(entries.begin(), entries.end(), shown) == entries.end())
            entries.push_back(shown);
    std::vector<ovos::KeyChange> changes;
    for (const std::string& entry : entries)
        if (moved(entry)) {
            const std::string movedEntry = to + entry.substr(from.size());
            changes.push_back(ovos::KeyChange::takeOut(entry).since("1"));
            changes.push_back(ovos::KeyChange::set(movedEntry, "1"));
        }
    if (changes.empty()) return {};
    const std::error_code error = changeFavorites(std::move(changes), listener, ovos::Waits::Yes);
    return named ? error : std::error_code();
}

void PresetTree::collectTags(const std::function<PresetMeta(const fs::path&)>& reader) {
    clearGroups();
    if (!reader) return;
    Groups tags;
    Groups authors;
    root.forEachPreset([&](const PresetEntry& preset) {
        const PresetMeta meta = reader(preset.path);
        for (const std::string& tag : meta.tags)
            if (!tag.empty()) addToGroup(tags, tag, preset);
        if (!meta.author.empty()) addToGroup(authors, meta.author, preset);
    });
    buildLists(tags, tagCounts, tagGroups);
    buildLists(authors, authorCounts, authorGroups);
}

void PresetTree::clearGroups() {
    tagCounts.clear();
    tagGroups.clear();
    authorCounts.clear();
    authorGroups.clear();
}

std::vector<PresetEntry> PresetTree::presetsWithTag(const std::string& tag) const {
    return presetsOf(tagGroups, tag);
}

std::vector<PresetEntry> PresetTree::presetsByAuthor(const std::string& author) const {
    return presetsOf(authorGroups, author);
}

} // namespace ovclap
