#include "panels/MacroPanel.h"

namespace zorvalinth {

void MacroPanel::setModulationVisible(bool visible) {
    if (visible == modulationVisible_) return;
    modulationVisible_ = visible;
    redraw();
}

} // namespace zorvalinth
