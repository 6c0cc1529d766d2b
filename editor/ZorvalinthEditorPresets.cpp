// The editor's presets, tuning files and defaults: the browser and the preset display act on
// the live sound here, and the settings page's tuning and "Save" buttons end here.

#include "controls/EditorFlags.h"
#include "core/GestureLoop.h"
#include "core/ParameterRig.h"
#include "core/TuningFileLoader.h"
#include "editor/AlgorithmPopup.h"
#include "editor/ModPopup.h"
#include "editor/ModPopupScrim.h"
#include "editor/SettingsPanel.h"
#include "editor/SoundProfile.h"
#include "editor/TopBar.h"
#include "editor/ZorvalinthEditor.h"
#include "panels/GeneticsPanel.h"
#include "panels/ZorvWeb.h"
#include "presets/Globals.h"
#include "presets/PresetFile.h"
#include "presets/PresetSave.h"

#include <cmath>
#include <map>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace zorvalinth {
namespace {

namespace fs = std::filesystem;

// The library in the order the browser lists it: in every folder its sub-folders first, depth
// first, then its own presets; the favourites folder only repeats presets and is left out.
void collectPresets(const ovclap::PresetFolder& folder, std::vector<ovclap::PresetEntry>& out) {
    for (const ovclap::PresetFolder& sub : folder.folders)
        if (!sub.isVirtual) collectPresets(sub, out);
    out.insert(out.end(), folder.presets.begin(), folder.presets.end());
}

// How a line that says what waits for another program's lock begins.
constexpr std::string_view kWaitingLead = "Waiting to ";

bool isDirectory(const fs::path& path) {
    std::error_code error;
    return !path.empty() && fs::is_directory(path, error);
}

} // namespace

void ZorvalinthEditor::wirePresetsAndPopups() {
    topBar_->onPanelSelected = [this](PanelId id) { setPage(id); };
    topBar_->onPresetClicked = [this] { openPresetBrowser(); };
    topBar_->onPresetStep = [this](int direction) { stepPreset(direction); };
    topBar_->onFavoriteToggle = [this] { toggleFavorite(); };
    presetSaved_.onSettled = [this](const fs::path& file, const std::vector<std::string>&,
                                    const std::error_code& result) {
        const auto saved = waitingSaves_.find(file);
        if (saved == waitingSaves_.end()) return; // heard already, for a Save made again
        WaitingSave save = std::move(saved->second);
        waitingSaves_.erase(saved);
        if (!result)
            followSave(file, save.name, std::move(save.body));
        else
            showFailure("save", {result, save.name, {}});
        browser_->saveSettled(file, result);
    };
    // What became of the browser's changes goes to the host's log too, where a later line does
    // not hide an earlier one.
    browser_->log = [this](const std::string& line) {
        if (note) note("preset browser: " + line);
    };
    favoriteSettled_.onSettled = [this](const fs::path&, const std::vector<std::string>& keys,
                                        const std::error_code& result) {
        // The favourites as the file holds them now: the user's star, or the later one of
        // another program. The browser, while it shows, holds the tree's folders: it rescans.
        if (browser_->isVisible())
            browser_->favouritesChangedElsewhere();
        else
            presetTree_.rescan();
        refreshPresetName();
        const std::string name = keys.empty() ? std::string() : fs::path(keys[0]).stem().string();
        if (result)
            showFailure("change the favourite", {result, name, {}});
        else
            clearWaiting(name);
    };
    // Computer-keyboard playing exists only in the standalone host, where it starts on.
    topBar_->setKeyboardToggleVisible(standalone_);
    topBar_->setKeyboardToggleOn(standalone_);

    browser_->onPresetSelected = [this](const ovclap::PresetEntry& entry) {
        return loadFromBrowser(entry);
    };
    browser_->onPresetActivated = [this](const ovclap::PresetEntry& entry) {
        return loadFromBrowser(entry);
    };
    browser_->onCancel = [this] { restoreSnapshot(); };
    browser_->onRenamed = [this](const fs::path& from, const fs::path& to) {
        followMove(from, to);
    };
    browser_->onDeleted = [this](const fs::path& deleted) { forgetDeleted(deleted); };
    browser_->onSave = [this](const fs::path& path, const std::string& name) {
        return savePreset(path, name);
    };
    browser_->suggestName = [this] { return makePresetName(nameRandom_, soundProfile(rig_)); };

    scrim_->onPress = [this] { dismissOverlays(); };
    modPopup_->onDismiss = [this] { dismissOverlays(); };
    algorithmPopup_->onClose = [this] { algorithmPopup_->setVisible(false); };

    SettingsPanel& settings = *settingsPage_;
    settings.onLoadTuning = [this] { requestTuningDialog(); };
    settings.onClearTuning = [this] { clearTuning(); };
    settings.onSaveDefaults = [this] { saveDefaults(); };
}

// ---- presets ----

void ZorvalinthEditor::openPresetBrowser() {
    clearFailure();
    const GestureSnapshot loop = gestureLoop_.snapshot();
    snapshot_ = rig_.saveStateToBytes(&loop);
    presetCopy_.name = presetSession_.name;
    presetCopy_.path = presetSession_.path;
    presetCopy_.savedXml = presetSession_.savedXml;
    presetTree_.rescan();
    browser_->reload();
    if (!presetSession_.path.empty()) browser_->revealPreset(presetSession_.path);
    browser_->setBounds(0, 0, width(), height());
    browser_->setVisible(true);
    browser_->requestKeyboardFocus();
}

std::error_code ZorvalinthEditor::loadPreset(const ovclap::PresetEntry& entry) {
    if (rig_.onBeforeLoad) rig_.onBeforeLoad();
    releaseScreenNotes();
    GestureSnapshot loop;
    const std::error_code error = applyPresetFile(rig_, entry.path, &loop);
    if (!error) {
        gestureLoop_.restore(loop);
        presetSession_.update(rig_, gestureLoop_, entry.name, entry.path);
        applyOpenMasks();
        refreshPresetName();
        geneticsPage_->restartTree(presetSession_.name);
    }
    // Also after a failed read: the fade-out that the load began must end.
    rig_.finishLoad();
    return error;
}

std::error_code ZorvalinthEditor::loadFromBrowser(const ovclap::PresetEntry& entry) {
    const std::error_code error = loadPreset(entry);
    if (error)
        showFailure("load", {error, entry.name, {}});
    else
        clearFailure();
    return error;
}

void ZorvalinthEditor::restoreSnapshot() {
    clearFailure();
    if (rig_.onBeforeLoad) rig_.onBeforeLoad();
    releaseScreenNotes();
    GestureSnapshot loop;
    if (rig_.loadStateFromBytes(snapshot_, &loop)) {
        gestureLoop_.restore(loop);
        // The host's load count stays: it counts the host's loads, not the editor's.
        presetSession_.name = presetCopy_.name;
        presetSession_.path = presetCopy_.path;
        presetSession_.savedXml = presetCopy_.savedXml;
        applyOpenMasks();
        refreshPresetName();
        geneticsPage_->restartTree(presetSession_.name);
    }
    rig_.finishLoad();
    browser_->setVisible(false);
}

std::error_code ZorvalinthEditor::savePreset(const fs::path& path, const std::string& name) {
    const GestureSnapshot loop = gestureLoop_.snapshot();
    const std::error_code result =
        zorvalinth::savePreset(presetTree_, path, name, rig_, &loop, &presetSaved_);
    // The sound counts as saved only once its file is on the disk.
    if (!result) followSave(path, name, writePresetBody(rig_, &loop));
    if (result == ovos::SharedFileProblem::Waiting) {
        waitingSaves_[path] = {name, writePresetBody(rig_, &loop)};
        showWaiting("save", name, path);
    }
    return result;
}

void ZorvalinthEditor::followSave(const fs::path& path, const std::string& name, std::string body) {
    presetSession_.name = name;
    presetSession_.path = path;
    presetSession_.savedXml = std::move(body);
    refreshPresetName();
    clearFailure();
}

