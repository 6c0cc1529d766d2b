/*
 * Builds a small preset library from a fixed table of rows, a rendered banner and a favourites
 * list. Everything is written into a StagedFolder and moved to the target by a single commit. Each
 * preset carries its row's metadata and the default patch of one fresh ParameterRig. The first
 * folder or file that fails stops the run, with a message naming the path where that item would
 * have ended up, and commit is never reached.
 */
#include "tools/browser/SampleLibrary.h"

#include "core/ParameterRig.h"
#include "platform/gui/graphics/bitmap.h"
#include "platform/gui/graphics/canvas.h"
#include "platform/os/AtomicFile.h"
#include "presets/PresetFile.h"
#include "tools/browser/StagedFolder.h"

#include <string_view>
#include <utility>
#include <vector>

namespace browsertool {
namespace {

namespace fs = std::filesystem;

// One row of the table. folder is relative to the library root, name is both the preset's name and
// its file name, and author and notes may be empty.
struct Sample {
    const char* folder;
    const char* name;
    const char* author;
    const char* notes;
    std::vector<std::string> tags;
};

// Built once, on the first call, as a function-local static. It has 15 rows, and the last one has
// no tags.
const std::vector<Sample>& samples() {
    static const std::vector<Sample> list = {
        {"Factory/Bass", "Sub Floor", "Mira Sol", "Mod wheel opens the filter.", {"Bass", "Dark"}},
        {"Factory/Bass", "Rubber Band", "Mira Sol", "", {"Bass", "Funky", "Mono"}},
        {"Factory/Bass", "Low Hum", "", "", {"Bass", "Drone", "Dark"}},
        {"Factory/Keys",
         "Glass EP",
         "Ode Varga",
         "Velocity brings in the tines.",
         {"Keys", "Bright"}},
        {"Factory/Keys", "Tine Drift", "Ode Varga", "", {"Keys", "Soft"}},
        {"Factory/Pads", "Slow Tide", "Ode Varga", "Let it ring.", {"Pad", "Ambient", "Dark"}},
        {"Factory/Pads", "Cloud Bank", "", "", {"Pad", "Ambient", "Soft"}},
        {"Factory/Pads", "Warm Room", "Kit Lane", "", {"Pad", "Warm"}},
        {"Factory/Leads", "Saw Needle", "Kit Lane", "", {"Lead", "Bright", "Mono"}},
        {"Factory/Leads", "Whistle", "", "", {"Lead", "Soft"}},
        {"Factory/Plucks", "Kalimba Dust", "Mira Sol", "", {"Pluck", "Bright"}},
        {"Artist/Mira Sol", "Night Shift", "Mira Sol", "", {"Bass", "Dark", "Funky"}},
        {"Artist/Mira Sol", "Harbour Lights", "Mira Sol", "", {"Pad", "Warm", "Ambient"}},
        {"Artist/Ode Varga", "Tin Garden", "Ode Varga", "", {"Pluck", "Soft"}},
        {"User", "Default", "", "", {}},
    };
    return list;
}

// A 640 x 100 banner: a dark teal gradient with a few rings.
std::vector<unsigned char> bannerPng() {
    // Six rings at x 420, 450 … 570 and y 10, with radii 80 to 180 (for i = 5: x 570, r 180), so
    // they are partly clipped by the 100-pixel height.
    kit::Bitmap bitmap(640, 100);
    kit::Canvas canvas(bitmap);
    canvas.setGradient(kit::Gradient::vertical(0, 100, 0xff1f5f60u, 0xff102a2bu));
    canvas.fill();
    canvas.setColor(kit::Color(0x33ffffffu));
    for (int i = 0; i < 6; ++i)
        canvas.ring(420 + 30.0f * float(i), 50 - 40.0f, 80.0f + 20.0f * float(i), 1.5f);
    return bitmap.encodePng();
}

} // namespace

std::string makeSampleLibrary(const fs::path& presetsFolder) {
    StagedFolder staged(presetsFolder);
    // An empty path means staging failed, and error() already names the target.
    if (staged.path().empty()) return staged.error();
    // Each file is named as it will be found, not by the folder it is staged in.
    std::string problem;
    // The file is written inside the staged folder, but the message names presetsFolder / file,
    // where it will end up. problem is filled by writeGivenPath and then given that prefix.
    const auto write = [&](const fs::path& file, std::string_view bytes) {
        if (ovos::writeGivenPath(staged.path() / file, bytes, problem)) return true;
        problem = "cannot write " + (presetsFolder / file).string() + ": " + problem;
        return false;
    };
    // One default rig for every preset, so the samples differ only in their metadata.
    zorvalinth::ParameterRig rig;
    for (const Sample& sample : samples()) {
        const fs::path folder = sample.folder;
        std::error_code error;
        // create_directories returns false when the folder already exists (the Factory/Bass row
        // repeats), so only a set error counts as failure.
        if (!fs::create_directories(staged.path() / folder, error) && error)
            return "cannot make " + (presetsFolder / folder).string() + ": " + error.message();
        const ovclap::PresetMeta meta{sample.name, sample.author, sample.notes, sample.tags};
        // For example, "Factory/Bass" and "Sub Floor" give Factory/Bass/Sub Floor plus the
        // product's preset extension.
        const fs::path file = folder / (std::string(sample.name) + zorvalinth::kPresetExtension);
        if (!write(file, zorvalinth::presetFileText(meta, rig, nullptr))) return problem;
    }
    const std::vector<unsigned char> banner = bannerPng();
    // The string_view points into banner's bytes, which stay alive as a local until the function
    // returns.
    const std::pair<fs::path, std::string_view> files[] = {
        {fs::path("Factory") / "banner.png",
         {reinterpret_cast<const char*>(banner.data()), banner.size()}},
        {"favorites.txt", "Factory/Pads/Slow Tide.ovpreset\nFactory/Bass/Rubber Band.ovpreset\n"},
    };
    for (const auto& [file, bytes] : files)
        if (!write(file, bytes)) return problem;
    // The commit runs only after every file is written, so any earlier return leaves the target
    // untouched. An empty string means success.
    return staged.commit() ? std::string() : staged.error();
}

} // namespace browsertool
