/*
 * Builds one macro: its knob, its MacroDot token and a text field for its name. The knob's and
 * token's events are forwarded to this frame's own callbacks, with the macro index attached to the
 * token's events, for the owner to wire. The name field starts from the parameter's display name.
 * commitName writes it back, and refresh copies it in each tick unless the field has the focus.
 * resized lays the three children out in scaled units.
 */
#include "panels/MacroControl.h"

#include "controls/EditorFonts.h"
#include "controls/EditorTheme.h"
#include "controls/Knob.h"
#include "core/ParameterRig.h"
#include "panels/MacroDot.h"
#include "platform/gui/ui/text_editor.h"

#include <string>

namespace zorvalinth {
namespace {

// Macro i is parameter kFirstMacro + i.
constexpr unsigned kFirstMacro = 6000;

std::string defaultName(int index) {
    // The 1-based name: index 0 gives "Macro 1".
    return "Macro " + std::to_string(index + 1);
}

} // namespace

MacroControl::MacroControl(ParameterRig& rig, int index)
    : ScaledFrame("macro_control"), rig_(rig), index_(index) {
    help = {"Macro Name",
            "Click, type a name and press return. The names are saved in the preset."};
    knob_ = std::make_unique<Knob>(rig, paramId());
    knob_->setDiameter(60);
    knob_->setLabelVisible(false);
    knob_->setModulatable(false);
    knob_->setColor(kit::Color(theme::kOrange));
    // Each callback is looked up when it fires, so the owner may set it after construction.
    knob_->onParamTouch = [this](unsigned id) {
        if (onParamTouch) onParamTouch(id);
    };
    knob_->onParamRelease = [this] {
        if (onParamRelease) onParamRelease();
    };

    token_ = std::make_unique<MacroDot>();
    // The token knows nothing of macros; the index is added here.
    token_->onDragStart = [this](kit::Point at) {
        if (onMacroDragStart) onMacroDragStart(index_, at);
    };
    token_->onDragMove = [this](kit::Point at) {
        if (onMacroDragMove) onMacroDragMove(index_, at);
    };
    token_->onDrop = [this](kit::Point at) {
        if (onMacroDrop) onMacroDrop(index_, at);
    };
    token_->onDragEnd = [this] {
        if (onMacroDragEnd) onMacroDragEnd();
    };
    token_->onClick = [this] {
        if (onMacroPopup) onMacroPopup(index_);
    };

    nameField_ = std::make_unique<kit::TextEditor>("macro_name");
    nameField_->setPlaceholder(defaultName(index));
    nameField_->setText(rig.displayName(paramId()));
    nameField_->onCommit = [this] { commitName(); };
    // Taking the focus away ends editing, and the field's commit follows from losing it.
    nameField_->onEnterKey.add([this] { focusOwner(); }); // the name is entered: editing ends

    addChild(knob_.get());
    addChild(token_.get());
    addChild(nameField_.get());
}

MacroControl::~MacroControl() = default;

unsigned MacroControl::paramId() const noexcept {
    return kFirstMacro + unsigned(index_);
}

void MacroControl::refresh() {
    knob_->refresh();
    // Skipping while focused keeps a tick from overwriting what is being typed.
    if (nameField_->hasKeyboardFocus()) return; // being edited
    const std::string name = rig_.displayName(paramId());
    // Only a differing name is written into the field.
    if (nameField_->text() != name) nameField_->setText(name);
}

// Return ends the editing: the keyboard focus goes back to the frame that takes keys above the
// macro (the editor, which plays notes and hears the window losing the focus).
void MacroControl::focusOwner() {
    // The nearest ancestor that takes keystrokes gets the focus. If there is none, the frame
    // itself takes it, which still takes it from the field.
    for (kit::Frame* frame = parent(); frame; frame = frame->parent()) {
        if (frame->acceptsKeystrokes()) {
            frame->requestKeyboardFocus();
            return;
        }
    }
    requestKeyboardFocus();
}

void MacroControl::commitName() {
    const std::string text = nameField_->text();
    // Typing the default name stores an empty name: for index 1, "Macro 2" clears the custom name.
    rig_.setDisplayName(paramId(), text == defaultName(index_) ? std::string() : text);
}

kit::Point MacroControl::tokenCentre() const {
    const kit::Point at = token_->positionInWindow();
    return {at.x + token_->width() / 2, at.y + token_->height() / 2};
}

void MacroControl::setConnected(bool connected) {
    token_->setConnected(connected);
}

void MacroControl::setTokenVisible(bool visible) {
    token_->setVisible(visible);
}

void MacroControl::resized() {
    const float s = scale();
    // In unscaled units: the 60-unit knob at (8, 4), the token at the top right from x 62, and the
    // name in a 15-unit row under the knob across the full 76 width.
    knob_->setBounds(8 * s, 4 * s, 60 * s, 60 * s);
    token_->setBounds(62 * s, 0, MacroDot::kSize * s, MacroDot::kSize * s);
    nameField_->setBounds(0, 64 * s, 76 * s, 15 * s);
    nameField_->setFont(makeFont(ovclap::FontWeight::Regular, 12 * s, dpiScale()));
}

} // namespace zorvalinth
