// Base of the editor's five pages.
#pragma once

#include "controls/ScaledFrame.h"

#include <string>

namespace zorvalinth {

class Knob;

// A page of the editor: a scaled frame named by its title. Main thread only.
class Panel : public ScaledFrame {
public:
    explicit Panel(std::string title);
    ~Panel() override = default;

    // The knob under a point in window coordinates, or null; pages without knobs keep the
    // default, so a modulation source dropped on them goes only to the strip's targets.
    [[nodiscard]] virtual Knob* knobAt(kit::Point windowPoint) const;

    // Page title, the same text as the frame name.
    const std::string title;
};

} // namespace zorvalinth
