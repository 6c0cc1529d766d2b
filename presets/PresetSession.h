#pragma once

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

    // Takes the name and file, and the body text of the rig and recorder as they are now.
    void update(const ParameterRig& rig, const GestureLoop& gestures, std::string newName,
                std::filesystem::path newPath);
};

} // namespace zorvalinth
