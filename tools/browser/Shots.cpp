#include "tools/browser/Shots.h"

#include "platform/gui/graphics/clock.h"
#include "platform/gui/ui/frame_renderer.h"
#include "platform/os/AtomicFile.h"

#include <cstdio>
#include <optional>

namespace browsertool {
namespace {

namespace fs = std::filesystem;

constexpr float kWidth = 1000;
constexpr float kHeight = 600;
constexpr int kSettleMs = 700; // past the tag cloud's 600 ms transition

// A frame filled with the panel colour under one child that covers it, so that a frame drawn
// on its own shows as it would inside the browser's panel, with the browser's palette.
class Backing : public kit::Frame {
public:
    Backing(kit::Color colour, kit::Palette& palette, kit::Frame& child)
        : kit::Frame("backing"), colour_(colour), child_(child) {
        setPalette(&palette);
        addChild(&child_);
    }
    void resized() override { child_.setBounds(localBounds()); }
    void draw(kit::Canvas& canvas) override {
        canvas.setColor(colour_);
        canvas.fill();
    }

private:
    kit::Color colour_;
    kit::Frame& child_;
};

class ShotWriter {
public:
    ShotWriter(ovcli::RunFiles& files, fs::path folder, float scale,
               const ovclap::BrowserStyle& style)
        : files_(files), folder_(std::move(folder)), scale_(scale), style_(style) {}

    // The text-field palette that frames drawn on their own get (DetailColumn::applyPalette).
    [[nodiscard]] kit::Palette& palette() { return palette_; }

    // A frame on its own, over the panel colour.
    void onPanel(kit::Frame& frame, float width, float height, const char* name) {
        Backing backing(style_.panelColor, palette_, frame);
        (*this)(backing, width, height, name);
    }

    // After a failure the rest are not drawn: what stopped one file (a full disk, a folder that
    // takes no files) stops them all, and one line says why.
    void operator()(kit::Frame& frame, float width, float height, const char* name) {
        if (failed_) return;
        const kit::Bitmap bitmap = kit::renderFrame(frame, width, height, scale_);
        const std::vector<unsigned char> png = bitmap.encodePng();
        const fs::path file = folder_ / name;
        std::optional<ovos::StagedFile> staged = files_.open(file.string());
        if (staged && staged->write({reinterpret_cast<const char*>(png.data()), png.size()}) &&
            staged->commit()) {
            std::printf("%s: %d x %d\n", file.c_str(), bitmap.width(), bitmap.height());
        } else {
            std::fprintf(stderr, "zv-browser: cannot write %s: %s\n", file.c_str(),
                         staged ? staged->problem().c_str() : "not among the run's files");
            failed_ = true;
        }
    }
    [[nodiscard]] bool failed() const { return failed_; }

private:
    ovcli::RunFiles& files_;
    fs::path folder_;
    float scale_;
    const ovclap::BrowserStyle& style_;
    kit::Palette palette_;
    bool failed_ = false;
};

// The first preset of the library, favourites aside, with its folder.
struct Pick {
    const ovclap::PresetFolder* folder = nullptr;
    const ovclap::PresetEntry* preset = nullptr;
};

std::optional<Pick> firstPreset(const ovclap::PresetFolder& folder) {
    if (!folder.presets.empty()) return Pick{&folder, &folder.presets.front()};
    for (const ovclap::PresetFolder& sub : folder.folders)
        if (!sub.isVirtual)
            if (auto pick = firstPreset(sub)) return pick;
    return std::nullopt;
}

// Lets every animation settle: the clock moves on, and two frames are drawn (the first drops
// what finished leaving).
void settle(kit::ManualClock& clock, kit::Frame& frame, float width, float height) {
    clock.advanceMs(kSettleMs);
    kit::runDueTimers();
    (void)kit::renderFrame(frame, width, height);
    (void)kit::renderFrame(frame, width, height);
}

} // namespace

bool renderShots(ovclap::PresetBrowser& browser, BrowserOwner& owner, ovcli::RunFiles& files,
                 std::string_view option, const fs::path& folder, float scale) {
    std::error_code error;
    // Made where the check judged it, past a folder not there yet and back (`new/../shots`).
    const fs::path made = files.written(option);
    fs::create_directories(made, error);
    if (error) {
        std::fprintf(stderr, "zv-browser: cannot make the folder %s: %s\n", made.c_str(),
                     error.message().c_str());
        return false;
    }
    kit::ManualClock clock;
    kit::ScopedClock scopedClock(clock);
    const ovclap::BrowserStyle& style = browser.style();
    ShotWriter shot(files, folder, scale, style);
    ovclap::PresetTree& tree = owner.tree();

    browser.setBounds(0, 0, kWidth, kHeight);
    const std::optional<Pick> pick = firstPreset(tree.root);
    if (pick) browser.revealPreset(pick->preset->path);
    settle(clock, browser, kWidth, kHeight);
    shot(browser, kWidth, kHeight, "browser_browse.png");

    if (pick) {
        browser.setTagsMode(true);
        settle(clock, browser, kWidth, kHeight);
        shot(browser, kWidth, kHeight, "browser_tag_editor.png");
        browser.setTagsMode(false);
    }
    browser.openSaveDialog();
    shot(browser, kWidth, kHeight, "browser_dialog.png");
    browser.dialog().cancel();

    browser.showPage(1);
    settle(clock, browser, kWidth, kHeight);
    shot(browser, kWidth, kHeight, "browser_tags.png");
    browser.showPage(0);

    // Each frame on its own.
    ovclap::DetailColumn detail(style);
    detail.applyPalette(shot.palette());
    const ovclap::PresetFolder& shown = pick ? *pick->folder : tree.root;
    ovclap::FolderColumn column(style);
    column.setFolder(&shown);
    column.isFavorite = [&](const fs::path& p) { return tree.isFavorite(p); };
    column.onToggleFavorite = [](int) {};
    column.setBounds(0, 0, 240, 300);
    column.setSelectedRow(int(shown.folders.size()));
    column.setActive(true);
    shot.onPanel(column, 240, 300, "folder_column.png");

    detail.metaReader = ovclap::getPresetMeta;
    detail.setBounds(0, 0, 240, 300);
    detail.show(pick ? pick->preset : nullptr, &shown);
    shot.onPanel(detail, 240, 300, "detail_column.png");

    ovclap::DragGhost ghost(style);
    ghost.set(shown.name, true);
    shot.onPanel(ghost, 220, style.rowHeight, "drag_ghost.png");

    ovclap::TagCloudPage cloud(style);
    cloud.setBounds(0, 0, 900, 300);
    cloud.setTree(&tree);
    settle(clock, cloud, 900, 300);
    shot.onPanel(cloud, 900, 300, "tag_cloud.png");

    ovclap::BrowserDialog dialog(style);
    ovclap::BrowserDialogSpec spec;
    spec.title = "NEW FOLDER";
    spec.message = "Inside Factory";
    spec.hasField = true;
    spec.placeholder = "Folder name";
    spec.actionLabel = "Create";
    spec.suggest = [] { return std::string("Suggested"); };
    dialog.setBounds(0, 0, 900, 300);
    dialog.open(spec);
    shot.onPanel(dialog, 900, 300, "browser_dialog_frame.png");
    return !shot.failed();
}

} // namespace browsertool
