// zv-browser: the preset browser before the editor exists, in a window, as PNG pictures of its
// frames, or shown a sample library it writes. Without --presets the browser shows the user's
// own presets folder. A place of the library it cannot read is named, with why, and ends the run
// before anything is shown or written.
#include "platform/commandline/CommandLine.h"
#include "platform/commandline/PathPlace.h"
#include "platform/commandline/RunFiles.h"
#include "platform/gui/window/application_window.h"
#include "platform/gui/window/window_program.h"
#include "platform/os/HeldTemporary.h"
#include "presets/Globals.h"
#include "presets/PresetFile.h"
#include "presets/PresetTree.h"
#include "tools/browser/BrowserOwner.h"
#include "tools/browser/SampleLibrary.h"
#include "tools/browser/Shots.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

using ovcli::Role;
constexpr ovcli::Option kOptions[] = {
    {.name = "--presets",
     .role = Role::FolderRead,
     .value = "DIR",
     .help = "the presets folder to show (the user's own when not given)"},
    {.name = "--scale",
     .role = Role::Number,
     .value = "S",
     .help = "the display scale (1 when not given)",
     .range = {.most = 8, .aboveLeast = true}},
    {.name = "--shots",
     .role = Role::FolderWritten,
     .value = "OUTDIR",
     .help = "saves each of the browser's frames as a PNG into OUTDIR (made when missing) "
             "instead of showing the window",
     .files = browsertool::kShotFiles},
    {.name = "--make-sample",
     .role = Role::FolderWritten,
     .value = "DIR",
     .help = "writes a small sample library into DIR, missing or an empty folder, and shows "
             "nothing"},
};

struct Options {
    float scale = 1.0f;
    std::string presets, shots, sample;
};

// Reads the options of `line` into `o` and checks the run's files, those the browser reads by
// default among them; what stops the run, if anything does.
std::optional<ovcli::Stop> readOptions(const ovcli::CommandLine& line, ovcli::RunFiles& files,
                                       Options& o) {
    o.presets = line.value("--presets");
    o.scale = static_cast<float>(line.number("--scale", o.scale));
    o.shots = line.value("--shots");
    o.sample = line.value("--make-sample");
    // Making the sample library shows nothing.
    if (const std::string idle = line.firstOf({"--presets", "--scale", "--shots"});
        !idle.empty() && !o.sample.empty())
        return line.refusal(idle + " does nothing with --make-sample");
    const std::string product = zorvalinth::kPresetProduct;
    std::vector<fs::path> shown = ovclap::sharedPresetsFolders(product);
    if (o.presets.empty()) shown.push_back(ovclap::presetsFolder(product));
    for (const fs::path& folder : shown)
        if (!folder.empty())
            files.add("the browser", folder.string(), Role::FolderRead, {.byDefault = true});
    return files.check();
}

// The library always lives in the product's data folder; to show another presets folder, the
// data folder is moved to a temporary one whose presets folder is a link to it. The temporary
// folder is a held one named "zv-browser-" and six letters or digits in $TMPDIR (or /tmp): it
// goes at the end, or with the program on a signal that ends it (the link with it, never what
// the link leads to), and one that a killed run left goes with the next run that makes one.
class PresetsRedirect {
public:
    // Why the data folder could not be moved; empty once it is.
    [[nodiscard]] std::error_code point(const fs::path& presets) {
        std::error_code error;
        const fs::path target = fs::absolute(presets, error);
        if (error) return error;
        const fs::path temporary = fs::temp_directory_path(error);
        if (error) return error;
        ovos::removeAbandonedTemporaries(temporary, ovos::HeldTemporary::Kind::Folder, kMark);
        home_ = ovos::HeldTemporary::create(temporary, ovos::HeldTemporary::Kind::Folder, {}, kMark,
                                            0, error);
        if (error) return error;
        const fs::path link = home_.path() / "Ostrova" / "Zorvalinth" / "Presets";
        fs::create_directories(link.parent_path(), error);
        if (!error) fs::create_directory_symlink(target, link, error);
        if (!error && setenv("XDG_DATA_HOME", home_.path().c_str(), 1) != 0)
            error.assign(errno, std::generic_category());
        if (!error) {
            presets_ = presets;
            link_ = link;
        }
        return error;
    }

    // A place of the library as the user knows it: below the link, under the folder they gave.
    [[nodiscard]] fs::path shown(const fs::path& place) const {
        if (link_.empty()) return place;
        const fs::path relative = place.lexically_relative(link_);
        if (relative.empty() || *relative.begin() == "..") return place;
        return relative == "." ? presets_ : presets_ / relative;
    }

private:
    static constexpr std::string_view kMark = "zv-browser-";
    ovos::HeldTemporary home_;
    fs::path presets_, link_;
};

