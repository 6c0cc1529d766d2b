#pragma once

#include "platform/clap/preset_discovery.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ovclap {

// The CLAP preset-discovery factory: hosts that index presets create a provider through it,
// which declares the file type, the sound packs and the three preset folders of the user's
// library, then reports the metadata of each preset file the host finds there. It reads metadata
// only, never a sound.
//
// Hosts see the library as the preset browser lists it: a machine-wide library (one an installer
// run as root filled for every user) is merged with the user's, so a preset the user's library
// has at the same place hides the machine's. A machine-wide folder is declared only when it holds
// a preset that is not hidden, and a hidden preset is not reported; only the user's own User
// folder is user content, the machine's is installed content like its Factory. The library's
// linked folders are part of it; a preset file the host reaches a second way into the library
// (two links to one pack, a link back to a parent) is reported only where the library lists it.
[[nodiscard]] const clap_preset_discovery_factory_t* getPresetDiscoveryFactory() noexcept;

// A file's device and inode.
using FileId = std::pair<std::uint64_t, std::uint64_t>;

// One folder of the library as hosts see it.
struct PresetLocation {
    const char* folder;
    const char* soundPackId; // null for the user's own presets
    uint32_t flags;          // CLAP_PRESET_DISCOVERY_IS_*_CONTENT
};

inline constexpr std::array<PresetLocation, 3> presetLocations{{
    {"Factory", "com.ostrova.zorvalinth.factory", CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT},
    {"Artist", "com.ostrova.zorvalinth.artist", CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT},
    {"User", nullptr, CLAP_PRESET_DISCOVERY_IS_USER_CONTENT},
}};

// The row whose folder is the first element of the file's path below `root`, compared
// lexically; none for a file outside the three folders.
[[nodiscard]] std::optional<PresetLocation> findPresetLocation(const std::filesystem::path& root,
                                                               const std::filesystem::path& file);

// One provider, owned by the host through the record's destroy. Calls arrive on the host's
// indexing thread, one at a time; the provider shares nothing with the plug-in.
class PresetProvider {
public:
    explicit PresetProvider(const clap_preset_discovery_indexer_t* indexer) noexcept;
    PresetProvider(const PresetProvider&) = delete;
    PresetProvider& operator=(const PresetProvider&) = delete;

    [[nodiscard]] const clap_preset_discovery_provider_t* clapProvider() const noexcept {
        return &provider_;
    }
    // Declares file type, sound packs and locations; false without a presets folder.
    bool init();
    // Reports one preset file; false when the location is no ".ovpreset" regular file.
    bool getMetadata(uint32_t locationKind, const char* location,
                     const clap_preset_discovery_metadata_receiver_t* receiver) const;

private:
    clap_preset_discovery_provider_t provider_;
    const clap_preset_discovery_indexer_t* indexer_;
    // Whether `file` lies in a machine-wide library below a place where the merged library
    // lists another file (the user's, or a more important library's).
    [[nodiscard]] bool isHidden(const std::filesystem::path& file) const;
    // Whether `file`, reached below a library, is a file the library lists at another path.
    [[nodiscard]] bool isListedElsewhere(const std::filesystem::path& file) const;

    // The user's presets folder, then the machine-wide ones; set by init.
    std::vector<std::filesystem::path> roots_;
    // The preset the merged library lists at each place (its path relative to its library,
    // with forward slashes), as init found them.
    std::map<std::string, std::filesystem::path> listed_;
    // The path at which the library lists each preset file first, by the file's identity.
    std::map<FileId, std::filesystem::path> files_;
    // Kept for the provider's lifetime: the host may hold on to the pointers it was handed.
    std::vector<std::string> locations_;
};

} // namespace ovclap
