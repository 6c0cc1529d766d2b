/*
 * Runs each preset-discovery provider of a module against a host-side indexer that prints every
 * declaration and metadata call as a line of text. Declarations arrive while the provider starts,
 * and they are recorded: file types as extensions and file locations as folders. Once the provider
 * has started, those folders are walked and the matching files are sorted. Each file is then
 * handed to the provider's get_metadata, whose receiver callbacks print the preset's details under
 * the file's line. Each provider gets its own Indexer, made before the provider and outliving it.
 */
#include "tools/headless/PresetIndex.h"

#include "platform/clap/preset_discovery.h"
#include "platform/os/FolderTrail.h"

#include <algorithm>
#include <filesystem>
#include <vector>

namespace zvhost {
namespace fs = std::filesystem;
namespace {

// A null string from the provider prints as nothing instead of being read.
std::string text(const char* s) {
    return s ? s : "";
}

// What a provider declared during init.
struct Declarations {
    std::vector<std::string> extensions; // without the dot; empty = any file
    std::vector<fs::path> folders;       // file locations
};

// The host side of one provider: the indexer it declares to and the receiver it reports to.
class Indexer {
public:
    // Both tables carry this object's address as their data, and the static callbacks cast it
    // back, so the Indexer must stay where it is while its provider lives.
    explicit Indexer(std::FILE* out) : out_(out) {
        indexer_.clap_version = CLAP_VERSION_INIT;
        indexer_.name = "zv-host";
        indexer_.vendor = "Ostrova";
        indexer_.version = "1.0.0";
        indexer_.indexer_data = this;
        indexer_.declare_filetype = declareFiletype;
        indexer_.declare_location = declareLocation;
        indexer_.declare_soundpack = declareSoundpack;
        // The host offers the provider no extensions of its own.
        indexer_.get_extension = [](auto*, const char*) -> const void* { return nullptr; };
        receiver_.receiver_data = this;
        receiver_.on_error = [](auto* r, int32_t os, const char* message) {
            self(r).line("  error " + std::to_string(os) + ": " + text(message));
        };
        receiver_.begin_preset = [](auto* r, const char* name, const char* key) {
            // The load key is printed only when the provider gives one; returning true lets the
            // provider go on describing this preset.
            self(r).line("  name \"" + text(name) + "\"" + (key ? " load key " + text(key) : ""));
            return true;
        };
        receiver_.add_plugin_id = [](auto* r, const clap_universal_plugin_id_t* id) {
            self(r).line("  plug-in " + text(id->abi) + ":" + text(id->id));
        };
        receiver_.set_soundpack_id = [](auto* r, const char* id) {
            self(r).line("  sound pack " + text(id));
        };
        receiver_.set_flags = [](auto* r, uint32_t flags) {
            self(r).line("  flags " + std::to_string(flags));
        };
        receiver_.add_creator = [](auto* r, const char* c) {
            self(r).line("  creator " + text(c));
        };
        receiver_.set_description = [](auto* r, const char* d) {
            self(r).line("  description \"" + text(d) + "\"");
        };
        receiver_.set_timestamps = [](auto* r, clap_timestamp created, clap_timestamp modified) {
            self(r).line("  timestamps " + std::to_string(created) + " " +
                         std::to_string(modified));
        };
        receiver_.add_feature = [](auto* r, const char* f) {
            self(r).line("  feature " + text(f));
        };
        receiver_.add_extra_info = [](auto* r, const char* k, const char* v) {
            self(r).line("  " + text(k) + " = " + text(v));
        };
    }

    [[nodiscard]] const clap_preset_discovery_indexer_t* indexer() const { return &indexer_; }
    [[nodiscard]] const Declarations& declarations() const { return declared_; }

    // Reports every file of the declared locations; returns how many presets were reported.
    int reportPresets(const clap_preset_discovery_provider_t* provider) {
        // All files are gathered before any is reported, and sorted, so the printed order does not
        // follow the order in which folders list their entries.
        std::vector<fs::path> files;
        for (const fs::path& folder : declared_.folders) {
            ovos::FolderTrail trail;
            // The root is entered on the trail first, so a link inside it that leads back to it is
            // recognised; a root the trail refuses is skipped.
            if (trail.enter(folder)) collect(folder, trail, files);
        }
        std::sort(files.begin(), files.end());
        int reported = 0;
        for (const fs::path& file : files) {
            line("Preset     " + file.string());
            // Presets are reported through the receiver's callbacks during this call; only a true
            // answer is counted.
            if (provider->get_metadata(provider, CLAP_PRESET_DISCOVERY_LOCATION_FILE, file.c_str(),
                                       &receiver_))
                ++reported;
            else
                line("  not reported");
        }
        return reported;
    }

private:
    static Indexer& self(const clap_preset_discovery_indexer_t* i) {
        return *static_cast<Indexer*>(i->indexer_data);
    }
    static Indexer& self(const clap_preset_discovery_metadata_receiver_t* r) {
        return *static_cast<Indexer*>(r->receiver_data);
    }

