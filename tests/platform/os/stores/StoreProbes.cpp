#include "StoreProbes.h"

#include "core/ParameterRig.h"
#include "installer/InstallerSettings.h"
#include "presets/Globals.h"
#include "presets/PresetFile.h"
#include "presets/PresetMeta.h"
#include "presets/PresetSave.h"
#include "presets/PresetTree.h"
#include "support/TempDir.h"
#include "tools/standalone/StandaloneSettings.h"

#include <algorithm>
#include <map>

namespace zvtest {
namespace fs = std::filesystem;
namespace {

using zorvalinth::kPresetExtension;
using zorvalinth::kPresetProduct;

// A parameter whose value a Save carries: the filter's cutoff, 20 to 20000 Hz.
constexpr std::uint32_t kCutoff = 3002;

// A preset of the user's folder the stores below work on, made where missing.
fs::path userPreset(const std::string& name) {
    const fs::path file =
        ovclap::presetsFolder(kPresetProduct) / "User" / (name + kPresetExtension);
    if (!fs::exists(file)) {
        fs::create_directories(file.parent_path());
        writeFile(file, zorvalinth::presetFileText({name, "", "", {}}, zorvalinth::ParameterRig(),
                                                   nullptr));
    }
    return file;
}

class SettingsProbe final : public StoreProbe {
public:
    SettingsProbe() { (void)store_.load(kPresetProduct); }
    std::error_code change(const std::string& key, const std::string& value) override {
        return store_.setString(key, value);
    }
    // As another instance would read the file: this program's changes waiting over it are
    // not in it.
    [[nodiscard]] std::string held(const std::string& key) const override {
        std::string bytes;
        (void)ovos::SharedFile(ovclap::settingsFileKind, file()).read(bytes);
        return ovclap::settingsFileKind.format().get(bytes, key).value_or("");
    }
    [[nodiscard]] fs::path file() const override { return store_.path(); }

private:
    ovclap::Globals store_;
};

// Keys are presets relative to the library; the store's own star decides, as the user sees it.
class FavouritesProbe final : public StoreProbe {
public:
    FavouritesProbe() {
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
        const std::string text = readFile(file());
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
    ovclap::PresetTree tree_;
};

// A preset's words and tags as a browser's detail column holds them: read when shown, and again
// after each write. Keys are "author", "notes" and "tag:" with a tag.
class PresetWordsProbe final : public StoreProbe {
public:
    PresetWordsProbe() : file_(userPreset("Words")), shown_(ovclap::getPresetMeta(file_)) {}
    std::error_code change(const std::string& key, const std::string& value) override {
        ovclap::PresetMeta edited = shown_;
        if (key == "author") edited.author = value;
        if (key == "notes") edited.notes = value;
        if (key.starts_with("tag:")) {
            std::erase(edited.tags, key.substr(4));
            if (value == "1") edited.tags.push_back(key.substr(4));
        }
        const std::error_code error = ovclap::writePresetMeta(file_, shown_, edited);
        shown_ = ovclap::getPresetMeta(file_);
        return error;
    }
    [[nodiscard]] std::string held(const std::string& key) const override {
        const ovclap::PresetMeta now = ovclap::getPresetMeta(file_);
        if (key == "author") return now.author;
        if (key == "notes") return now.notes;
        const auto count = std::count(now.tags.begin(), now.tags.end(), key.substr(4));
        return count == 0 ? std::string() : std::to_string(count);
    }
    [[nodiscard]] fs::path file() const override { return file_; }

private:
    fs::path file_;
    ovclap::PresetMeta shown_;
};

// An editor showing a preset: "sound" saves it with the cutoff at the value given, "author"
// types its Author in the detail column, from what was read when it was shown.
class PresetSaveProbe final : public StoreProbe {
public:
    PresetSaveProbe() : file_(userPreset("Lead")), shown_(ovclap::getPresetMeta(file_)) {
        tree_.configure(kPresetProduct, kPresetExtension);
    }
    std::error_code change(const std::string& key, const std::string& value) override {
        if (key != "sound") {
            ovclap::PresetMeta edited = shown_;
            edited.author = value;
            return ovclap::writePresetMeta(file_, shown_, edited);
        }
        zorvalinth::ParameterRig rig;
        rig.find(kCutoff)->setPlain(std::stod(value));
        return zorvalinth::savePreset(tree_, file_, "Lead", rig, nullptr);
    }
    [[nodiscard]] std::string held(const std::string& key) const override {
        if (key != "sound") return ovclap::getPresetMeta(file_).author;
        zorvalinth::ParameterRig rig;
        if (zorvalinth::applyPresetFile(rig, file_, nullptr)) return {};
        return std::to_string(int(rig.find(kCutoff)->plain()));
    }
    [[nodiscard]] fs::path file() const override { return file_; }

private:
    fs::path file_;
    ovclap::PresetMeta shown_;
    ovclap::PresetTree tree_;
};

// One zv-standalone run: it shows the choices the file held when it started, and each choice is
// made from what it shows. Keys are the file's.
class StandaloneProbe final : public StoreProbe {
public:
    std::error_code change(const std::string& key, const std::string& value) override {
        zvstandalone::StandaloneSettings chosen = shown_;
        if (key == "driver") chosen.driver = value;
        if (key == "midiInput") chosen.midiInput = value;
        if (key == "firstChannel") chosen.firstChannel = std::stoi(value);
        const std::error_code result = store_.choose(shown_, chosen);
        shown_ = chosen;
        return result;
    }
    [[nodiscard]] std::string held(const std::string& key) const override {
        const zvstandalone::StandaloneSettings now = zvstandalone::StandaloneSettings::load(file());
        if (key == "driver") return now.driver;
        if (key == "midiInput") return now.midiInput;
        return std::to_string(now.firstChannel);
    }
    [[nodiscard]] fs::path file() const override { return store_.path(); }

private:
    zvstandalone::StandaloneSettingsFile store_{zvstandalone::StandaloneSettings::file()};
    zvstandalone::StandaloneSettings shown_ = store_.settings();
};

// One installer's destinations; keys are the file's. The user's file: a test run as root must
// not change the machine's.
class InstallerProbe final : public StoreProbe {
public:
    InstallerProbe() {
        (void)ovinstaller::readSettings(
            store_, ovinstaller::settingsFilePath(ovinstaller::InstallScope::User));
    }
    std::error_code change(const std::string& key, const std::string& value) override {
        const ovos::SharedFile file(ovinstaller::installerSettingsKind, store_.filePath);
        return ovinstaller::changeSettings(
            store_, {ovos::KeyChange::set(key, value).since(file.value(key))});
    }
    [[nodiscard]] std::string held(const std::string& key) const override {
        ovinstaller::InstallerSettings now;
        (void)ovinstaller::readSettings(now, file());
        return now.get(key);
    }
    [[nodiscard]] fs::path file() const override { return store_.filePath; }

private:
    ovinstaller::InstallerSettings store_;
};

template <class Probe> std::unique_ptr<StoreProbe> make() {
    return std::make_unique<Probe>();
}

} // namespace

const KindProbe& probeFor(const std::string& kindName) {
    static const std::map<std::string, KindProbe> table{
        // Settings are choices made now, each the user's latest: the later is kept.
        {"settings file", {&make<SettingsProbe>, {{{"tooltips", "modOpen"}, {"0", "1"}}}}},
        // A star added twice is one star; one removed twice is gone.
        {"favourites file",
         {&make<FavouritesProbe>, {{{"User/Default.ovpreset", "User/Zed.ovpreset"}, {"1", "1"}}}}},
        // Words typed are the user's work: the first written stays and the later editor is told.
        // Tags are a set, as stars are.
        {"preset file",
         {&make<PresetWordsProbe>,
          {{{"author", "notes"}, {"Ann", "Bright and slow."}, SameKey::EarlierKept},
           {{"tag:Warm", "tag:Dark"}, {"1", "1"}}}}},
        // A Save beside words typed in another editor keeps both, and words typed in two are
        // kept as the preset file's are.
        {"saved preset",
         {&make<PresetSaveProbe>, {{{"author", "sound"}, {"Ann", "440"}, SameKey::EarlierKept}}}},
        // A device chosen is the run's latest choice.
        {"standalone device file",
         {&make<StandaloneProbe>, {{{"driver", "midiInput"}, {"alsa", "Keys"}}}}},
        // Each destination is the folder the user picked last.
        {"installer settings file",
         {&make<InstallerProbe>, {{{"VST3_Path", "CLAP_Path"}, {"/opt/vst3", "/opt/clap"}}}}},
    };
    static const KindProbe none;
    const auto found = table.find(kindName);
    return found == table.end() ? none : found->second;
}

} // namespace zvtest
