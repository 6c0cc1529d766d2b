// kitshot: the GUI kit's sample page as a PNG drawn headless, or in a window, whose screenshot
// it may save.
#include "platform/commandline/CommandLine.h"
#include "platform/commandline/RunFiles.h"
#include "platform/gui/ui/frame_renderer.h"
#include "platform/gui/window/application_window.h"
#include "platform/gui/window/window_program.h"
#include "platform/os/AtomicFile.h"
#include "tools/kitshot/sample_page.h"
#include "tools/kitshot/x11_capture.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using ovcli::Role;
constexpr ovcli::Option kOptions[] = {
    {.name = "OUTPUT.png",
     .role = Role::FileWritten,
     .help = "the PNG the sample page is drawn into, headless",
     .opened = true},
    {.name = "--scale",
     .role = Role::Number,
     .value = "S",
     .help = "the scale the page is drawn at (1 when not given)",
     .range = {.most = 8, .aboveLeast = true}},
    {.name = "--window", .help = "shows the page in a window, at the display's scale"},
    {.name = "--capture",
     .role = Role::FileWritten,
     .value = "OUTPUT.png",
     .help = "saves what the window shows once it has drawn, and closes it",
     .opened = true},
};

// What of `line` does nothing in the run it asks for: the window draws at the display's scale
// and saves only through --capture.
std::optional<ovcli::Stop> refuseIdleOptions(const ovcli::CommandLine& line) {
    const bool window = line.has("--window");
    if (window && line.has("--scale")) return line.refusal("--scale does nothing with --window");
    if (window && line.has("OUTPUT.png"))
        return line.refusal(line.value("OUTPUT.png") +
                            " does nothing with --window: give --capture");
    if (!window && line.has("--capture"))
        return line.refusal("--capture does nothing without --window");
    if (!window && !line.has("OUTPUT.png")) return line.refusal("give OUTPUT.png");
    return std::nullopt;
}

// Writes `bitmap` as a PNG into `file`, opened before it was drawn, which then takes its place
// whole; false after saying why it could not.
bool savePicture(const kit::Bitmap& bitmap, ovos::StagedFile& file) {
    const std::vector<unsigned char> png = bitmap.encodePng();
    if (!png.empty() && file.write({reinterpret_cast<const char*>(png.data()), png.size()}) &&
        file.commit())
        return true;
    std::fprintf(stderr, "kitshot: cannot write %s: %s\n", file.path().c_str(),
                 png.empty() ? "no PNG could be made of it" : file.problem().c_str());
    return false;
}

int renderHeadless(ovos::StagedFile& output, float scale) {
    kitshot::SamplePage page;
    const kit::Bitmap bitmap =
        kit::renderFrame(page, kitshot::SamplePage::kWidth, kitshot::SamplePage::kHeight, scale);
    if (!savePicture(bitmap, output)) return 1;
    std::printf("%s: %d x %d pixels\n", output.path().c_str(), bitmap.width(), bitmap.height());
    return 0;
}

// How long the window draws before its capture: it maps and paints a few frames.
constexpr int kSettleMs = 30 * kit::ApplicationWindow::kFrameIntervalMs;

int showWindow(std::optional<ovos::StagedFile> capture) {
    kit::WindowProgram program;
    kit::ApplicationWindow window("kitshot");
    kitshot::SamplePage page;
    window.setTitle("Zorvalinth kit sample");
    window.setBounds(0, 0, kitshot::SamplePage::kWidth, kitshot::SamplePage::kHeight);
    window.addChild(&page);
    window.setFixedAspectRatio(true);
    window.setMinimumSize(kitshot::SamplePage::kWidth / 2, kitshot::SamplePage::kHeight / 2);
    if (!program.show(window)) {
        std::fprintf(stderr, "kitshot: no X display\n");
        return 1;
    }
    page.setBounds(window.localBounds());
    if (!capture) {
        program.runEventLoop(window);
        return 0;
    }
    // Read back from the server once the window has drawn; a run stopped first writes nothing.
    program.runEventLoop(window, kSettleMs);
    if (program.signal() != 0) return 1;
    const kit::Bitmap shot = kitshot::captureWindow(window.nativeHandle());
    if (shot.isEmpty()) {
        std::fprintf(stderr, "kitshot: cannot capture the window\n");
        return 1;
    }
    if (!savePicture(shot, *capture)) return 1;
    std::printf("%s: %d x %d pixels at display scale %g\n", capture->path().c_str(), shot.width(),
                shot.height(), double(window.displayScale()));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    ovos::removeTemporariesOnTermination();
    ovcli::failWritesIntoClosedPipes();
    const ovcli::CommandLine line(argc, argv, "kitshot", kOptions,
                                  {"[--scale] OUTPUT.png", "--window [--capture]"});
    if (line.stop()) return ovcli::end(*line.stop());
    if (const auto stop = refuseIdleOptions(line)) return ovcli::end(*stop);
    ovcli::RunFiles files(line);
    if (const auto stop = files.check()) return ovcli::end(*stop);
    if (line.has("--window")) return showWindow(files.take("--capture"));
    std::optional<ovos::StagedFile> output = files.take("OUTPUT.png");
    return renderHeadless(*output, static_cast<float>(line.number("--scale", 1)));
}