void ZorvalinthEditor::stepPreset(int direction) {
    clearFailure();
    if (!presetTree_.isScanned()) presetTree_.rescan();
    std::vector<ovclap::PresetEntry> presets;
    collectPresets(presetTree_.root, presets);
    const int n = int(presets.size());
    if (n == 0) return;
    const int step = direction < 1 ? -1 : 1;
    int at = step < 0 ? n : -1; // without a current preset the first step lands on an end
    for (int i = 0; i < n && !presetSession_.path.empty(); ++i)
        if (presets[std::size_t(i)].path == presetSession_.path) at = i;
    // Every other preset once at most, the nearest first; the current one is not loaded again.
    const int tries = at >= 0 && at < n ? n - 1 : n;
    std::vector<ovclap::ActionFailure> passed;
    for (int k = 0; k < tries; ++k) {
        at = (at + step + n) % n;
        const ovclap::PresetEntry& entry = presets[std::size_t(at)];
        const std::error_code error = loadPreset(entry);
        if (!error) break;
        passed.push_back({error, entry.name, {}});
    }
    if (passed.empty()) return;
    // The display says how many and the first; the host's log names each with its reason.
    showFailure(ovclap::failureLines("load", "presets", passed));
    if (passed.size() > 1 && log)
        for (const ovclap::ActionFailure& failure : passed)
            log("stepping through the presets: " +
                ovclap::failureLines("load", failure).sentence());
}

void ZorvalinthEditor::toggleFavorite() {
    clearFailure();
    if (presetSession_.path.empty()) return;
    // A file renamed, moved or deleted by another program: the star has nothing to mark.
    std::error_code error = presetFileGone(presetSession_.path);
    const bool starred = presetTree_.isFavorite(presetSession_.path);
    if (error)
        presetSession_.path.clear();
    else
        error = presetTree_.toggleFavorite(presetSession_.path, &favoriteSettled_);
    // While it waits the star shows as the user set it, the list holding it so.
    if (error == ovos::SharedFileProblem::Waiting)
        showWaiting(starred ? "unstar" : "star", presetSession_.name, presetTree_.favoritesPath());
    else if (error)
        showFailure("change the favourite", {error, presetSession_.name, {}});
    presetTree_.rescan();
    refreshPresetName();
}

void ZorvalinthEditor::followMove(const fs::path& from, const fs::path& to) {
    for (PresetSession* session : {&presetSession_, &presetCopy_}) {
        if (session->path == from) session->name = to.stem().string(); // the preset itself
        session->path = ovclap::movedPath(session->path, from, to);
    }
    refreshPresetName();
}

void ZorvalinthEditor::forgetDeleted(const fs::path& deleted) {
    for (PresetSession* session : {&presetSession_, &presetCopy_})
        if (ovclap::isWithin(session->path, deleted)) session->path.clear();
    refreshPresetName();
}

// ---- failures in the preset display ----

void ZorvalinthEditor::showFailure(std::string_view verb, const ovclap::ActionFailure& failure) {
    showFailure(ovclap::failureLines(verb, failure));
}

void ZorvalinthEditor::showFailure(ovclap::FailureLines lines) {
    if (touchedId_ != 0) return; // the held control keeps the display
    touchedCountdown_ = 0;
    topBar_->showFailure(std::move(lines));
}

void ZorvalinthEditor::clearFailure() {
    if (topBar_->isShowingFailure()) topBar_->clearTouched();
}

void ZorvalinthEditor::showWaiting(std::string_view verb, const std::string& subject,
                                   const fs::path& file) {
    // The holder alone on the display's second line: it fits whole there.
    showFailure({std::string(kWaitingLead) + std::string(verb), subject,
                 "for " + ovos::lockHolderWords(file) + "."});
}

void ZorvalinthEditor::clearWaiting(const std::string& subject) {
    const std::string shown = topBar_->failureText();
    if (shown.starts_with(kWaitingLead) &&
        shown.find(" \"" + subject + "\": ") != std::string::npos)
        clearFailure();
}

// ---- tuning ----

void ZorvalinthEditor::setTuningError(std::string text) {
    settingsPage_->setTuningError(std::move(text));
}

