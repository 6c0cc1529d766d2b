// Cost of the editor: opening it to its first complete frame at 1080 x 750, a full repaint at
// 2x density (2160 x 1500 pixels), and one idle tick (the 33 ms poll and a redraw pass with
// nothing changed). Goals are stated against the calibration kernel of the same run.
#include "controls/Knob.h"
#include "core/GestureLoop.h"
#include "core/MeterSource.h"
#include "core/MidiActivity.h"
#include "core/MidiFilter.h"
#include "core/MtsTuning.h"
#include "core/ParameterRig.h"
#include "core/UiNoteQueue.h"
#include "editor/PanelIcon.h"
#include "editor/PanelId.h"
#include "editor/TopBar.h"
#include "editor/ZorvalinthEditor.h"
#include "panels/GeneticsPanel.h"
#include "panels/MacroPanel.h"
#include "platform/gui/graphics/bitmap.h"
#include "platform/gui/ui/event_timer.h"
#include "presets/PresetFile.h"
#include "presets/PresetSession.h"

#include <X11/Xlib.h>
#include <fstream>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// The plug-in's objects, with the data folder in a temporary place so the editor touches no user
// files. Without a display the editor is headless.
struct Objects {
    Objects() {
        const auto home = std::filesystem::temp_directory_path() / "zv_editor_bench";
        std::filesystem::create_directories(home);
        setenv("XDG_DATA_HOME", home.c_str(), 1);
    }
    std::unique_ptr<zorvalinth::ZorvalinthEditor> editor() {
        return zorvalinth::makeEditor(rig, session, meters, activity, notes, filter, gestures,
                                      false, nullptr, &mts, "Bench");
    }
    zorvalinth::ParameterRig rig;
    zorvalinth::PresetSession session;
    zorvalinth::MeterSource meters;
    zorvalinth::MidiActivity activity;
    zorvalinth::UiNoteQueue notes;
    zorvalinth::MidiFilter filter;
    zorvalinth::GestureLoop gestures{rig};
    zorvalinth::MtsTuning mts;
};

Objects& objects() {
    static Objects o;
    return o;
}

// Fixed arithmetic work to compare machines by: 1 M dependent multiply-adds.
void BM_Calibration(benchmark::State& state) {
    volatile float seed = 0.5f;
    for (auto _ : state) {
        float x = seed;
        for (int i = 0; i < 1'000'000; ++i)
            x = x * 0.999f + 0.0005f;
        benchmark::DoNotOptimize(x);
    }
}
BENCHMARK(BM_Calibration)->Unit(benchmark::kMillisecond);

// Construction of every frame, layout and the first full frame, as the host's create and the
// first paint do it. Goal: 150 ms.
void BM_EditorOpenToFirstFrame(benchmark::State& state) {
    Objects& o = objects();
    kit::Bitmap target;
    for (auto _ : state) {
        auto editor = o.editor();
        editor->setBounds(0, 0, 1080, 750);
        editor->drawPending(target);
        benchmark::DoNotOptimize(target.pixels());
    }
}
BENCHMARK(BM_EditorOpenToFirstFrame)->Unit(benchmark::kMillisecond);

// A data home whose preset library holds `count` presets, 250 to a folder, each tagged; made
// once and kept in the temporary folder for later runs.
std::filesystem::path libraryHome(int count) {
    namespace fs = std::filesystem;
    const fs::path home =
        fs::temp_directory_path() / ("zv_editor_bench_library_" + std::to_string(count));
    const fs::path presets = home / "Ostrova" / "Zorvalinth" / "Presets";
    const fs::path ready = home / "complete";
    if (fs::exists(ready)) return home;
    fs::remove_all(home);
    fs::create_directories(presets);
    zorvalinth::ParameterRig rig;
    ovclap::PresetMeta meta;
    meta.author = "Bench";
    for (int i = 0; i < count; ++i) {
        const fs::path folder = presets / ("Folder " + std::to_string(i / 250));
        fs::create_directories(folder);
        meta.name = "Preset " + std::to_string(i);
        meta.tags = {"Tag " + std::to_string(i % 37), "Tag " + std::to_string(i % 11)};
        std::ofstream(folder / (meta.name + zorvalinth::kPresetExtension))
            << zorvalinth::presetFileText(meta, rig, nullptr);
    }
    fs::create_directories(ready);
    return home;
}

// Opening the editor (the host's create) over a library of 0 or 10,000 presets, one open per
// repetition. Goal: the median over 10,000 at most 1.5x the median over none; run with
// --benchmark_enable_random_interleaving=true so the two sizes take turns.
void BM_EditorOpenOverLibrary(benchmark::State& state) {
    Objects& o = objects();
    const std::string ownHome = std::getenv("XDG_DATA_HOME");
    const std::filesystem::path home = libraryHome(int(state.range(0)));
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    for (auto _ : state) {
        auto editor = o.editor();
        benchmark::DoNotOptimize(editor.get());
        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
    setenv("XDG_DATA_HOME", ownHome.c_str(), 1);
}
BENCHMARK(BM_EditorOpenOverLibrary)
    ->Arg(0)
    ->Arg(10000)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// The same in a real X11 child window, as a host shows it: create, attach to the parent, and
// run the kit's timers until the first frame has been sent to the server (needs a display; run
// under xvfb-run). The first frame waits for the kit's 16 ms pacing timer.
void BM_EditorOpenInWindow(benchmark::State& state) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        state.SkipWithError("no X display");
        return;
    }
    const Window parent =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1080, 750, 0, 0, 0);
    XMapWindow(display, parent);
    XSync(display, False);
    Objects& o = objects();
    for (auto _ : state) {
        auto editor = o.editor();
        editor->setBounds(0, 0, 1080, 750);
        editor->attachToParent(parent);
        while (editor->needsRedraw()) {
            editor->processPendingEvents();
            editor->timerTick();
        }
        XSync(display, False);
        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
    XDestroyWindow(display, parent);
    XCloseDisplay(display);
}
BENCHMARK(BM_EditorOpenInWindow)->Unit(benchmark::kMillisecond);

