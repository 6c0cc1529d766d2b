// The preset-discovery provider as a host's indexer sees it, reached through the entry's
// factory lookup, and our declarations of its records.

#include "presets/PresetProvider.h"
#include "plugin/PluginEntry.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each row pairs a sizeof or offsetof with a fixed byte count, and the record or field name is
// printed on a mismatch. The counts are those of a platform with 8-byte pointers, such as 16 for
// the two strings of a universal plugin id.
TEST(PresetDiscoveryAbi, RecordsMatchThePublishedLayout) {
    struct Case {
        const char* name;
        size_t actual, expected;
    };
    const Case cases[] = {
        {"universal_plugin_id", sizeof(clap_universal_plugin_id_t), 16},
        {"metadata_receiver", sizeof(clap_preset_discovery_metadata_receiver_t), 88},
        {"receiver.set_timestamps",
         offsetof(clap_preset_discovery_metadata_receiver_t, set_timestamps), 64},
        {"filetype", sizeof(clap_preset_discovery_filetype_t), 24},
        {"location", sizeof(clap_preset_discovery_location_t), 32},
        {"location.kind", offsetof(clap_preset_discovery_location_t, kind), 16},
        {"location.location", offsetof(clap_preset_discovery_location_t, location), 24},
        {"soundpack", sizeof(clap_preset_discovery_soundpack_t), 64},
        {"soundpack.release_timestamp",
         offsetof(clap_preset_discovery_soundpack_t, release_timestamp), 56},
        {"provider_descriptor", sizeof(clap_preset_discovery_provider_descriptor_t), 40},
        {"provider_descriptor.id", offsetof(clap_preset_discovery_provider_descriptor_t, id), 16},
        {"provider", sizeof(clap_preset_discovery_provider_t), 48},
        {"provider.get_metadata", offsetof(clap_preset_discovery_provider_t, get_metadata), 32},
        {"indexer", sizeof(clap_preset_discovery_indexer_t), 88},
        {"indexer.indexer_data", offsetof(clap_preset_discovery_indexer_t, indexer_data), 48},
        {"factory", sizeof(clap_preset_discovery_factory_t), 24},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.name;
    // Both factory ids are held to exact strings, because getFactory must answer to each of them.
    EXPECT_STREQ(CLAP_PRESET_DISCOVERY_FACTORY_ID, "clap.preset-discovery-factory/2");
    EXPECT_STREQ(CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT, "clap.preset-discovery-factory/draft-2");
}

// A host's indexer and metadata receiver that write every call down as one line of text.
struct RecordingHost {
    // Holds one line per callback, in the order the calls arrive. The tests compare whole vectors,
    // so both the order and the number of calls count.
    std::vector<std::string> calls;
    // begin_preset returns this flag; setting it to false tells the provider to skip the rest of
    // the preset.
    bool acceptPresets = true;
    clap_preset_discovery_indexer_t indexer{};
    clap_preset_discovery_metadata_receiver_t receiver{};

    // The callbacks find their RecordingHost through indexer_data or receiver_data, which the
    // constructor sets to this. A copied or moved RecordingHost would still point at the old
    // object, so it stays a fixed member of its fixture.
    static RecordingHost& of(const clap_preset_discovery_indexer_t* i) {
        return *static_cast<RecordingHost*>(i->indexer_data);
    }
    static RecordingHost& of(const clap_preset_discovery_metadata_receiver_t* r) {
        return *static_cast<RecordingHost*>(r->receiver_data);
    }
    // A null string shows up as "(null)". For example, a file type with no description is recorded
    // as "... Preset (null) ovpreset".
    static std::string text(const char* s) { return s ? s : "(null)"; }

    // The lambdas capture nothing, so they convert to the plain function pointers that the C
    // records hold. Their auto parameters take their types from the field each one is assigned to.
    RecordingHost() {
        indexer.clap_version = CLAP_VERSION_INIT;
        indexer.name = "test indexer";
        indexer.indexer_data = this;
        indexer.declare_filetype = [](auto* i, const clap_preset_discovery_filetype_t* f) {
            of(i).calls.push_back("filetype " + text(f->name) + " " + text(f->description) + " " +
                                  text(f->file_extension));
            return true;
        };
        // A location is recorded as its flags, name, kind (0 is a file location in CLAP), and
        // path.
        indexer.declare_location = [](auto* i, const clap_preset_discovery_location_t* l) {
            of(i).calls.push_back("location " + std::to_string(l->flags) + " " + text(l->name) +
                                  " " + std::to_string(l->kind) + " " + text(l->location));
            return true;
        };
        // A soundpack is recorded as its flags, id, name, description, vendor, image path and
        // release timestamp, in that order.
        indexer.declare_soundpack = [](auto* i, const clap_preset_discovery_soundpack_t* s) {
            of(i).calls.push_back("soundpack " + std::to_string(s->flags) + " " + text(s->id) +
                                  " " + text(s->name) + " " + text(s->description) + " " +
                                  text(s->vendor) + " " + text(s->image_path) + " " +
                                  std::to_string(s->release_timestamp));
            return true;
        };
        receiver.receiver_data = this;
        // The line is written before the flag is returned, so a refused preset still leaves its
        // "begin" line.
        receiver.begin_preset = [](auto* r, const char* name, const char* key) {
            of(r).calls.push_back("begin " + text(name) + " " + text(key));
            return of(r).acceptPresets;
        };
        receiver.add_plugin_id = [](auto* r, const clap_universal_plugin_id_t* id) {
            of(r).calls.push_back("plugin " + text(id->abi) + " " + text(id->id));
        };
        receiver.set_soundpack_id = [](auto* r, const char* id) {
            of(r).calls.push_back("soundpack " + text(id));
        };
        receiver.set_flags = [](auto* r, uint32_t flags) {
            of(r).calls.push_back("flags " + std::to_string(flags));
        };
        receiver.add_creator = [](auto* r, const char* c) {
            of(r).calls.push_back("creator " + text(c));
        };
        receiver.set_description = [](auto* r, const char* d) {
            of(r).calls.push_back("description " + text(d));
        };
        receiver.add_feature = [](auto* r, const char* f) {
            of(r).calls.push_back("feature " + text(f));
        };
    }
};

// home is declared before presets, so it exists when presets is built from its folder. host is
// declared before provider, whose indexer pointer refers to host.indexer.
class Discovery : public ::testing::Test {
protected:
    // The factory comes from the entry's lookup by the main id. The provider is created with the
    // indexer. Either null stops the test before any call through it.
    void SetUp() override {
        factory = static_cast<const clap_preset_discovery_factory_t*>(
            zorvalinth::getFactory(CLAP_PRESET_DISCOVERY_FACTORY_ID));
        ASSERT_NE(factory, nullptr);
        provider = factory->create(factory, &host.indexer, "com.ostrova.zorvalinth.presets");
        ASSERT_NE(provider, nullptr);
    }
    // destroy is called only when SetUp got as far as creating a provider.
    void TearDown() override {
        if (provider) provider->destroy(provider);
    }
    // Each call starts from an empty record. A false return adds "refused" after any callbacks
    // made before it. The default kind 0 is a file location.
    std::vector<std::string> metadata(const fs::path& file, uint32_t kind = 0) {
        host.calls.clear();
        const bool reported = provider->get_metadata(provider, kind, file.c_str(), &host.receiver);
        if (!reported) host.calls.push_back("refused");
        return host.calls;
    }

    zvtest::ScopedDataHome home;
    fs::path presets = home.productFolder() / "Presets";
    RecordingHost host;
    const clap_preset_discovery_factory_t* factory = nullptr;
    const clap_preset_discovery_provider_t* provider = nullptr;
};

// The compat id must give the very same factory pointer. There is one descriptor, at index 0, and
// index 1 gives null. The provider's desc points at that descriptor.
TEST_F(Discovery, FactoryAnswersBothIdsAndCreatesOnlyOurProvider) {
    EXPECT_EQ(zorvalinth::getFactory(CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT), factory);
    EXPECT_EQ(factory->count(factory), 1u);
    const auto* d = factory->get_descriptor(factory, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->clap_version.major, 1u);
    EXPECT_EQ(d->clap_version.minor, 2u);
    EXPECT_EQ(d->clap_version.revision, 10u);
    EXPECT_STREQ(d->id, "com.ostrova.zorvalinth.presets");
    EXPECT_STREQ(d->name, "Zorvalinth presets");
    EXPECT_STREQ(d->vendor, "Ostrova");
    EXPECT_EQ(factory->get_descriptor(factory, 1), nullptr);
    EXPECT_EQ(provider->desc, d);
    EXPECT_EQ(provider->get_extension(provider, "anything"), nullptr);

    // Near-miss ids, with the suffix cut short or extended, get null, so the id must match
    // exactly. A null id or a null indexer is refused as well.
    EXPECT_EQ(factory->create(factory, &host.indexer, "com.ostrova.zorvalinth"), nullptr);
    EXPECT_EQ(factory->create(factory, &host.indexer, "com.ostrova.zorvalinth.presets2"), nullptr);
    EXPECT_EQ(factory->create(factory, &host.indexer, nullptr), nullptr);
    EXPECT_EQ(factory->create(factory, nullptr, "com.ostrova.zorvalinth.presets"), nullptr);
}

// Each pack declares its soundpack just before its location, and both have flag 1 (factory
// content). User comes last with flag 2 (user content) and no soundpack. packTail stands for a
// null description, the vendor, a null image path and timestamp 0.
TEST_F(Discovery, InitDeclaresFileTypeSoundPacksAndLocationsInOrder) {
    ASSERT_TRUE(provider->init(provider));
    const std::string root = presets.string();
    const std::string packTail = " (null) Ostrova (null) 0";
    EXPECT_EQ(host.calls, (std::vector<std::string>{
                              "filetype Zorvalinth Preset (null) ovpreset",
                              "soundpack 1 com.ostrova.zorvalinth.factory Factory" + packTail,
                              "location 1 Factory 0 " + root + "/Factory",
                              "soundpack 1 com.ostrova.zorvalinth.artist Artist" + packTail,
                              "location 1 Artist 0 " + root + "/Artist",
                              "location 2 User 0 " + root + "/User",
                          }));
}

// Without PresetName, the name comes from the file stem ("My Pad"). "&amp;" is unescaped, the
// newline in Notes is kept, the empty tag is skipped, and the repeated "Keys" is reported twice. A
// file in an unlisted folder gets neither flags nor a soundpack. Every preset's load key is null.
TEST_F(Discovery, ReportsEachPresetWithItsFolderFlagsAndMetadata) {
    ASSERT_TRUE(provider->init(provider));
    const fs::path user = presets / "User" / "My Pad.ovpreset";
    const fs::path artist = presets / "Artist" / "Ann" / "Deep" / "Keys.ovpreset";
    const fs::path elsewhere = presets / "Mine" / "Other.ovpreset";
    zvtest::writeFile(user, "<UnitSettings Version=\"65536\">\n  <Parameters>\n");
    zvtest::writeFile(artist, "<UnitSettings PresetName=\"Glass &amp; Keys\" Author=\"Ann\">\n"
                              "  <Notes>Soft\nand warm</Notes>\n  <Tags>\n"
                              "    <Tag name=\"Keys\"/>\n    <Tag name=\"\"/>\n"
                              "    <Tag name=\"Keys\"/>\n  </Tags>\n");
    zvtest::writeFile(elsewhere, "<UnitSettings PresetName=\"Other\">");
    const std::string plugin = "plugin clap com.ostrova.zorvalinth";

    EXPECT_EQ(metadata(user), (std::vector<std::string>{"begin My Pad (null)", plugin, "flags 2"}));
    EXPECT_EQ(metadata(artist), (std::vector<std::string>{
                                    "begin Glass & Keys (null)", plugin, "flags 1",
                                    "soundpack com.ostrova.zorvalinth.artist", "creator Ann",
                                    "description Soft\nand warm", "feature Keys", "feature Keys"}));
    EXPECT_EQ(metadata(elsewhere), (std::vector<std::string>{"begin Other (null)", plugin}));

    // After a refused begin, nothing more is reported, yet get_metadata still returns true, since
    // no "refused" line follows.
    host.acceptPresets = false;
    EXPECT_EQ(metadata(artist), std::vector<std::string>{"begin Glass & Keys (null)"});
}

// The extension must match in lower case. A directory with the preset extension, a missing file, a
// location kind other than file, and a null path are each refused.
TEST_F(Discovery, RefusesWhatIsNoPresetFile) {
    ASSERT_TRUE(provider->init(provider));
    const fs::path upper = presets / "User" / "Loud.OVPRESET";
    zvtest::writeFile(upper, "<UnitSettings>");
    fs::create_directories(presets / "User" / "Folder.ovpreset");
    const std::vector<std::string> refused{"refused"};
    EXPECT_EQ(metadata(upper), refused);
    EXPECT_EQ(metadata(presets / "User" / "Folder.ovpreset"), refused);
    EXPECT_EQ(metadata(presets / "User" / "Missing.ovpreset"), refused);
    zvtest::writeFile(presets / "User" / "A.ovpreset", "<UnitSettings>");
    EXPECT_EQ(metadata(presets / "User" / "A.ovpreset", CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN),
              refused);
    EXPECT_FALSE(provider->get_metadata(provider, 0, nullptr, &host.receiver));
}

// The first folder below the root picks the row, with case counted. A path that passes Factory and
// then goes through ".." is not given Factory's row. Paths outside the root or relative ones get
// no row.
TEST(PresetLocations, FindTheRowByTheFirstFolderBelowTheRoot) {
    const fs::path root = "/data/Presets";
    struct Case {
        const char* file;
        const char* folder; // null: no row
    };
    const Case cases[] = {
        {"/data/Presets/Factory/Bass/A.ovpreset", "Factory"},
        {"/data/Presets/Artist/A.ovpreset", "Artist"},
        {"/data/Presets/User/A.ovpreset", "User"},
        {"/data/Presets/user/A.ovpreset", nullptr},
        {"/data/Presets/Factory/../Mine/A.ovpreset", nullptr},
        {"/data/Other/Factory/A.ovpreset", nullptr},
        {"relative/Factory/A.ovpreset", nullptr},
    };
    for (const Case& c : cases) {
        const auto row = ovclap::findPresetLocation(root, c.file);
        // Both sides turn a null into an empty string, so "no row" is compared as "" on each side.
        EXPECT_EQ(std::string(row ? row->folder : ""), c.folder ? c.folder : "") << c.file;
    }
}

} // namespace
