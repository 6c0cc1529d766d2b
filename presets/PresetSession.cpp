#include "presets/PresetSession.h"

#include "core/GestureLoop.h"
#include "presets/PresetFile.h"

namespace zorvalinth {

void PresetSession::update(const ParameterRig& rig, const GestureLoop& gestures,
                           std::string newName, std::filesystem::path newPath) {
    name = std::move(newName);
    path = std::move(newPath);
    const GestureSnapshot loop = gestures.snapshot();
    savedXml = writePresetBody(rig, &loop);
    unread = {};
}

} // namespace zorvalinth
