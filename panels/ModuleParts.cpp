/*
 * Builds the modulator modules' knobs and forwards each knob's popup, touch and release events to
 * the owning module. It also finds the knob under a window point, rings knobs that have a drop
 * highlight, and draws two glyphs on a 24-unit grid. The caller owns each returned knob, while the
 * module only holds it as a child.
 */
#include "panels/ModuleParts.h"

#include "controls/EditorTheme.h"
#include "core/ParameterRig.h"
#include "core/ParameterState.h"
#include "platform/gui/graphics/canvas.h"

namespace zorvalinth {

std::unique_ptr<Knob> makeModuleKnob(ModModule& module, ParameterRig& rig, unsigned paramId,
                                     const char* label, LedMode mode, std::uint32_t colour) {
    const ParameterState* state = rig.find(paramId);
    // Returning before construction means an unknown id adds no child to the module.
    if (!state) return nullptr;
    auto knob = std::make_unique<Knob>(rig, paramId);
    knob->setDiameter(kModuleKnobSize);
    knob->setLabel(label);
    knob->setLedMode(mode);
    knob->setColor(kit::Color(colour));
    knob->setModulatable(state->descriptor->modulatable);
    // The lambdas capture the module and read its callbacks only when they fire. Callbacks set
    // after the knob is made still receive events, and an empty module callback drops the event.
    ModModule* owner = &module;
    knob->onParamPopup = [owner](unsigned id, kit::Point p) {
        if (owner->onParamPopup) owner->onParamPopup(id, p);
    };
    knob->onParamTouch = [owner](unsigned id) {
        if (owner->onParamTouch) owner->onParamTouch(id);
    };
    knob->onParamRelease = [owner] {
        if (owner->onParamRelease) owner->onParamRelease();
    };
    module.addChild(knob.get());
    return knob;
}

Knob* knobUnder(std::span<const std::unique_ptr<Knob>> knobs, kit::Point windowPoint) {
    // Null and hidden entries are skipped. On overlap, the knob earlier in the span wins.
    for (const auto& knob : knobs)
        if (knob && knob->isVisible() && knob->boundsInWindow().contains(windowPoint))
            return knob.get();
    return nullptr;
}

void drawKnobDropRings(kit::Canvas& canvas, std::span<const std::unique_ptr<Knob>> knobs, float s) {
    canvas.setColor(kit::Color(theme::kAccent));
    for (const auto& knob : knobs) {
        if (!knob || !knob->isVisible() || !knob->dropHighlight()) continue;
        const kit::Bounds b = knob->bounds();
        // The ring sits 5·s outside each edge of the knob's bounds, with corner radius 10·s and
        // stroke 1·s. At s = 2, a knob 88 wide gets a ring 108 wide.
        canvas.roundedRectBorder(b.x - 5 * s, b.y - 5 * s, b.width + 10 * s, b.height + 10 * s,
                                 10 * s, 1 * s);
    }
}

void drawEighthNote(kit::Canvas& canvas, float x, float y, float size, float stroke) {
    // u maps grid units to canvas units. Size 12 gives u = 0.5, so the note head at grid (4.5,
    // 13.5) lands at (x + 2.25, y + 6.75).
    const float u = size / 24;
    auto at = [&](float gx, float gy) { return kit::Point{x + gx * u, y + gy * u}; };
    canvas.circle(x + 4.5f * u, y + 13.5f * u, 7 * u);
    canvas.line(at(11.5f, 17), at(11.5f, 4.5f), stroke);
    canvas.quadratic(at(11.5f, 4.5f), at(18, 7), at(15, 13.5f), stroke);
}

void drawKeyboardGlyph(kit::Canvas& canvas, float x, float y, float size, float stroke) {
    const float u = size / 24;
    canvas.roundedRectBorder(x + 1 * u, y + 6 * u, 22 * u, 12 * u, 2 * u, stroke);
    // g takes the two divider positions, a third and two thirds across the 22-unit body that
    // starts at 1 (about 8.33 and 15.67). Each gets a divider in the lower part and a 3.4-wide
    // black key filling the upper part, from 6 to 13.
    for (float g : {1 + 22.0f / 3, 1 + 44.0f / 3}) {
        canvas.line({x + g * u, y + 13 * u}, {x + g * u, y + 17.5f * u}, stroke * 0.8f);
        canvas.fillRect(x + (g - 1.7f) * u, y + 6 * u, 3.4f * u, 7 * u);
    }
}

} // namespace zorvalinth
