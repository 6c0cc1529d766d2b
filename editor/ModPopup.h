// The floating panel that lists and edits the modulation routings of one parameter or of one
// source.
#pragma once

#include "controls/CommitField.h"
#include "controls/ScaledFrame.h"
#include "core/ModRouting.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zorvalinth {

class ParameterRig;
struct ParameterState;

// The display name of a modulation source: "Env 1", "LFO 2", a macro's name, "CC 74" ...; "?"
// for a number that names no source.
[[nodiscard]] std::string modSourceName(const ParameterRig& rig, std::uint8_t source);

// Owned once by the editor, which places it (a 200 x 150 panel in a 12-unit margin) and hides
// it through onDismiss or its scrim. In parameter mode it shows the parameter's name, a typed
// value field and one row per routing aimed at the parameter; in source mode the source's name
// and one row per routing leaving it. Each row names the other end, has a remove button and a
// depth bar dragged relatively. It keeps no routings of its own: every draw and hit test reads
// the rig's list. Main thread only.
class ModPopup : public ScaledFrame {
public:
    explicit ModPopup(ParameterRig& rig);
    ~ModPopup() override;

    // A press in the margin outside the panel.
    std::function<void()> onDismiss;

    // Lists the routings aimed at targetId; the header shows and edits shownId, or the target
    // itself when shownId is 0.
    void showForParameter(unsigned targetId, unsigned shownId);
    void showForSource(std::uint8_t source);
    // Per editor tick: follows value changes made elsewhere and redraws (depth arcs and rows
    // follow the audio and other views).
    void refresh();

    // The row under a point (frame coordinates), -1 for none; its zone: 1 the remove button,
    // 2 the depth bar, 0 elsewhere.
    [[nodiscard]] int rowAt(kit::Point point) const;
    [[nodiscard]] int zoneAt(kit::Point point, int row) const;
    [[nodiscard]] std::vector<ModRouting> routes() const;
    [[nodiscard]] std::string title() const;
    [[nodiscard]] float scroll() const noexcept { return scroll_; }
    [[nodiscard]] CommitField& valueField() noexcept { return valueField_; }
    [[nodiscard]] bool isEmpty() const noexcept { return !target_ && source_ == 0; }

    void draw(kit::Canvas& canvas) override;
    void resized() override;
    void dpiChanged() override { resized(); }
    void scaleChanged() override { resized(); }
    void mouseExit(const kit::MouseEvent& event) override;
    void mouseDown(const kit::MouseEvent& event) override;
    void mouseUp(const kit::MouseEvent& event) override;
    void mouseMove(const kit::MouseEvent& event) override;
    void mouseDrag(const kit::MouseEvent& event) override;
    bool mouseWheel(const kit::MouseEvent& event) override;

private:
    void resetView();
    void refreshValueField();
    void commitValue();
    void setShownValue(double value);
    [[nodiscard]] bool valueEditable() const;
    [[nodiscard]] kit::Bounds valueBox() const;
    [[nodiscard]] float overflow() const;
    void clampScroll();
    void drawRow(kit::Canvas& canvas, const ModRouting& route, int row);

    ParameterRig& rig_;
    ParameterState* target_ = nullptr;
    ParameterState* shown_ = nullptr;
    std::uint8_t source_ = 0;
    bool valueHover_ = false;
    std::int32_t changeSeen_ = 0;
    CommitField valueField_;
    float scroll_ = 0;
    int hoveredRow_ = -1;
    int hoveredZone_ = 0;
    bool dragging_ = false;
    std::uint8_t dragSource_ = 0;
    std::uint32_t dragTarget_ = 0;
    float dragStartX_ = 0;
    double dragStartDepth_ = 0;
};

} // namespace zorvalinth
