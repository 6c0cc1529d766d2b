/*
 * Exposes the plug-in to hosts through the exported clap_entry record. The host passes a factory
 * identifier to entryGetFactory, and getFactory returns the plug-in factory, the AAX information
 * factory or the preset discovery factory. The plug-in factory reports one plug-in and builds the
 * plug-in object only for its own identifier. The AAX records are constant tables whose lookup
 * functions answer only index 0.
 */
#include "plugin/PluginEntry.h"

#include "plugin/AaxInfo.h"
#include "plugin/ZorvalinthPlugin.h"
#include "presets/PresetProvider.h"

#include <cstring>
#include <memory>

namespace zorvalinth {
namespace {

// The feature list ends with a null pointer, which marks its end for the host.
constexpr const char* kFeatures[] = {"instrument", "synthesizer", "stereo", nullptr};
constexpr const char* kWebsite = "https://ostrova.audio";

bool entryInit(const char* /*pluginPath*/) noexcept {
    return true;
}
void entryDeinit() noexcept {}

// ---- plug-in factory ----

uint32_t pluginCount(const clap_plugin_factory_t*) noexcept {
    return 1;
}

const clap_plugin_descriptor_t* getPluginDescriptor(const clap_plugin_factory_t*,
                                                    uint32_t /*index*/) noexcept {
    // Whatever the index, the one descriptor is returned.
    return &PluginDescriptor;
}

const clap_plugin_t* createPlugin(const clap_plugin_factory_t*, const clap_host_t* host,
                                  const char* pluginId) noexcept {
    // A null host or identifier, or any other plug-in's identifier, makes nothing.
    if (!host || !pluginId || std::strcmp(pluginId, PluginDescriptor.id) != 0) return nullptr;
    try {
        // The host owns the object from here and destroys it through the record.
        return (new ZorvalinthPlugin(host))->clapPlugin();
    } catch (...) {
        return nullptr; // a throwing constructor has already released the storage
    }
}

constexpr clap_plugin_factory_t PluginFactory{pluginCount, getPluginDescriptor, createPlugin};

// ---- AAX information factory ----

uint32_t aaxConfigurationCount() noexcept {
    return 1;
}

// The same stem format serves as both input and output of the one configuration.
constexpr uint32_t kAaxStereo = 0x00010002;
constexpr AaxStemConfig kStereoStem{"Stereo", kAaxStereo, kAaxStereo, fourCharCode("ZvSt")};

const AaxStemConfig* getAaxStemConfig(uint32_t index) noexcept {
    return index == 0 ? &kStereoStem : nullptr;
}

// Positional, in AaxPluginInfo field order: category 0, the manufacturer and product codes, a
// fourth word of 0, a MIDI input node name and no output node. Then come the input channel mask,
// an output mask of 0 and the two lookup functions.
constexpr AaxPluginInfo kAaxPluginInfo{
    0, fourCharCode("OsVa"),  fourCharCode("Zrvl"), 0, "Note Input", nullptr, 0x0000FFFF,
    0, aaxConfigurationCount, getAaxStemConfig};

const AaxPluginInfo* getAaxInfo(const AaxInfoFactory*, uint32_t index) noexcept {
    return index == 0 ? &kAaxPluginInfo : nullptr;
}

const AaxInfoFactory kAaxInfoFactory{"Zorvalinth", "Ostrova, Inc.", 1, getAaxInfo};

// Adapter with the entry record's function signature.
const void* entryGetFactory(const char* factoryId) noexcept {
    return getFactory(factoryId);
}

} // namespace

// One web address fills the URL, manual and support fields.
const clap_plugin_descriptor_t PluginDescriptor{CLAP_VERSION_INIT,
                                                "com.ostrova.zorvalinth",
                                                "Zorvalinth",
                                                "Ostrova, Inc.",
                                                kWebsite,
                                                kWebsite,
                                                kWebsite,
                                                "1.0.0",
                                                "Zorvalinth Synthesizer",
                                                kFeatures};

const void* getFactory(const char* factoryId) noexcept {
    if (!factoryId) return nullptr;
    if (std::strcmp(factoryId, CLAP_PLUGIN_FACTORY_ID) == 0) return &PluginFactory;
    if (std::strcmp(factoryId, "clap.plugin-factory-info-as-aax/1") == 0) return &kAaxInfoFactory;
    // The current and the compat preset discovery identifiers both return the same factory.
    if (std::strcmp(factoryId, CLAP_PRESET_DISCOVERY_FACTORY_ID) == 0 ||
        std::strcmp(factoryId, CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT) == 0)
        return ovclap::getPresetDiscoveryFactory();
    return nullptr;
}

// The entry record with the version marker directly behind it in the same read-only record, so
// the installer's scan for the marker's prefix finds this copy first.
struct EntryWithVersionMarker {
    clap_plugin_entry_t entry;
    // Sized from the literal itself, so the array holds the text and its terminating null.
    char versionMarker[sizeof "com.ostrova.version=1.0.0"];
};

} // namespace zorvalinth

// The host finds the entry by this exported C name. Since entry is the struct's first member, the
// symbol's address is the entry record's address.
extern "C" __attribute__((visibility("default")))
const zorvalinth::EntryWithVersionMarker clap_entry{{CLAP_VERSION_INIT, zorvalinth::entryInit,
                                                     zorvalinth::entryDeinit,
                                                     zorvalinth::entryGetFactory},
                                                    "com.ostrova.version=1.0.0"};
