#include "presets/PresetProvider.h"

#include "presets/Globals.h"
#include "presets/PresetFile.h"
#include "presets/PresetMeta.h"

#include <cstring>
#include <new>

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

const void* providerGetExtension(const clap_preset_discovery_provider_t*, const char*) noexcept {
    return nullptr;
}

uint32_t factoryCount(const clap_preset_discovery_factory_t*) noexcept {
    return 1;
}

const clap_preset_discovery_provider_descriptor_t*
factoryGetDescriptor(const clap_preset_discovery_factory_t*, uint32_t index) noexcept {
    return index == 0 ? &kDescriptor : nullptr;
}

const clap_preset_discovery_provider_t*
factoryCreate(const clap_preset_discovery_factory_t*,
              const clap_preset_discovery_indexer_t* indexer, const char* providerId) noexcept {
    if (!indexer || !providerId || std::strcmp(providerId, kProviderId) != 0) return nullptr;
    const auto* provider = new (std::nothrow) PresetProvider(indexer);
    return provider ? provider->clapProvider() : nullptr;
}

constexpr clap_preset_discovery_factory_t kFactory{factoryCount, factoryGetDescriptor,
                                                   factoryCreate};

} // namespace

const clap_preset_discovery_factory_t* getPresetDiscoveryFactory() noexcept {
    return &kFactory;
}

std::optional<PresetLocation> findPresetLocation(const fs::path& root, const fs::path& file) {
    const fs::path relative = file.lexically_normal().lexically_relative(root.lexically_normal());
    if (relative.empty() || *relative.begin() == "..") return std::nullopt;
    for (const PresetLocation& row : presetLocations)
        if (*relative.begin() == row.folder) return row;
    return std::nullopt;
}

PresetProvider::PresetProvider(const clap_preset_discovery_indexer_t* indexer) noexcept
    : provider_{&kDescriptor,        this, providerInit, providerDestroy, providerGetMetadata,
                providerGetExtension},
      indexer_(indexer) {}

bool PresetProvider::init() {
    const fs::path folder = presetsFolder(kPresetProduct);
    if (folder.empty()) return false;
    roots_ = {folder};
    std::error_code ec;
    for (const fs::path& shared : sharedPresetsFolders(kPresetProduct))
        if (fs::is_directory(shared, ec)) roots_.push_back(shared);
    locations_.clear();
    locations_.reserve(roots_.size() * presetLocations.size());
    // A sloppy host may leave declare functions out; the results are of no use to us.
    const clap_preset_discovery_indexer_t& ix = *indexer_;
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
        for (const fs::path& root : roots_) {
            const std::string& path = locations_.emplace_back((root / row.folder).string());
            const clap_preset_discovery_location_t location{
                row.flags, row.folder, CLAP_PRESET_DISCOVERY_LOCATION_FILE, path.c_str()};
            if (ix.declare_location) ix.declare_location(&ix, &location);
        }
    }
    return true;
}

bool PresetProvider::getMetadata(uint32_t locationKind, const char* location,
                                 const clap_preset_discovery_metadata_receiver_t* receiver) const {
    if (locationKind != CLAP_PRESET_DISCOVERY_LOCATION_FILE || !location || !receiver) return false;
    const fs::path file(location);
    std::error_code ec;
    if (!fs::is_regular_file(file, ec) || file.extension() != kPresetExtension) return false;
    const PresetMeta meta = getPresetMeta(file);
    const clap_preset_discovery_metadata_receiver_t& r = *receiver;
    const std::string name = meta.name.empty() ? file.stem().string() : meta.name;
    if (!r.begin_preset || !r.begin_preset(&r, name.c_str(), nullptr)) return true;
    const clap_universal_plugin_id_t pluginId{"clap", kPluginId};
    if (r.add_plugin_id) r.add_plugin_id(&r, &pluginId);
    for (const fs::path& root : roots_) {
        const auto row = findPresetLocation(root, file);
        if (!row) continue;
        if (r.set_flags) r.set_flags(&r, row->flags);
        if (row->soundPackId && r.set_soundpack_id) r.set_soundpack_id(&r, row->soundPackId);
        break;
    }
    if (!meta.author.empty() && r.add_creator) r.add_creator(&r, meta.author.c_str());
    if (!meta.notes.empty() && r.set_description) r.set_description(&r, meta.notes.c_str());
    for (const std::string& tag : meta.tags)
        if (!tag.empty() && r.add_feature) r.add_feature(&r, tag.c_str());
    return true;
}

} // namespace ovclap
