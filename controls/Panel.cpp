/*
 * A page base whose default knob lookup finds no knob at any point.
 */
#include "controls/Panel.h"

namespace zorvalinth {

Panel::Panel(std::string title) : ScaledFrame(title), title(std::move(title)) {}

Knob* Panel::knobAt(kit::Point windowPoint) const {
    (void)windowPoint;
    return nullptr;
}

} // namespace zorvalinth
