// ZorvalinthPlugin: whole-patch loads. State and host preset loads swap the patch behind the
// fade (out, write, count the load; the audio thread then ends every note and fades in); the
// default preset at init loads before any audio runs.

#include "platform/clap/preset_discovery.h"
#include "plugin/ZorvalinthPlugin.h"
#include "presets/PresetFile.h"
#include "presets/PresetMeta.h"

#include <system_error>
#include <utility>

namespace zorvalinth {

std::error_code ZorvalinthPlugin::applyPreset(const std::filesystem::path& path) {
    GestureSnapshot loop;
    if (const std::error_code error = applyPresetFile(rig_, path, &loop)) return error;
    restoreGestures(loop);
    return {};
}

void ZorvalinthPlugin::restoreGestures(const GestureSnapshot& loop) {
    // The load itself wakes a processing host through the swap fade; a stopped one takes the
    // loop over whenever it processes again, so the recorder's own wake-up is held back.
    const std::function<void()> wake = std::exchange(gestureLoop_.hook, nullptr);
    gestureLoop_.restore(loop);
    gestureLoop_.hook = wake;
}

void ZorvalinthPlugin::loadDefaultPreset() {
    const std::filesystem::path path = defaultPresetPath();
    std::error_code ec;
    if (path.empty() || !std::filesystem::exists(path, ec)) { // no default preset is no fault
        presetSession_.update(rig_, gestureLoop_, "Init", {});
        return;
    }
    if (const std::error_code error = applyPreset(path)) {
        presetSession_.update(rig_, gestureLoop_, "Init", {});
        presetSession_.unread = {error, "Default", {}}; // for the editor to tell
        return;
    }
    presetSession_.update(rig_, gestureLoop_, "Default", path);
}

bool ZorvalinthPlugin::stateSave(const clap_ostream_t& stream) {
    const GestureSnapshot loop = gestureLoop_.snapshot();
    return rig_.saveState(stream, &loop);
}

bool ZorvalinthPlugin::stateLoad(const clap_istream_t& stream) {
    // The standalone host replays a stale state once at start-up; the user's sound stays.
    if (skipFirstStateLoad_) {
        skipFirstStateLoad_ = false;
        return true;
    }
    swapFade_.fadeOutAndWait();
    GestureSnapshot loop;
    const bool ok = rig_.loadState(stream, &loop);
    if (ok) restoreGestures(loop);
    // Counted also for a refused chunk, so that the fade-out always ends in a fade-in.
    swapFade_.countLoad();
    if (ok && host().canUseParams())
        host().paramsRescan(CLAP_PARAM_RESCAN_VALUES | CLAP_PARAM_RESCAN_INFO);
    return ok;
}

bool ZorvalinthPlugin::presetLoadFromLocation(uint32_t kind, const char* location,
                                              const char* key) {
    if (kind != CLAP_PRESET_DISCOVERY_LOCATION_FILE || !location) {
        host().presetLoadOnError(kind, location, key, 0, "Zorvalinth presets are files");
        return false;
    }
    const std::filesystem::path path = std::filesystem::u8path(location);
    rig_.onBeforeLoad();
    const std::error_code error = applyPreset(path);
    // A file that is no preset changed nothing, but the fade-out it caused still ends.
    rig_.finishLoad();
    if (error) {
        // Its own reason: a file that could not be read ("Too many open files") is not said to
        // be no preset.
        host().presetLoadOnError(kind, location, key, 0, error.message().c_str());
        return false;
    }
    std::string name = ovclap::getPresetMeta(path).name;
    if (name.empty()) name = path.stem().string();
    presetSession_.update(rig_, gestureLoop_, std::move(name), path);
    ++presetSession_.hostLoadCount;
    host().presetLoadLoaded(kind, location, key);
    return true;
}

} // namespace zorvalinth
