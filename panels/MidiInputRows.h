// The MIDI-input module of the strip: a plain module whose rows are the MIDI sources, each lit
// briefly when its source moves.
#pragma once

#include "panels/ModModule.h"

#include <array>
#include <cstdint>
#include <limits>
#include <memory>

namespace zorvalinth {

class ParameterRig;
struct MidiActivity;

// Builds the module and, every editor tick, relabels its controller rows and lights the rows
// whose activity counter moved: a row stays lit for the tick of the change and three more.
// Main thread only.
class MidiInputRows {
public:
    static constexpr float kOpenWidth = 200;
    static constexpr int kControllerRows = 5;

    // Rows Note, Velocity, Pressure, Pitch Bend, Modulation and five "CC".
    [[nodiscard]] static std::unique_ptr<ModModule> makeModule();

    void refresh(ModModule& module, const ParameterRig& rig, const MidiActivity& activity);

private:
    static constexpr int kRowCount = 5 + kControllerRows;
    struct Light {
        std::int32_t lastCount = 0;
        int countdown = 0;
    };
    [[nodiscard]] bool lit(Light& light, std::int32_t count) const;

    std::array<Light, kRowCount> lights_{};
    // The controller values the rows' labels show; formatting a label every tick is most of
    // the module's idle cost. NaN until the first refresh labels the row.
    std::array<double, kControllerRows> labelledValues_ = [] {
        std::array<double, kControllerRows> none{};
        none.fill(std::numeric_limits<double>::quiet_NaN());
        return none;
    }();
};

} // namespace zorvalinth