    static bool declareFiletype(const clap_preset_discovery_indexer_t* i,
                                const clap_preset_discovery_filetype_t* f) {
        // A null extension becomes empty, and an empty one makes every regular file of the
        // locations wanted.
        self(i).declared_.extensions.push_back(text(f->file_extension));
        self(i).line("File type  " + text(f->name) + " (." + text(f->file_extension) + ")");
        return true;
    }
    static bool declareLocation(const clap_preset_discovery_indexer_t* i,
                                const clap_preset_discovery_location_t* l) {
        // Only file locations with a path are walked; any other kind is printed as lying inside
        // the plug-in and yields no files.
        const bool file = l->kind == CLAP_PRESET_DISCOVERY_LOCATION_FILE && l->location;
        if (file) self(i).declared_.folders.emplace_back(l->location);
        self(i).line("Location   " + text(l->name) + ", flags " + std::to_string(l->flags) + ": " +
                     (file ? text(l->location) : "inside the plug-in"));
        return true;
    }
    static bool declareSoundpack(const clap_preset_discovery_indexer_t* i,
                                 const clap_preset_discovery_soundpack_t* s) {
        self(i).line("Sound pack " + text(s->name) + " (" + text(s->id) + "), flags " +
                     std::to_string(s->flags) + ", by " + text(s->vendor) + ", " +
                     text(s->homepage_url));
        return true;
    }

    // Adds the wanted files of `folder` and of the folders below it, following links to
    // folders except those the walk is inside.
    void collect(const fs::path& folder, ovos::FolderTrail& trail,
                 std::vector<fs::path>& files) const {
        std::error_code ec;
        // An unreadable entry is skipped, and any other error ends the walk of this folder without
        // a message, leaving what was already found.
        fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
        for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
            std::error_code kind;
            // is_directory follows links, so a link to a folder is walked unless the trail refuses
            // it; leave pops the trail once the folder's subtree is done, so siblings are judged
            // against the right path.
            if (it->is_directory(kind) && trail.enter(it->path())) {
                collect(it->path(), trail, files);
                trail.leave();
            } else if (it->is_regular_file(kind) && wanted(it->path())) {
                files.push_back(it->path());
            }
        }
    }

    [[nodiscard]] bool wanted(const fs::path& file) const {
        const std::string extension = file.extension().string();
        // extension() keeps the dot, so "ovpreset" matches "a.ovpreset" but not "a.OVPRESET", and
        // a file with no extension matches only an empty declaration.
        return std::any_of(declared_.extensions.begin(), declared_.extensions.end(),
                           [&](const std::string& e) { return e.empty() || "." + e == extension; });
    }

    void line(const std::string& s) { std::fprintf(out_, "%s\n", s.c_str()); }

    std::FILE* out_;
    clap_preset_discovery_indexer_t indexer_{};
    clap_preset_discovery_metadata_receiver_t receiver_{};
    Declarations declared_;
};

} // namespace

bool listPresets(const clap_plugin_entry_t& entry, std::FILE* out, std::string& error) {
    // The current factory id is tried first, then the compatibility id.
    const auto* factory = static_cast<const clap_preset_discovery_factory_t*>(
        entry.get_factory(CLAP_PRESET_DISCOVERY_FACTORY_ID));
    if (!factory)
        factory = static_cast<const clap_preset_discovery_factory_t*>(
            entry.get_factory(CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT));
    // All three functions are checked up front, since each is called below without further tests.
    if (!factory || !factory->count || !factory->get_descriptor || !factory->create) {
        error = "the module offers no preset-discovery factory";
        return false;
    }
    const uint32_t count = factory->count(factory);
    for (uint32_t p = 0; p < count; ++p) {
        const clap_preset_discovery_provider_descriptor_t* d = factory->get_descriptor(factory, p);
        // A missing descriptor is passed over; the later ones are still listed.
        if (!d) continue;
        std::fprintf(out, "Provider   %s (%s) by %s\n", text(d->name).c_str(), text(d->id).c_str(),
                     text(d->vendor).c_str());
        // A new Indexer per provider, so one provider's types and locations never widen the next
        // one's walk.
        Indexer indexer(out);
        const clap_preset_discovery_provider_t* provider =
            factory->create(factory, indexer.indexer(), d->id);
        // A provider that fails to start is destroyed when it exists, and the listing stops there,
        // with later providers unlisted.
        if (!provider || !provider->init(provider)) {
            if (provider) provider->destroy(provider);
            error = "provider " + text(d->id) + " could not start";
            return false;
        }
        // Walked only after init, because the locations and file types are declared during init.
        const int reported = indexer.reportPresets(provider);
        provider->destroy(provider);
        std::fprintf(out, "Presets    %d reported\n", reported);
    }
    return true;
}

} // namespace zvhost
