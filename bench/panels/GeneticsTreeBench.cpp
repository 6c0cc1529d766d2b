// Cost of the tree of descendants in one click on GENETICS: capturing the live sound, breeding
// and naming the whole tree, laying it out and drawing its first frame, at 1x and 2x density on
// the Genetics page's 1080 x 588 units; and one frame of the appear animation, which repaints
// only the columns still appearing. Goal: the click under 50 ms; compare with BM_Calibration of
// the same run.
#include "core/ParameterRig.h"
#include "panels/GeneticsOverlay.h"
#include "platform/gui/graphics/bitmap.h"
#include "platform/gui/graphics/clock.h"
#include "platform/gui/ui/application_editor.h"

#include <benchmark/benchmark.h>

namespace {

constexpr float kW = 1080, kH = 588;

struct Page {
    explicit Page(float density) {
        root.setDpiScale(density);
        root.setBounds(0, 0, kW, kH);
        overlay.setBounds(0, 0, kW, kH);
        root.addChild(&overlay);
        root.drawPending(target);
    }
    ~Page() { root.removeChild(&overlay); }

    zorvalinth::ParameterRig rig;
    zorvalinth::GeneticsOverlay overlay{rig, 1234, 5678};
    kit::ApplicationEditor root;
    kit::Bitmap target;
};

void BM_GeneticsTreeFirstFrame(benchmark::State& state) {
    Page page(float(state.range(0)));
    for (auto _ : state) {
        page.overlay.startTree("Glass Harbour");
        page.root.drawPending(page.target);
        benchmark::DoNotOptimize(page.target.pixels());
    }
}
BENCHMARK(BM_GeneticsTreeFirstFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// One display frame in the middle of the appear animation: with the clock held at the moment
// the second generation fades in, every frame draws the same moving area and asks for it again.
void BM_GeneticsTreeAppearFrame(benchmark::State& state) {
    kit::ManualClock clock;
    kit::ScopedClock useClock(clock);
    Page page(float(state.range(0)));
    page.overlay.startTree("Glass Harbour");
    page.root.drawPending(page.target);
    clock.advanceMs(250);
    for (auto _ : state) {
        page.root.drawPending(page.target);
        benchmark::DoNotOptimize(page.target.pixels());
    }
}
BENCHMARK(BM_GeneticsTreeAppearFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
