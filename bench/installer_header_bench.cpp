// The installer's animated frames: one display frame of the header (its shader evaluated on the
// CPU within its budget, the band, logos and labels over it) and of the install page's sphere,
// in a 600-pixel window at 1x and 2x density. The counter core_share is the part of one core the
// animation takes at 60 frames per second (goal for the header: at most 0.10).
#include "installer/ui/HeaderBar.h"
#include "installer/ui/InstallPage.h"
#include "platform/gui/graphics/bitmap.h"
#include "platform/gui/graphics/clock.h"
#include "platform/gui/ui/application_editor.h"

#include <benchmark/benchmark.h>

#include <ctime>

namespace {

constexpr double kFrameSeconds = 1.0 / 60;

// CPU time of the calling thread: unlike the wall clock it does not count the time other
// processes of a busy machine take.
double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Draws `frame` in a window of `width` x `height` once per iteration, 16 ms apart on a manual
// clock, and reports the share of one core that 60 such frames a second take (thread CPU time).
void runFrames(benchmark::State& state, kit::Frame& frame, float width, float height) {
    kit::ManualClock clock;
    kit::ScopedClock useClock(clock);
    kit::ApplicationEditor root;
    root.setDpiScale(float(state.range(0)));
    root.setBounds(0, 0, width, height);
    root.addChild(&frame);
    frame.setBounds(0, 0, width, height);
    kit::Bitmap target;
    (void)root.drawPending(target);
    double seconds = 0;
    for (auto _ : state) {
        clock.advanceMs(16);
        const double start = threadSeconds();
        benchmark::DoNotOptimize(root.drawPending(target));
        seconds += threadSeconds() - start;
    }
    state.counters["core_share"] = seconds / double(state.iterations()) / kFrameSeconds;
}

void BM_InstallerHeaderFrame(benchmark::State& state) {
    ovinstaller::HeaderBar header("Zorvalinth", "v1.0.0 for Linux", "packwright v2.0.0");
    runFrames(state, header, 600, 216);
}
BENCHMARK(BM_InstallerHeaderFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_InstallerPageFrame(benchmark::State& state) {
    ovinstaller::InstallPage page;
    page.showInstalling();
    runFrames(state, page, 600, 600);
}
BENCHMARK(BM_InstallerPageFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