void ZorvalinthEditor::openTuningDialog() {
    fs::path folder;
    if (globals_) folder = fs::path(globals_->getString("tunDir", ""));
    if (folder.empty() && rig_.tuningActive())
        folder = fs::path(rig_.externalTuning().path).parent_path();
    if (!isDirectory(folder)) folder.clear();

    ovos::FileDialogRequest request{"Load Tuning", "AnaMark tuning", "tun", folder,
                                    static_cast<unsigned long>(nativeHandle())};
    std::weak_ptr<const bool> alive = alive_;
    auto pick = [alive, this](const fs::path& path) {
        const std::shared_ptr<const bool> token = alive.lock();
        if (token && *token) applyTuningFile(path);
    };
    if (const std::error_code error = fileDialog_.open(request, pick))
        setTuningError(error == std::errc::no_such_file_or_directory
                           ? ovos::noFileDialogMessage("load tuning files")
                           : "The file dialog could not be started.");
}

void ZorvalinthEditor::applyTuningFile(const fs::path& path) {
    TuningLoadResult loaded = loadTuningFile(path);
    if (!loaded.ok) {
        setTuningError("Could not load " + path.filename().string() + ": " + loaded.error);
        return;
    }
    setTuningError({});
    rig_.setExternalTuning(TuningFile{loaded.name, path.string(), std::move(loaded.map)});
    if (rig_.onStateEdited) rig_.onStateEdited();
    storeSetting("tunDir", path.parent_path().string());
}

void ZorvalinthEditor::clearTuning() {
    setTuningError({});
    if (rig_.tuningActive()) rig_.clearExternalTuning();
    if (rig_.onStateEdited) rig_.onStateEdited();
}

// ---- defaults ----

void ZorvalinthEditor::saveDefaults() {
    if (!globals_) return;
    std::map<std::string, std::string> values{{"eyeCandy", std::to_string(web_->level())}};
    const auto store = [&](const std::string& key, std::uint32_t id) {
        if (const ParameterState* state = rig_.find(id))
            values[key] = std::to_string(int(std::round(state->plain())));
    };
    store("oversampling", 1001);
    store("mpe", 1005);
    for (std::uint32_t i = 0; i < 5; ++i)
        store("cc" + std::to_string(i + 1), 8000 + i);
    store("mtsEsp", 1006);
    store("tuningRetune", 1007);
    store("pitchbendOverride", 1008);
    store("pitchbendOverrideAmount", 1009);
    store("atSmoothing", 1010);
    store("atAttack", 1011);
    store("atDecay", 1012);
    store("outputLimiter", 1013);
    values["tunFile"] = rig_.tuningActive() ? rig_.externalTuning().path : "";
    // Every Save writes the file, so that a Save after a failed one is not taken for no change.
    (void)globals_->saveValues(values); // told below, from what the store says of its file
    showSettingsWritten();
}

void ZorvalinthEditor::storeSetting(const std::string& key, const std::string& value) {
    if (!globals_) return;
    const std::error_code result = globals_->setString(key, value);
    // Refused, the choice is not kept for later: the page shows what the file holds.
    if (result && result != ovos::SharedFileProblem::Waiting) showSettingsFile();
    showSettingsWritten();
}

void ZorvalinthEditor::followSettingsFile() {
    if (!globals_) return;
    (void)globals_->reload(); // a file that cannot be read is told beside Save
    showSettingsFile();
    showSettingsWritten();
}

void ZorvalinthEditor::showSettingsFile() {
    const int mode = setting("modOpen", 0) == 1 ? 1 : 0;
    const bool tooltips = setting("tooltips", 1) != 0;
    modOpenMode.store(mode, std::memory_order_relaxed);
    tooltipsEnabled.store(tooltips ? 1 : 0, std::memory_order_relaxed);
    settingsPage_->setModOpen(mode);
    settingsPage_->setTooltips(tooltips);
}

void ZorvalinthEditor::showSettingsWritten() {
    if (!globals_) return;
    // What became of the last change (a resize's too) is told until the next: while it waits,
    // for whom; once it went in, nothing; else why not. A file that could not be read is told
    // until a change replaces it.
    const std::error_code& last = globals_->lastChange();
    const bool waits = last == ovos::SharedFileProblem::Waiting;
    // A change that waited and did not go in (another program's later choice, or the file's
    // refusal): the page shows what the file holds, as the store now reads it.
    if (std::exchange(settingsWaited_, waits) && !waits && last) showSettingsFile();
    settingsPage_->setSaveNote(last ? last : globals_->unread(),
                               waits ? ovos::lockHolderWords(globals_->path()) : std::string());
}

} // namespace zorvalinth
