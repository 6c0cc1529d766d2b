// The module's entry, factories and identity, seen through dlopen and clap_entry like a host.

#include "plugin/AaxInfo.h"
#include "support/PluginUnderTest.h"
#include "support/TempDir.h"

#include <cstring>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

const zvhost::PluginModule& module() {
    return zvtest::pluginModule(ZV_PLUGIN_PATH);
}
const clap_plugin_entry_t& entry() {
    return *module().entry();
}

// Three init/deinit pairs, the first with a path that need not exist, must each succeed. The final
// init is left without a deinit so that later tests in the same process find the entry
// initialised.
TEST(Entry, DeclaresClapVersionAndSurvivesRepeatedInit) {
    EXPECT_EQ(entry().clap_version.major, 1u);
    EXPECT_EQ(entry().clap_version.minor, 2u);
    EXPECT_EQ(entry().clap_version.revision, 10u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(entry().init("/nowhere"));
        entry().deinit();
    }
    EXPECT_TRUE(entry().init(ZV_PLUGIN_PATH)); // the module stays usable for the other tests
}

// Ids must match whole and exactly. Only the plug-in factory and the AAX info factory answer,
// while near misses with a trailing space, a missing letter or an empty string get null. A null id
// must also return null.
TEST(Entry, AnswersOnlyItsOwnFactories) {
    struct Case {
        const char* id;
        bool known;
    };
    const Case cases[] = {
        {"clap.plugin-factory", true},
        {"clap.plugin-factory-info-as-aax/1", true},
        {"clap.plugin-factory-info-as-vst3/1", false},
        {"clap.plugin-factory-info-as-auv2/1", false},
        {"clap.ara-factory/3", false},
        {"clap.plugin-factory ", false},
        {"clap.plugin-factor", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(entry().get_factory(c.id) != nullptr, c.known) << c.id;
    EXPECT_EQ(entry().get_factory(nullptr), nullptr);
}

// The marker must sit right after the entry struct in memory. Its first occurrence in the file on
// disk must be the full marker.
TEST(Entry, VersionMarkerFollowsTheEntryAndIsTheFirstInTheFile) {
    constexpr char kMarker[] = "com.ostrova.version=1.0.0";
    const auto* after = reinterpret_cast<const char*>(&entry()) + sizeof(clap_plugin_entry_t);
    EXPECT_STREQ(after, kMarker);

    const std::string bytes = zvtest::readFile(ZV_PLUGIN_PATH);
    const size_t at = bytes.find("com.ostrova.version=");
    ASSERT_NE(at, std::string::npos);
    // sizeof kMarker counts the terminating NUL, so the compare also checks that the NUL follows
    // in the file.
    EXPECT_EQ(bytes.compare(at, sizeof kMarker, kMarker, sizeof kMarker), 0) << "NUL-terminated";
}

TEST(Entry, ExportsNothingButTheEntry) {
    module();
    // RTLD_NOLOAD only hands back a handle if the library is already loaded, which the call to
    // module() above makes sure of. The dlclose below then drops just this extra reference.
    void* lib = dlopen(ZV_PLUGIN_PATH, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(lib, nullptr);
    EXPECT_NE(dlsym(lib, "clap_entry"), nullptr);
    // Internal functions, looked up by their mangled C++ names, must not be visible.
    EXPECT_EQ(dlsym(lib, "_ZN10zorvalinth10getFactoryEPKc"), nullptr);
    EXPECT_EQ(dlsym(lib, "_ZN10zorvalinth20parameterDescriptorsEv"), nullptr);
    dlclose(lib);
}

TEST(PluginFactory, DescribesOnePluginWhateverTheIndex) {
    const clap_plugin_factory_t* f = module().factory();
    EXPECT_EQ(f->get_plugin_count(f), 1u);
    const clap_plugin_descriptor_t* d = f->get_plugin_descriptor(f, 0);
    // Indexes past the count, even far past it, give the same descriptor pointer rather than null.
    EXPECT_EQ(f->get_plugin_descriptor(f, 1), d);
    EXPECT_EQ(f->get_plugin_descriptor(f, 1000), d);
    EXPECT_STREQ(d->id, "com.ostrova.zorvalinth");
    EXPECT_STREQ(d->name, "Zorvalinth");
    EXPECT_STREQ(d->vendor, "Ostrova, Inc.");
    EXPECT_STREQ(d->version, "1.0.0");
    EXPECT_STREQ(d->description, "Zorvalinth Synthesizer");
    // Only the scheme of the URL is checked. The manual and support URLs must equal it.
    EXPECT_EQ(std::strncmp(d->url, "https://", 8), 0);
    EXPECT_STREQ(d->manual_url, d->url);
    EXPECT_STREQ(d->support_url, d->url);
    EXPECT_EQ(d->clap_version.minor, 2u);
    ASSERT_NE(d->features, nullptr);
    EXPECT_STREQ(d->features[0], "instrument");
    EXPECT_STREQ(d->features[1], "synthesizer");
    EXPECT_STREQ(d->features[2], "stereo");
    // The features list ends in a null pointer after three entries.
    EXPECT_EQ(d->features[3], nullptr);
}

TEST(PluginFactory, CreatesOnlyForTheExactId) {
    const clap_plugin_factory_t* f = module().factory();
    zvtest::FakeHost host;
    // Near misses (a suffix, a shorter prefix, an extra letter, the empty string, upper case), a
    // null id and a null host each yield no plug-in.
    for (const char* id : {"com.ostrova.zorvalinth.presets", "com.ostrova.zorvalin",
                           "com.ostrova.zorvalinthx", "", "COM.OSTROVA.ZORVALINTH"})
        EXPECT_EQ(f->create_plugin(f, host.host(), id), nullptr) << id;
    EXPECT_EQ(f->create_plugin(f, host.host(), nullptr), nullptr);
    EXPECT_EQ(f->create_plugin(f, nullptr, "com.ostrova.zorvalinth"), nullptr);

    const clap_plugin_t* a = f->create_plugin(f, host.host(), "com.ostrova.zorvalinth");
    const clap_plugin_t* b = f->create_plugin(f, host.host(), "com.ostrova.zorvalinth");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Two creations with the exact id must not share their plugin_data.
    EXPECT_NE(a->plugin_data, b->plugin_data) << "independent instances";
    EXPECT_STREQ(a->desc->id, "com.ostrova.zorvalinth");
    a->destroy(a);
    b->destroy(b);
}

TEST(AaxInfoFactory, DescribesOneStereoInstrument) {
    // The AAX info factory comes from the same get_factory lookup and is cast to the plug-in's own
    // struct type.
    const auto* f = static_cast<const zorvalinth::AaxInfoFactory*>(
        entry().get_factory("clap.plugin-factory-info-as-aax/1"));
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(f->packageName, "Zorvalinth");
    EXPECT_STREQ(f->manufacturerName, "Ostrova, Inc.");
    EXPECT_EQ(f->packageVersion, 1u);
    // Index 1 returns null here, as does stem config 1 below, because there is one info and one
    // configuration.
    EXPECT_EQ(f->getAaxInfo(f, 1), nullptr);
    const zorvalinth::AaxPluginInfo* info = f->getAaxInfo(f, 0);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->category, 0u);
    EXPECT_EQ(info->manufacturerId, 0x4F735661u); // "OsVa"
    EXPECT_EQ(info->productId, 0x5A72766Cu);      // "Zrvl"
    EXPECT_EQ(info->fourthWord, 0u);
    EXPECT_STREQ(info->midiInputNodeName, "Note Input");
    EXPECT_EQ(info->midiOutputNodeName, nullptr);
    EXPECT_EQ(info->midiInputChannelMask, 0xFFFFu);
    EXPECT_EQ(info->midiOutputChannelMask, 0u);
    EXPECT_EQ(info->configurationCount(), 1u);
    EXPECT_EQ(info->getAaxStemConfig(1), nullptr);
    const zorvalinth::AaxStemConfig* stem = info->getAaxStemConfig(0);
    ASSERT_NE(stem, nullptr);
    EXPECT_STREQ(stem->name, "Stereo");
    EXPECT_EQ(stem->inputStemFormat, 0x00010002u);
    EXPECT_EQ(stem->outputStemFormat, 0x00010002u);
    EXPECT_EQ(stem->nativePluginTypeId, 0x5A765374u); // "ZvSt"
}

} // namespace
