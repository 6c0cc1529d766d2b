// Cost of the Synthesizer page's filter display when the cutoff moves, at 2x (page 2160 x 1176
// pixels): the tick's recompute (45 complex evaluations and the fading grid, with the page's
// other polls) and that tick plus the repaint it asks for. Goal for the recompute: under 1 ms,
// read against BM_Calibration of the same run (1 M dependent multiply-adds).
#include "core/ParameterIds.h"
#include "core/ParameterRig.h"
#include "panels/SynthPanel.h"
#include "platform/gui/graphics/bitmap.h"
#include "platform/gui/ui/application_editor.h"

#include <benchmark/benchmark.h>

namespace {

constexpr float kScale = 2;

struct Page {
    Page() {
        root.setBounds(0, 0, 1080 * kScale, 588 * kScale);
        root.addChild(&page);
        page.setScale(kScale);
        page.setBounds(0, 0, 1080 * kScale, 588 * kScale);
        rig.find(zorvalinth::param::kFilterType)->setPlain(4); // Ladder LP
        rig.find(zorvalinth::param::kFilterQ)->setPlain(60);
        page.refresh();
        root.drawPending(target);
    }
    // A cutoff sweep: every tick moves it far enough to change the curve.
    void moveCutoff() {
        cutoff = cutoff > 8000 ? 100 : cutoff * 1.3;
        rig.find(zorvalinth::param::kFilterFreq)->setPlain(cutoff);
    }
    zorvalinth::ParameterRig rig;
    kit::ApplicationEditor root;
    zorvalinth::SynthPanel page{rig};
    kit::Bitmap target;
    double cutoff = 100;
};

void BM_SynthFilterDisplayRecompute(benchmark::State& state) {
    Page p;
    for (auto _ : state) {
        p.moveCutoff();
        p.page.refresh();
    }
}
BENCHMARK(BM_SynthFilterDisplayRecompute)->Unit(benchmark::kMicrosecond);

void BM_SynthFilterDisplayRecomputeAndRepaint(benchmark::State& state) {
    Page p;
    for (auto _ : state) {
        p.moveCutoff();
        p.page.refresh();
        p.root.drawPending(p.target);
    }
}
BENCHMARK(BM_SynthFilterDisplayRecomputeAndRepaint)->Unit(benchmark::kMillisecond);

} // namespace
