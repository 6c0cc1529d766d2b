// Cost of the storm backdrop at the editor's default size (page area 1080 x 588): the raw
// picture (particles and blending) over its grid, and a whole frame as the editor draws it (the
// budget in force). The share of one core is the frame time over the level's frame period
// (period_ms).
#include "core/MeterSource.h"
#include "core/MidiActivity.h"
#include "panels/StormField.h"
#include "panels/StormView.h"
#include "platform/gui/graphics/bitmap.h"
#include "platform/gui/graphics/canvas.h"
#include "platform/gui/ui/frame_renderer.h"

#include <benchmark/benchmark.h>

namespace {

constexpr float kWidth = 1080.0f;
constexpr float kHeight = 588.0f;

void BM_StormGrid(benchmark::State& state) {
    const int level = int(state.range(0));
    const int cell = zorvalinth::StormView::kCellSize[level];
    const int columns = int(kWidth) / cell, rows = int(kHeight) / cell;
    zorvalinth::StormField field;
    zorvalinth::StormInputs in;
    in.phase = 1.0f;
    in.energy = 0.3f;
    in.peak = 0.5f;
    in.intensity = 0.85f * (level > 1 ? 1.0f : 0.55f); // busy playing: the most particles
    float sink = 0.0f;
    for (auto _ : state) {
        field.render(in, int(kWidth), int(kHeight), columns, rows);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                const float x = (float(c) + 0.5f) / float(columns) * 2.0f - 1.0f;
                const float y = (float(r) + 0.5f) / float(rows) * 2.0f - 1.0f;
                sink += field.pixel(x, y).red();
            }
        in.phase += 0.01f;
    }
    benchmark::DoNotOptimize(sink);
    state.counters["cells"] = double(columns * rows);
    state.counters["particles"] = double(field.drawnParticles());
}
BENCHMARK(BM_StormGrid)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_StormFrame(benchmark::State& state) {
    const int level = int(state.range(0));
    zorvalinth::MeterSource meters;
    zorvalinth::MidiActivity activity;
    zorvalinth::StormView storm(meters, activity);
    storm.setLevel(level);
    storm.setBounds(0, 0, kWidth, kHeight);
    kit::Bitmap target{int(kWidth), int(kHeight)};
    kit::Canvas canvas(target);
    for (auto _ : state)
        kit::drawFrameTree(storm, canvas, {0, 0, kWidth, kHeight});
    state.counters["period_ms"] = zorvalinth::StormView::kFrameMs[level];
    state.counters["skipped"] = double(storm.shader().skippedFrames());
    state.counters["divisor"] = double(storm.shader().currentDivisor());
}
BENCHMARK(BM_StormFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
