// One macro of the macro panel: its knob, its source token and its editable name.
#pragma once

#include "controls/ScaledFrame.h"

#include <functional>
#include <memory>

namespace kit {
class TextEditor;
}

namespace zorvalinth {

class Knob;
class MacroDot;
class ParameterRig;

// Macro `index` (0..3) is parameter 6000 + index. The name field follows the parameter's
// display name while it is not being edited and commits on return or when it loses the focus
// (the editor going included); typing the default name ("Macro 2") removes the custom name.
// Draws nothing itself. Main thread only.
class MacroControl : public ScaledFrame {
public:
    MacroControl(ParameterRig& rig, int index);
    ~MacroControl() override;

    std::function<void(int index, kit::Point)> onMacroDragStart;
    std::function<void(int index, kit::Point)> onMacroDragMove;
    std::function<void(int index, kit::Point)> onMacroDrop;
    std::function<void()> onMacroDragEnd;
    std::function<void(int index)> onMacroPopup;
    std::function<void(unsigned paramId)> onParamTouch;
    std::function<void()> onParamRelease;

    // Per tick: the knob, and the name unless it is being edited.
    void refresh();
    // Window centre of the token.
    [[nodiscard]] kit::Point tokenCentre() const;
    void setConnected(bool connected);
    void setTokenVisible(bool visible);

    [[nodiscard]] Knob& knob() const noexcept { return *knob_; }
    [[nodiscard]] MacroDot& token() const noexcept { return *token_; }
    [[nodiscard]] kit::TextEditor& nameField() const noexcept { return *nameField_; }
    [[nodiscard]] unsigned paramId() const noexcept;

    void resized() override;
    void dpiChanged() override { resized(); }
    void scaleChanged() override { resized(); }

private:
    void commitName();
    void focusOwner();

    ParameterRig& rig_;
    const int index_;
    std::unique_ptr<Knob> knob_;
    std::unique_ptr<MacroDot> token_;
    std::unique_ptr<kit::TextEditor> nameField_;
};

} // namespace zorvalinth
