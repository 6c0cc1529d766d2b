// Preset text costs. The editor writes the body every 33 ms to detect an edited patch, so
// BM_WritePresetBody must stay far below that. BM_ReadPreset is one load of a full preset.
// BM_ReadMarkerFlood reads a hostile text of N "<PARAM " markers closed by one "/>" at the end:
// its time per marker must stay flat as N grows (the reader makes one pass, not N).

#include "core/ParameterRig.h"
#include "presets/PresetFile.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

namespace {

using namespace zorvalinth;

// A busy sound: routings, names and a full loop on every lane.
GestureSnapshot busySound(ParameterRig& rig) {
    for (uint8_t source = 1; source <= 8; ++source)
        rig.addRouting(source, 3002);
    for (uint32_t id = 6000; id < 6004; ++id)
        rig.setDisplayName(id, "Macro & name " + std::to_string(id));
    GestureSnapshot g;
    g.targetIds = {3002, 3003, 6000, 6001};
    for (auto& lane : g.lanes)
        for (int i = 0; i < 1537; ++i)
            lane.push_back(0.5f + 0.5f * std::sin(0.01f * static_cast<float>(i)));
    return g;
}

void BM_WritePresetBody(benchmark::State& state) {
    ParameterRig rig;
    const GestureSnapshot g = busySound(rig);
    for (auto _ : state)
        benchmark::DoNotOptimize(writePresetBody(rig, &g));
}
BENCHMARK(BM_WritePresetBody)->Unit(benchmark::kMicrosecond);

void BM_ReadPreset(benchmark::State& state) {
    ParameterRig source;
    const GestureSnapshot g = busySound(source);
    const std::string text = presetFileText({"Busy", "", "", {}}, source, &g);
    ParameterRig rig;
    GestureSnapshot back;
    for (auto _ : state)
        benchmark::DoNotOptimize(applyPresetText(rig, text, &back));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadPreset)->Unit(benchmark::kMicrosecond);

void BM_ReadMarkerFlood(benchmark::State& state) {
    std::string text = "<UnitSettings><Parameters>";
    for (int64_t i = 0; i < state.range(0); ++i)
        text += "<PARAM ";
    text += "/>";
    ParameterRig rig;
    for (auto _ : state)
        benchmark::DoNotOptimize(applyPresetText(rig, text, nullptr));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReadMarkerFlood)
    ->RangeMultiplier(8)
    ->Range(1 << 10, 1 << 19)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

} // namespace
