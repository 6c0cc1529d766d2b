// Cost of following a dragged modulation token: one pointer move of a macro token's drag (the
// ghost, the line and every highlight updated) and the repaint it causes, at 1x and 2x density.
// Goal at 2x: 1 ms, stated against the calibration kernel (BM_Calibration) of the same run.
#include "core/GestureLoop.h"
#include "core/MeterSource.h"
#include "core/MidiActivity.h"
#include "core/MidiFilter.h"
#include "core/MtsTuning.h"
#include "core/ParameterRig.h"
#include "core/UiNoteQueue.h"
#include "editor/ZorvalinthEditor.h"
#include "panels/MacroPanel.h"
#include "platform/gui/graphics/bitmap.h"
#include "presets/PresetSession.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

namespace {

void BM_DragLineFollow(benchmark::State& state) {
    const auto home = std::filesystem::temp_directory_path() / "zv_drag_line_bench";
    std::filesystem::create_directories(home);
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    zorvalinth::ParameterRig rig;
    zorvalinth::PresetSession session;
    zorvalinth::MeterSource meters;
    zorvalinth::MidiActivity activity;
    zorvalinth::UiNoteQueue notes;
    zorvalinth::MidiFilter filter;
    zorvalinth::GestureLoop gestures{rig};
    zorvalinth::MtsTuning mts;
    auto editor = zorvalinth::makeEditor(rig, session, meters, activity, notes, filter, gestures,
                                         false, nullptr, &mts, "Bench");
    editor->setDpiScale(float(state.range(0)));
    editor->setBounds(0, 0, 1080, 750);
    kit::Bitmap target;
    editor->drawPending(target);

    // Macro 1's token dragged up towards the page; the pointer sways by a few units per move,
    // as it does at the display's pace.
    const kit::Point token = editor->macroPanel().tokenCentre(0);
    editor->handleMouseDown(token);
    editor->drawPending(target);
    int step = 0;
    for (auto _ : state) {
        const float sway = float(step++ % 16) * 4;
        editor->handleMouseMove({token.x + 180 + sway, token.y - 260 + sway});
        editor->drawPending(target);
        benchmark::DoNotOptimize(target.pixels());
    }
    editor->handleMouseUp(token);
}
BENCHMARK(BM_DragLineFollow)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace
