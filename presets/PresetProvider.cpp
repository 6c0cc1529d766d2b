/*
 * Implements CLAP preset discovery for the plugin: the factory offers one provider descriptor and
 * builds a PresetProvider bound to the host's indexer. init scans the preset library once and
 * fills roots_, listed_, files_ and locations_. It then declares the file type, sound packs and
 * folders to the indexer. getMetadata relies on that state, so it only gives useful answers after
 * a successful init. The file's metadata is reported unless another preset shadows it or the same
 * file is already listed under another path.
 */
#include "presets/PresetProvider.h"

#include "presets/Globals.h"
#include "presets/PresetFile.h"
#include "presets/PresetMeta.h"
#include "presets/PresetTree.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <set>
#include <sys/stat.h>

namespace ovclap {
namespace fs = std::filesystem;
namespace {

using zorvalinth::kPresetExtension;
using zorvalinth::kPresetProduct;

constexpr const char* kProviderId = "com.ostrova.zorvalinth.presets";
constexpr const char* kVendor = "Ostrova";
constexpr const char* kHomePage = "https://ostrova.audio";
constexpr const char* kPluginId = "com.ostrova.zorvalinth";

constexpr clap_preset_discovery_provider_descriptor_t kDescriptor{CLAP_VERSION_INIT, kProviderId,
                                                                  "Zorvalinth presets", kVendor};

// The constructor stores this in provider_data, so the cast recovers the owning object.
PresetProvider& self(const clap_preset_discovery_provider_t* p) {
    return *static_cast<PresetProvider*>(p->provider_data);
}

// CLAP entry points: nothing may leave them by exception.
bool providerInit(const clap_preset_discovery_provider_t* p) noexcept {
    try {
        return self(p).init();
    } catch (...) {
        return false;
    }
}

// Frees the object made by new in factoryCreate; the host must not touch the provider afterwards.
void providerDestroy(const clap_preset_discovery_provider_t* p) noexcept {
    delete &self(p);
}

bool providerGetMetadata(const clap_preset_discovery_provider_t* p, uint32_t kind,
                         const char* location,
                         const clap_preset_discovery_metadata_receiver_t* receiver) noexcept {
    try {
        return self(p).getMetadata(kind, location, receiver);
    } catch (...) {
        return false;
    }
}

// No provider extensions are offered.
const void* providerGetExtension(const clap_preset_discovery_provider_t*, const char*) noexcept {
    return nullptr;
}

uint32_t factoryCount(const clap_preset_discovery_factory_t*) noexcept {
    return 1;
}

// Only index 0 exists, matching factoryCount.
const clap_preset_discovery_provider_descriptor_t*
factoryGetDescriptor(const clap_preset_discovery_factory_t*, uint32_t index) noexcept {
    return index == 0 ? &kDescriptor : nullptr;
}

const clap_preset_discovery_provider_t*
factoryCreate(const clap_preset_discovery_factory_t*,
              const clap_preset_discovery_indexer_t* indexer, const char* providerId) noexcept {
    // A null indexer is refused here because init dereferences it unconditionally.
    if (!indexer || !providerId || std::strcmp(providerId, kProviderId) != 0) return nullptr;
    // The nothrow form turns allocation failure into a null return instead of an exception
    // escaping a noexcept function.
    const auto* provider = new (std::nothrow) PresetProvider(indexer);
    return provider ? provider->clapProvider() : nullptr;
}

constexpr clap_preset_discovery_factory_t kFactory{factoryCount, factoryGetDescriptor,
                                                   factoryCreate};

// The file's path relative to `root`, lexically, with forward slashes; empty outside it.
std::string placeIn(const fs::path& root, const fs::path& file) {
    // Purely lexical, so links are not resolved. For example, root /lib and file /lib/Bass/a give
    // "Bass/a", while /other/a gives "../other/a", whose first element is "..", so the result is
    // empty.
    const fs::path relative = file.lexically_normal().lexically_relative(root.lexically_normal());
    if (relative.empty() || *relative.begin() == "..") return {};
    return relative.generic_string();
}

// The file's identity (device and inode, links followed); none when it cannot be looked at.
std::optional<FileId> fileId(const fs::path& file) {
    struct stat info {};
    // stat follows symlinks, so a link and its target get the same id.
    if (::stat(file.c_str(), &info) != 0) return std::nullopt;
    return FileId{info.st_dev, info.st_ino};
}

// The first element of a place.
std::string_view topFolderOf(std::string_view place) {
    // "Bass/Sub/a" gives "Bass"; a place without a slash is returned whole.
    return place.substr(0, place.find('/'));
}

// A row's flags in the user's own library or in a machine-wide one, whose User folder holds what
// was installed there, not the user's own presets.
uint32_t flagsOf(const PresetLocation& row, bool ownLibrary) {
    // Read as (ownLibrary || soundPackId) ? flags : factory. Sound-pack rows keep their own flags
    // in every root, while plain rows in a shared root are reported only as factory content.
    return ownLibrary || row.soundPackId ? row.flags
                                         : uint32_t(CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT);
}

} // namespace

const clap_preset_discovery_factory_t* getPresetDiscoveryFactory() noexcept {
    return &kFactory;
}

// The first row whose folder equals the place's top folder wins.
std::optional<PresetLocation> findPresetLocation(const fs::path& root, const fs::path& file) {
    const std::string place = placeIn(root, file);
    if (place.empty()) return std::nullopt;
    for (const PresetLocation& row : presetLocations)
        if (topFolderOf(place) == row.folder) return row;
    return std::nullopt;
}

PresetProvider::PresetProvider(const clap_preset_discovery_indexer_t* indexer) noexcept
    : provider_{&kDescriptor,        this, providerInit, providerDestroy, providerGetMetadata,
                providerGetExtension},
      indexer_(indexer) {}

// Index 0 of roots_ is the user's library and the rest are shared roots; flagsOf and isHidden
// depend on that order.
bool PresetProvider::init() {
    PresetTree library;
    library.product = kPresetProduct;
    library.extension = kPresetExtension;
    library.scanToRead();
    // Without a user root there is nothing to anchor the library, so init fails.
    if (library.root.path.empty()) return false;
    roots_ = {library.root.path};
    roots_.insert(roots_.end(), library.sharedRoots().begin(), library.sharedRoots().end());
    // What the merged library lists, and which library's folders (by index in roots_ and
    // folder name) it lists anything from.
    listed_.clear();
    files_.clear();
    std::set<std::pair<size_t, std::string>> listing;
    // Each preset the merged library lists is recorded by file identity and, for the first root
    // that contains it, by its place there.
    library.root.forEachPreset([&](const PresetEntry& preset) {
        if (const auto id = fileId(preset.path))
            files_.emplace(*id, preset.path.lexically_normal());
        for (size_t i = 0; i < roots_.size(); ++i) {
            std::string place = placeIn(roots_[i], preset.path);
            if (place.empty()) continue;
            listing.emplace(i, topFolderOf(place));
            listed_.emplace(std::move(place), preset.path);
            // Only the first containing root counts, so a preset is attributed to one library.
            break;
        }
    });
    locations_.clear();
    // The reserve covers the most locations the loop can add, so earlier strings are not moved
    // while their c_str pointers are being handed to the host.
    locations_.reserve(roots_.size() * presetLocations.size());
    // A sloppy host may leave declare functions out; the results are of no use to us.
    const clap_preset_discovery_indexer_t& ix = *indexer_;
    // Skipping the first character drops the extension's leading dot, which file.extension()
    // comparisons elsewhere keep.
    const clap_preset_discovery_filetype_t fileType{"Zorvalinth Preset", nullptr,
                                                    kPresetExtension + 1};
    if (ix.declare_filetype) ix.declare_filetype(&ix, &fileType);
    for (const PresetLocation& row : presetLocations) {
        if (row.soundPackId && ix.declare_soundpack) {
            const clap_preset_discovery_soundpack_t pack{
                row.flags, row.soundPackId, row.folder, nullptr,
                kHomePage, kVendor,         nullptr,    CLAP_TIMESTAMP_UNKNOWN};
            ix.declare_soundpack(&ix, &pack);
        }
        // The user's folder always (it need not exist yet); a machine-wide one that adds presets.
        for (size_t i = 0; i < roots_.size(); ++i) {
            // A shared root's folder is declared only when the merged listing took at least one
            // preset from that folder of that root.
            if (i > 0 && !listing.count({i, row.folder})) continue;
            const std::string& path = locations_.emplace_back((roots_[i] / row.folder).string());
            const clap_preset_discovery_location_t location{flagsOf(row, i == 0), row.folder,
                                                            CLAP_PRESET_DISCOVERY_LOCATION_FILE,
                                                            path.c_str()};
            if (ix.declare_location) ix.declare_location(&ix, &location);
        }
    }
    return true;
}

// Files inside the user's root are never hidden. Otherwise the first shared root containing the
// file decides: it is hidden when the merged library lists a different file at the same place.
bool PresetProvider::isHidden(const fs::path& file) const {
    if (roots_.empty() || !placeIn(roots_.front(), file).empty()) return false;
    for (size_t i = 1; i < roots_.size(); ++i) {
        const std::string place = placeIn(roots_[i], file);
        if (place.empty()) continue;
        const auto listed = listed_.find(place);
        return listed != listed_.end() &&
               listed->second.lexically_normal() != file.lexically_normal();
    }
    return false;
}

// Files are matched by device and inode, so a path that reaches a listed file through a link is
// caught even though its text differs.
bool PresetProvider::isListedElsewhere(const fs::path& file) const {
    const auto id = fileId(file);
    const auto listed = id ? files_.find(*id) : files_.end();
    if (listed == files_.end() || listed->second == file.lexically_normal()) return false;
    // Only a second way into the library: a host that resolves links reaches a linked pack's
    // presets at their own place, where they are reported.
    return std::any_of(roots_.begin(), roots_.end(),
                       [&](const fs::path& root) { return !placeIn(root, file).empty(); });
}

// The host calls this for each file in a declared location, after init has filled the lookup
// tables.
bool PresetProvider::getMetadata(uint32_t locationKind, const char* location,
                                 const clap_preset_discovery_metadata_receiver_t* receiver) const {
    if (locationKind != CLAP_PRESET_DISCOVERY_LOCATION_FILE || !location || !receiver) return false;
    const fs::path file(location);
    std::error_code ec;
    // The error_code overload makes a missing or unreadable file return false instead of throwing.
    if (!fs::is_regular_file(file, ec) || file.extension() != kPresetExtension) return false;
    // The host lists the preset that hides it, or the same file where the library lists it.
    if (isHidden(file) || isListedElsewhere(file)) return false;
    const PresetMeta meta = getPresetMeta(file);
    const clap_preset_discovery_metadata_receiver_t& r = *receiver;
    // Falls back to the file name without extension when the preset carries no name.
    const std::string name = meta.name.empty() ? file.stem().string() : meta.name;
    // When begin_preset is missing or declines, nothing more is reported, but the call still
    // counts as handled.
    if (!r.begin_preset || !r.begin_preset(&r, name.c_str(), nullptr)) return true;
    const clap_universal_plugin_id_t pluginId{"clap", kPluginId};
    if (r.add_plugin_id) r.add_plugin_id(&r, &pluginId);
    // Flags and sound pack come from the first root whose folder rows match the file; a file
    // matching no row gets neither.
    for (size_t i = 0; i < roots_.size(); ++i) {
        const auto row = findPresetLocation(roots_[i], file);
        if (!row) continue;
        if (r.set_flags) r.set_flags(&r, flagsOf(*row, i == 0));
        if (row->soundPackId && r.set_soundpack_id) r.set_soundpack_id(&r, row->soundPackId);
        break;
    }
    if (!meta.author.empty() && r.add_creator) r.add_creator(&r, meta.author.c_str());
    if (!meta.notes.empty() && r.set_description) r.set_description(&r, meta.notes.c_str());
    // Empty tags are skipped; each remaining tag is passed as a feature.
    for (const std::string& tag : meta.tags)
        if (!tag.empty() && r.add_feature) r.add_feature(&r, tag.c_str());
    return true;
}

} // namespace ovclap
