// The preset layer's shared files: each kind with its store's reader and the store the
// shared-file test changes it through.

#include "presets/SharedFiles.h"

#include "platform/os/AtomicFile.h"
#include "presets/Globals.h"
#include "presets/PresetFile.h"
#include "presets/PresetMeta.h"
#include "presets/PresetText.h"
#include "presets/PresetTree.h"

#include <algorithm>

namespace ovclap {
namespace fs = std::filesystem;
namespace {

using zorvalinth::kPresetExtension;
using zorvalinth::kPresetProduct;

// A preset file the stores below work on, made where missing.
fs::path userPreset(const std::string& name) {
    const fs::path file = presetsFolder(kPresetProduct) / "User" / (name + kPresetExtension);
    std::error_code ignored; // one made before stays
    (void)ovos::createFileAtomically(file,
                                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                     "<UnitSettings PresetName=\"" +
                                         name +
                                         "\">\n  <Parameters>\n  </Parameters>\n"
                                         "</UnitSettings>\n",
                                     ignored);
    return file;
}

// The settings file as an instance's store holds it.
class SettingsFileProbe final : public ovos::SharedStoreProbe {
public:
    SettingsFileProbe() { (void)store_.load(kPresetProduct); }
    std::error_code change(const std::string& key, const std::string& value) override {
        return store_.setString(key, value);
    }
    [[nodiscard]] std::string held(const std::string& key) const override {
        Globals now;
        (void)now.load(kPresetProduct);
        return now.getString(key, "");
    }
    [[nodiscard]] fs::path file() const override { return store_.path(); }

private:
    Globals store_;
};

// The favourites as an editor's library holds them; keys are presets relative to the library.
class FavouritesFileProbe final : public ovos::SharedStoreProbe {
public:
    FavouritesFileProbe() {
        for (const char* name : {"Default", "Zed"})
            (void)userPreset(name);
        tree_.configure(kPresetProduct, kPresetExtension);
    }
    std::error_code change(const std::string& key, const std::string& value) override {
        const fs::path preset = tree_.root.path / key;
        if (tree_.isFavorite(preset) == (value == "1")) return {};
        return tree_.toggleFavorite(preset);
    }
    [[nodiscard]] std::string held(const std::string& key) const override {
        const std::string text = readWholeFile(file());
        size_t count = 0;
        for (size_t start = 0; start < text.size();) {
            const size_t end = std::min(text.find('\n', start), text.size());
            count += text.compare(start, end - start, key) == 0;
            start = end + 1;
        }
        return count == 0 ? std::string() : std::to_string(count);
    }
    [[nodiscard]] fs::path file() const override { return tree_.root.path / "favorites.txt"; }

private:
    PresetTree tree_;
};

// A preset's words and tags as a browser's detail column holds them: read when shown, and again
// after each write. Keys are "author", "notes" and "tag:" with a tag.
class PresetFileProbe final : public ovos::SharedStoreProbe {
public:
    PresetFileProbe() : file_(userPreset("Words")), shown_(getPresetMeta(file_)) {}
    std::error_code change(const std::string& key, const std::string& value) override {
        PresetMeta edited = shown_;
        if (key == "author") edited.author = value;
        if (key == "notes") edited.notes = value;
        if (key.starts_with("tag:")) {
            std::erase(edited.tags, key.substr(4));
            if (value == "1") edited.tags.push_back(key.substr(4));
        }
        const std::error_code error = writePresetMeta(file_, shown_, edited);
        shown_ = getPresetMeta(file_);
        return error;
    }
    [[nodiscard]] std::string held(const std::string& key) const override {
        const PresetMeta now = getPresetMeta(file_);
        if (key == "author") return now.author;
        if (key == "notes") return now.notes;
        const auto count = std::count(now.tags.begin(), now.tags.end(), key.substr(4));
        return count == 0 ? std::string() : std::to_string(count);
    }
    [[nodiscard]] fs::path file() const override { return file_; }

private:
    fs::path file_;
    PresetMeta shown_;
};

template <class Probe> std::unique_ptr<ovos::SharedStoreProbe> makeProbe() {
    return std::make_unique<Probe>();
}

std::error_code readFavouritesFile(const fs::path& file, std::string& bytes) {
    return ovos::readSmallFile(file, kMaxPresetFileBytes, bytes);
}

} // namespace

// Settings are choices made now, each the user's latest: the later is kept.
const ovos::SharedFileKind settingsFileKind{"settings file",
                                            &Globals::readFile,
                                            {{{"tooltips", "modOpen"}, {"0", "1"}}},
                                            &makeProbe<SettingsFileProbe>};

// A star added twice is one star; one removed twice is gone.
const ovos::SharedFileKind favouritesFileKind{
    "favourites file",
    &readFavouritesFile,
    {{{"User/Default.ovpreset", "User/Zed.ovpreset"}, {"1", "1"}}},
    &makeProbe<FavouritesFileProbe>};

// Words typed are the user's work: the first written stays and the later editor is told, as
// it shows what the file holds. Tags are a set, as stars are.
const ovos::SharedFileKind presetFileKind{
    "preset file",
    &zorvalinth::readPresetText,
    {{{"author", "notes"}, {"Ann", "Bright and slow."}, ovos::SameKey::EarlierKept},
     {{"tag:Warm", "tag:Dark"}, {"1", "1"}}},
    &makeProbe<PresetFileProbe>};

} // namespace ovclap