// Names each place of the library the browser could not read, folders as the scan found them and
// preset files as every program names a file it cannot read (a FIFO or a device among them, which
// a reader would wait on); false when there was one. The tool shows a library whole or not at
// all: a folder passed over would show as empty, a preset with empty fields.
bool readWhole(const ovclap::PresetTree& tree, const PresetsRedirect& redirect) {
    const std::vector<ovclap::UnreadPlace>& unread = tree.unread();
    bool whole = unread.empty();
    for (const ovclap::UnreadPlace& place : unread)
        std::fprintf(stderr, "zv-browser: %s\n",
                     ovclap::unreadText({redirect.shown(place.path), place.reason}).c_str());
    tree.root.forEachPreset([&](const ovclap::PresetEntry& preset) {
        if (std::any_of(unread.begin(), unread.end(), [&](const ovclap::UnreadPlace& place) {
                return place.path == preset.path;
            }))
            return; // named above (a link to nowhere)
        const std::string problem = ovcli::fileProblem(redirect.shown(preset.path), true);
        if (problem.empty()) return;
        std::fprintf(stderr, "zv-browser: %s\n", problem.c_str());
        whole = false;
    });
    return whole;
}

// The application window, with the browser filling it.
class BrowserWindow : public kit::ApplicationWindow {
public:
    explicit BrowserWindow(ovclap::PresetBrowser& browser)
        : kit::ApplicationWindow("zv-browser"), browser_(browser) {}
    void resized() override { browser_.setBounds(localBounds()); }

private:
    ovclap::PresetBrowser& browser_;
};

// Shows the browser until its window goes or the run is stopped, trying again the changes that
// wait for another program's lock as it goes; then writes what was typed into its fields and not
// yet entered, as the browser does before it goes, and names what it could not save: a change
// refused, or one still waiting, which is then given up. 1 then, unless a signal ended the run,
// which ends the program as it would have (the WindowProgram goes last).
int showWindow(ovclap::PresetBrowser& browser, browsertool::BrowserOwner& owner) {
    kit::WindowProgram program;
    BrowserWindow window(browser);
    window.setTitle("Zorvalinth presets");
    window.setBounds(0, 0, 1000, 600);
    window.addChild(&browser);
    window.setMinimumSize(500, 300);
    owner.onHide = [&window] { window.close(); };
    if (!program.show(window)) {
        std::fprintf(stderr, "zv-browser: no X display\n");
        return 1;
    }
    browser.setBounds(window.localBounds());
    browser.requestKeyboardFocus();
    constexpr int kRetryMs = 100;
    while (window.isOpen() && !program.stopped()) {
        program.runEventLoop(window, kRetryMs);
        (void)ovos::retryWaitingChanges();
    }
    const bool refused = bool(browser.commitEdits()); // said on the line, and so in the log
    const bool unsaved = ovos::sayUnsavedChanges("zv-browser");
    return refused || unsaved ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    ovos::removeTemporariesOnTermination();
    ovcli::failWritesIntoClosedPipes();
    const ovcli::CommandLine line(argc, argv, "zv-browser", kOptions,
                                  {"[--presets] [--scale] [--shots]", "--make-sample"});
    if (line.stop()) return ovcli::end(*line.stop());
    ovcli::RunFiles files(line);
    Options o;
    if (const auto stop = readOptions(line, files, o)) return ovcli::end(*stop);
    if (!o.sample.empty()) {
        const std::string error = browsertool::makeSampleLibrary(files.written("--make-sample"));
        if (error.empty()) return 0;
        std::fprintf(stderr, "zv-browser: %s\n", error.c_str());
        return 1;
    }

    PresetsRedirect redirect;
    if (!o.presets.empty())
        if (const std::error_code error = redirect.point(o.presets)) {
            std::fprintf(stderr, "zv-browser: cannot show %s: %s\n", o.presets.c_str(),
                         error.message().c_str());
            return 1;
        }
    ovclap::PresetBrowser browser;
    browsertool::BrowserOwner owner(browser, !o.shots.empty());
    if (!readWhole(owner.tree(), redirect)) return 1;
    if (!o.shots.empty())
        return browsertool::renderShots(browser, owner, files, "--shots", fs::u8path(o.shots),
                                        o.scale)
                   ? 0
                   : 1;
    browser.setScale(o.scale);
    return showWindow(browser, owner);
}
