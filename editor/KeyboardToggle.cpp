#include "editor/KeyboardToggle.h"

#include "controls/EditorTheme.h"
#include "resources/images/embedded_images.h"

namespace zorvalinth {

KeyboardToggle::KeyboardToggle()
    : ScaledFrame("keyboard_toggle"),
      glyph_(resources::keyboard_svg.data, resources::keyboard_svg.size, "keyboard_glyph") {
    help = {"Computer Keyboard",
            "Plays the instrument from your computer's keyboard. Turn it off when you would "
            "rather your keystrokes didn't generate musical accompaniment."};
    // Presses reach the toggle.
    glyph_.setIgnoresMouseEvents(true, false);
    addChild(&glyph_);
}

KeyboardToggle::~KeyboardToggle() {
    removeChild(&glyph_);
}

void KeyboardToggle::setOn(bool on) {
    if (on == on_) return;
    on_ = on;
    redraw();
}

void KeyboardToggle::resized() {
    glyph_.setBounds(0, 0, width(), height());
}

void KeyboardToggle::mouseEnter(const kit::MouseEvent&) {
    hover_.setTarget(true);
    setCursor(kit::MouseCursor::Pointing);
    redraw();
}

void KeyboardToggle::mouseExit(const kit::MouseEvent&) {
    hover_.setTarget(false);
    setCursor(kit::MouseCursor::Arrow);
    redraw();
}

void KeyboardToggle::mouseDown(const kit::MouseEvent&) {
    on_ = !on_;
    redraw();
    if (onToggle) onToggle(on_);
}

void KeyboardToggle::draw(kit::Canvas&) {
    const float e = hover_.value();
    if (e != appliedHover_ || on_ != appliedOn_) {
        appliedHover_ = e;
        appliedOn_ = on_;
        glyph_.setFillTint(
            on_ ? kit::Color(theme::kAccent)
                : kit::Color(theme::kGlyphIdle).interpolate(kit::Color(theme::kGlyphHover), e));
        glyph_.redraw();
    }
    if (hover_.isRunning()) redraw();
}

} // namespace zorvalinth