// A repaint of the whole editor at a density (1 or 2). Goal at 2x: 16 ms.
void BM_EditorFullRepaint(benchmark::State& state) {
    Objects& o = objects();
    auto editor = o.editor();
    editor->setDpiScale(float(state.range(0)));
    editor->setBounds(0, 0, 1080, 750);
    kit::Bitmap target;
    editor->drawPending(target);
    for (auto _ : state) {
        editor->redraw();
        editor->drawPending(target);
        benchmark::DoNotOptimize(target.pixels());
    }
    state.counters["pixels"] = double(target.width()) * target.height();
}
BENCHMARK(BM_EditorFullRepaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// One tick of an open editor that nothing changes: the poll and a redraw pass that finds
// nothing to draw. The host calls this every 16 ms; under 1 % of a core means under 160 us.
void BM_EditorIdleTick(benchmark::State& state) {
    Objects& o = objects();
    auto editor = o.editor();
    editor->setBounds(0, 0, 1080, 750);
    kit::Bitmap target;
    editor->drawPending(target);
    std::size_t drawn = 0;
    for (auto _ : state) {
        editor->timerCallback();
        drawn += editor->drawPending(target).size();
    }
    state.counters["rects_drawn"] = double(drawn);
}
BENCHMARK(BM_EditorIdleTick)->Unit(benchmark::kMicrosecond);

// One frame of the current page's animated icon (argument: page, then density), which an idle
// editor draws at every tick and sends alone. Goal at 2x: 30 us.
void BM_EditorIconFrame(benchmark::State& state) {
    Objects& o = objects();
    o.rig.viewPanel = std::int32_t(state.range(0));
    auto editor = o.editor();
    editor->setDpiScale(float(state.range(1)));
    editor->setBounds(0, 0, 1080, 750);
    kit::Bitmap target;
    editor->drawPending(target);
    zorvalinth::PanelIcon& icon = editor->topBar().icon(int(state.range(0)));
    for (auto _ : state) {
        icon.redraw();
        editor->drawPending(target);
        benchmark::DoNotOptimize(target.pixels());
    }
    o.rig.viewPanel = -1;
}
BENCHMARK(BM_EditorIconFrame)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {1, 2}})
    ->Unit(benchmark::kMicrosecond);

// One knob drawn again after its value changed, at a density (1 or 2), with the editor behind
// it: what a drag or automation costs per frame. Goal at 2x: 0.2 ms.
void BM_KnobRepaint(benchmark::State& state) {
    Objects& o = objects();
    auto editor = o.editor();
    editor->setDpiScale(float(state.range(0)));
    editor->setBounds(0, 0, 1080, 750);
    kit::Bitmap target;
    editor->drawPending(target);
    zorvalinth::Knob& knob = editor->macroPanel().masterKnob();
    for (auto _ : state) {
        knob.redraw();
        editor->drawPending(target);
        benchmark::DoNotOptimize(target.pixels());
    }
}
BENCHMARK(BM_KnobRepaint)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// One animation frame of the Genetics page while the loop plays a recorded gesture and the hand
// holds the other node (rings turning, cards, playhead, ripples): what the surface redraws at
// the display's pace. Goal at 2x density: 2 ms.
void BM_PerformSurfaceFrame(benchmark::State& state) {
    static Objects o; // a recorder of its own, playing
    o.rig.viewPanel = zorvalinth::PanelId::Genetics;
    auto editor = o.editor();
    editor->setDpiScale(float(state.range(0)));
    editor->setBounds(0, 0, 1080, 750);
    auto& page =
        dynamic_cast<zorvalinth::GeneticsPanel&>(editor->page(zorvalinth::PanelId::Genetics));
    zorvalinth::PerformSurface& surface = page.performSurface();
    surface.aimAxis(0, 21);
    o.gestures.pressRecord();
    kit::MouseEvent e;
    e.position = surface.nodeCentre(0);
    surface.mouseDown(e);
    for (int i = 0; i < 400; ++i) {
        e.position = {100.0f + float(i), 150.0f + 0.5f * float(i)};
        surface.mouseDrag(e);
        o.gestures.process(512, 48000, 120, false, 0, 0, 4);
    }
    surface.mouseUp(e);
    e.position = {800, 120};
    surface.mouseDown(e);
    kit::Bitmap target;
    editor->drawPending(target);
    for (auto _ : state) {
        o.gestures.process(512, 48000, 120, false, 0, 0, 4);
        surface.redraw();
        editor->drawPending(target);
        benchmark::DoNotOptimize(target.pixels());
    }
    surface.mouseUp(e);
}
BENCHMARK(BM_PerformSurfaceFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
