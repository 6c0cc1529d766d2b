#pragma once

#include "presets/ActionFailure.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace zorvalinth {

class GestureLoop;
class ParameterRig;

// The current preset as the editor shows it: its name, its file and the preset body text of the
// patch as last loaded or saved (the editor compares it with a fresh body to mark the patch as
// modified). Main thread only.
struct PresetSession {
    std::string name = "Init";
    std::filesystem::path path; // empty when the patch came from no file
    std::string savedXml;
    int32_t hostLoadCount = 0; // preset loads the host asked for; the editor polls it
    // The preset that was to be loaded with no editor open to say why it was not (the user's
    // default preset as the plug-in starts): its name and the reason. The next editor to open
    // tells it and empties it; so does a preset taken meanwhile.
    ovclap::ActionFailure unread;

    // Takes the name and file, and the body text of the rig and recorder as they are now; what
    // was unread is no longer the news.
    void update(const ParameterRig& rig, const GestureLoop& gestures, std::string newName,
                std::filesystem::path newPath);
};

} // namespace zorvalinth
