/*
 * Draws the icon of one kind of modulator module, centred in the button, and fires onClick as soon
 * as the mouse is pressed. The icon is bright while the button is held and dim otherwise. Its help
 * text is picked from a table indexed by the icon.
 */
#include "panels/ModIconButton.h"

#include "controls/EditorTheme.h"
#include "platform/gui/graphics/canvas.h"

namespace zorvalinth {
namespace {

constexpr std::uint32_t kIdle = 0xff6a6a67;
constexpr float kIconSize = 19;

// The entries are indexed by ModModule::Icon, so their order must follow that enum.
constexpr HelpEntry kHelp[ModModule::kIconCount] = {
    {"MIDI Input", "Opens the MIDI input on the modulator strip and slides along to it. Click "
                   "again once you're there to collapse it."},
    {"Envelopes", "Opens both envelopes on the modulator strip and slides along to the first. "
                  "Click again once you're there to collapse them."},
    {"LFOs", "Opens both LFOs on the modulator strip and slides along to the first. Click again "
             "once you're there to collapse them."},
    {"Function Generators", "Opens both function generators on the modulator strip and slides "
                            "along to the first. Click again once you're there to collapse "
                            "them."},
    {"Step Sequencer", "Opens the sequencer on the modulator strip and slides along to it. Click "
                       "again once you're there to collapse it."},
    {"Keyboard", "Opens the keyboard on the modulator strip and slides along to it. Click again "
                 "once you're there to collapse it."},
};

} // namespace

ModIconButton::ModIconButton(ModModule::Icon icon) : ScaledFrame("mod_icon_button"), icon_(icon) {
    // An icon outside the table leaves help at its default.
    if (unsigned(icon) < unsigned(ModModule::kIconCount)) help = kHelp[icon];
}

void ModIconButton::draw(kit::Canvas& canvas) {
    // The icon is 19 design units scaled, centred both ways in whatever size the button has.
    const float size = kIconSize * scale();
    canvas.setColor(kit::Color(pressed_ ? theme::kTextBright : kIdle));
    drawModuleIcon(canvas, icon_, (width() - size) / 2, (height() - size) / 2, size,
                   1.4f * scale());
}

void ModIconButton::mouseEnter(const kit::MouseEvent&) {
    setCursor(kit::MouseCursor::Pointing);
}

void ModIconButton::mouseExit(const kit::MouseEvent&) {
    setCursor(kit::MouseCursor::Arrow);
}

// The action runs on press, not release; pressed_ keeps the bright colour until mouseUp.
void ModIconButton::mouseDown(const kit::MouseEvent&) {
    pressed_ = true;
    redraw();
    if (onClick) onClick();
}

void ModIconButton::mouseUp(const kit::MouseEvent&) {
    pressed_ = false;
    redraw();
}

} // namespace zorvalinth
