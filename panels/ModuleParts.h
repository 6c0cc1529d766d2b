// Pieces the modulator modules share: their knobs, the knob under a point, drop-highlight rings,
// and the small switch glyphs. Main thread only.
#pragma once

#include "controls/Knob.h"
#include "panels/ModModule.h"

#include <cstdint>
#include <memory>
#include <span>

namespace zorvalinth {

class ParameterRig;

// Knob size in the modules' knob rows: diameter 44 plus the label, on a 54-unit pitch.
inline constexpr float kModuleKnobSize = 44;
inline constexpr float kModuleKnobHeight = 54;
inline constexpr float kModuleKnobPitch = 54;

// A 44-unit knob on `paramId` as a visible child of `module`, its popup, touch and release
// forwarded to the module's callbacks (read when they fire); null when the rig does not know
// the id. Modulatable as the parameter's descriptor says.
[[nodiscard]] std::unique_ptr<Knob> makeModuleKnob(ModModule& module, ParameterRig& rig,
                                                   unsigned paramId, const char* label,
                                                   LedMode mode, std::uint32_t colour);

// The first visible knob whose window rectangle holds the window point, or null.
[[nodiscard]] Knob* knobUnder(std::span<const std::unique_ptr<Knob>> knobs, kit::Point windowPoint);

// The amber ring around every knob whose drop highlight is on.
void drawKnobDropRings(kit::Canvas& canvas, std::span<const std::unique_ptr<Knob>> knobs, float s);

// Glyphs on a 24 x 24 grid scaled to `size`, placed at (x, y), in the canvas colour.
void drawEighthNote(kit::Canvas& canvas, float x, float y, float size, float stroke);
void drawKeyboardGlyph(kit::Canvas& canvas, float x, float y, float size, float stroke);

// Rectangles of `size` and of the larger hit `box`, both centred on c.
[[nodiscard]] inline kit::Bounds centredSquare(kit::Point c, float size) {
    return {c.x - size / 2, c.y - size / 2, size, size};
}

} // namespace zorvalinth
