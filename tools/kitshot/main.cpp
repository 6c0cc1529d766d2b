// kitshot: the GUI kit's sample page as a PNG, or in a window.
//   kitshot [--scale S] OUTPUT.png            draw the page headless at scale S (default 1)
//   kitshot --window [--capture OUTPUT.png]   show the page; with --capture, save a screenshot
//                                             of the window once it has drawn, and quit
#include "platform/gui/ui/frame_renderer.h"
#include "platform/gui/window/application_window.h"
#include "platform/os/AtomicFile.h"
#include "tools/commandline/CommandLine.h"
#include "tools/kitshot/sample_page.h"
#include "tools/kitshot/x11_capture.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char* kUsage = "usage: kitshot [--scale S] OUTPUT.png\n"
                               "       kitshot --window [--capture OUTPUT.png]\n"
                               "       kitshot --help\n";

[[noreturn]] void usage(const std::string& why) {
    zvtools::refuseCommandLine(why, kUsage);
}

// Writes `bitmap` as a PNG to `path`, replacing a file whole or not at all; false after saying
// why it could not.
bool savePicture(const kit::Bitmap& bitmap, const std::string& path) {
    const std::vector<unsigned char> png = bitmap.encodePng();
    std::string problem = "no PNG could be made of it";
    if (!png.empty() &&
        ovos::writeGivenPath(std::filesystem::u8path(path),
                             {reinterpret_cast<const char*>(png.data()), png.size()}, problem))
        return true;
    std::fprintf(stderr, "kitshot: cannot write %s: %s\n", path.c_str(), problem.c_str());
    return false;
}

int renderHeadless(const std::string& output, float scale) {
    kitshot::SamplePage page;
    const kit::Bitmap bitmap =
        kit::renderFrame(page, kitshot::SamplePage::kWidth, kitshot::SamplePage::kHeight, scale);
    if (!savePicture(bitmap, output)) return 1;
    std::printf("%s: %d x %d pixels\n", output.c_str(), bitmap.width(), bitmap.height());
    return 0;
}

int showWindow(const std::string& capture) {
    kit::ApplicationWindow window("kitshot");
    kitshot::SamplePage page;
    window.setTitle("Zorvalinth kit sample");
    window.setBounds(0, 0, kitshot::SamplePage::kWidth, kitshot::SamplePage::kHeight);
    window.addChild(&page);
    window.setFixedAspectRatio(true);
    window.setMinimumSize(kitshot::SamplePage::kWidth / 2, kitshot::SamplePage::kHeight / 2);
    if (!window.show()) {
        std::fprintf(stderr, "kitshot: no X display\n");
        return 1;
    }
    page.setBounds(window.localBounds());
    if (capture.empty()) {
        window.runEventLoop();
        return 0;
    }
    // Let the window map and draw a few frames, then read it back from the server.
    for (int frame = 0; frame < 30 && window.isOpen(); ++frame) {
        window.processPendingEvents();
        window.timerTick();
        std::this_thread::sleep_for(
            std::chrono::milliseconds(kit::ApplicationWindow::kFrameIntervalMs));
    }
    const kit::Bitmap shot = kitshot::captureWindow(window.nativeHandle());
    if (shot.isEmpty()) {
        std::fprintf(stderr, "kitshot: cannot capture the window\n");
        return 1;
    }
    if (!savePicture(shot, capture)) return 1;
    std::printf("%s: %d x %d pixels at display scale %g\n", capture.c_str(), shot.width(),
                shot.height(), double(window.displayScale()));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    ovos::removeTemporariesOnTermination();
    float scale = 1.0f;
    bool window = false;
    std::string output;
    std::string capture;
    zvtools::GivenOptions given;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!arg.empty() && arg[0] == '-') given.add(arg);
        if (arg == "--help" || arg == "-h") {
            zvtools::answerHelp(kUsage);
        } else if (arg == "--window") {
            window = true;
        } else if (arg == "--scale" || arg == "--capture") {
            const char* value = zvtools::optionValue(argc, argv, i, kUsage);
            if (arg == "--capture")
                capture = value;
            else
                scale = static_cast<float>(zvtools::numberIn(
                    arg, value, {.least = 0, .most = 8, .aboveLeast = true}, kUsage));
        } else if (arg.empty()) {
            zvtools::refuseEmpty("OUTPUT.png");
        } else if (arg[0] == '-') {
            usage("unknown option " + arg);
        } else if (output.empty()) {
            output = arg;
        } else {
            usage("unexpected argument \"" + arg + "\"");
        }
    }
    // The window draws at the display's scale and saves only through --capture.
    if (window && given.has("--scale")) usage("--scale does nothing with --window");
    if (window && !output.empty()) usage(output + " does nothing with --window: give --capture");
    if (!window && given.has("--capture")) usage("--capture does nothing without --window");
    if (window) return showWindow(capture);
    if (output.empty()) usage("give OUTPUT.png");
    return renderHeadless(output, scale);
}
