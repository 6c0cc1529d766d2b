/*
 * Lights the MIDI module's rows from activity counters that the MIDI input side keeps raising.
 * Each row remembers the last count it saw and stays lit for a few ticks after that count changes.
 * The five fixed rows each read one counter. The five controller rows each read, from a parameter,
 * which controller number to watch, and they relabel only when that number changes.
 */
#include "panels/MidiInputRows.h"

#include "core/MidiActivity.h"
#include "core/ParameterRig.h"

#include <cmath>

namespace zorvalinth {
namespace {

using Src = dsp::ModSource;

// Controller row i takes its controller number from parameter 8000 + i.
constexpr unsigned kFirstControllerParam = 8000;
constexpr int kLitTicks = 4;

struct FixedRow {
    Src source;
    const char* label;
};
// The order of these rows fixes the order of lights_: these rows take indices 0 to 4, and the
// controller rows follow from 5.
constexpr FixedRow kFixedRows[] = {{Src::Note, "Note"},
                                   {Src::Velocity, "Velocity"},
                                   {Src::Pressure, "Pressure"},
                                   {Src::Bend, "Pitch Bend"},
                                   {Src::Wheel, "Modulation"}};

Src controllerSource(int row) {
    // The controller rows use consecutive sources from Cc1 onward: row 2 is Cc1 + 2.
    return Src(int(Src::Cc1) + row);
}

std::int32_t fixedCount(Src source, const MidiActivity& activity) {
    const auto read = [](const std::atomic<std::int32_t>& c) {
        return c.load(std::memory_order_relaxed);
    };
    switch (source) {
    case Src::Pressure:
        return read(activity.pressureCount);
    case Src::Bend:
        return read(activity.bendCount);
    case Src::Wheel:
        return read(activity.wheelCount);
    default: // note and velocity move with every note-on
        return read(activity.noteOnCount);
    }
}

} // namespace

std::unique_ptr<ModModule> MidiInputRows::makeModule() {
    auto module = std::make_unique<ModModule>(ModModule::Midi, 0, Src{0}, kOpenWidth);
    for (const FixedRow& row : kFixedRows)
        module->addSourceRow(row.source, row.label);
    for (int i = 0; i < kControllerRows; ++i)
        module->addSourceRow(controllerSource(i), "CC");
    return module;
}

// When the count changes, countdown becomes 4 and the row lights. The next ticks decrement it to
// 3, 2 and 1, and the row stays lit; at 0 it goes dark. lastCount starts at 0, so a counter that
// is already nonzero lights the row at the first refresh.
bool MidiInputRows::lit(Light& light, std::int32_t count) const {
    if (count != light.lastCount) {
        light.lastCount = count;
        light.countdown = kLitTicks;
        return true;
    }
    if (light.countdown == 0) return false;
    return --light.countdown > 0;
}

void MidiInputRows::refresh(ModModule& module, const ParameterRig& rig,
                            const MidiActivity& activity) {
    int row = 0;
    for (const FixedRow& fixed : kFixedRows) {
        const bool on = lit(lights_[std::size_t(row++)], fixedCount(fixed.source, activity));
        module.setRowActive(fixed.source, on);
    }
    for (int i = 0; i < kControllerRows; ++i) {
        int controller = 0;
        // Without the parameter, controller stays 0 and the label keeps its last text.
        if (const ParameterState* state = rig.find(kFirstControllerParam + unsigned(i))) {
            const double value = state->plain();
            controller = int(std::lround(value));
            double& labelled = labelledValues_[std::size_t(i)];
            // labelledValues_ starts as NaN, which compares unequal to every value, so the first
            // refresh always writes the label.
            if (value != labelled) {
                labelled = value;
                module.setRowLabel(controllerSource(i),
                                   "CC " + state->descriptor->formatValue(value));
            }
        }
        // A controller number outside 0..127 reads as a count of 0, so ccCounts is never indexed
        // out of range.
        const std::int32_t count =
            controller >= 0 && controller < 128
                ? activity.ccCounts[controller].load(std::memory_order_relaxed)
                : 0;
        module.setRowActive(controllerSource(i), lit(lights_[std::size_t(row++)], count));
    }
}

} // namespace zorvalinth
