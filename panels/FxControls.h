// The small controls and drawing helpers only effect blocks use.
#pragma once

#include "controls/DotGroup.h"
#include "controls/ScaledFrame.h"

#include <functional>
#include <string>
#include <vector>

namespace zorvalinth {

struct ParameterState;

// A power switch for a section inside a block (the phaser's two phasers). A press anywhere calls
// onToggle; the owner changes the parameter and the lit state. Main thread only.
class FxPowerToggle : public ScaledFrame {
public:
    FxPowerToggle() : ScaledFrame("fx_power_toggle") {}

    std::function<void()> onToggle;

    void setOn(bool on);
    [[nodiscard]] bool isOn() const noexcept { return on_; }

    void draw(kit::Canvas& canvas) override;
    void mouseDown(const kit::MouseEvent& event) override;

private:
    bool on_ = false;
};

// A row of mutually exclusive options, drawn as labels or by a glyph painter. Selects on the
// press; a press on the selected option does nothing. Main thread only.
class FxInlineRadio : public ScaledFrame {
public:
    explicit FxInlineRadio(std::vector<std::string> options);

    std::function<void(int)> onSelect;

    // Shows `index` without calling onSelect.
    void setSelected(int index);
    void setTextSize(float size);
    // Draws option `index` in its slot; the canvas colour is already the option's.
    void setGlyphPainter(std::function<void(kit::Canvas&, int index, kit::Bounds)> painter);
    [[nodiscard]] int selected() const noexcept { return selected_; }
    // The option under an x in frame coordinates (clamped), or -1 without options or width.
    [[nodiscard]] int optionAt(float x) const;

    void draw(kit::Canvas& canvas) override;
    void mouseDown(const kit::MouseEvent& event) override;

private:
    std::vector<std::string> options_;
    int selected_ = 0;
    float textSize_ = 12;
    std::function<void(kit::Canvas&, int, kit::Bounds)> glyphPainter_;
};

// Room (unscaled) for the labels beside a dot group: up to the next 54-unit column.
inline constexpr float kDotLabelRoom = 54 - DotGroup::kBand - 4;

// The choice labels beside a dot group's dots (label c - 1 - j beside dot j when `reversed`)
// and its caption under it. Nothing for a missing or hidden group; labels are drawn only for
// dots that have one, each cut at `labelRoom` units from its left (a group with free columns
// to its right may give it more room).
void drawDotGroupCaption(kit::Canvas& canvas, const DotGroup* group, const ParameterState* state,
                         const char* caption, float scale, float dpiScale, bool reversed,
                         float labelRoom = kDotLabelRoom);

// Wave shapes for the phaser's sweep generators: 0 a square wave, any other a sine.
void drawWaveGlyph(kit::Canvas& canvas, int index, kit::Bounds b, float stroke, float scale);

// The power glyph of blocks and sections: an open ring with a stem, its box at (x, y) in pixels.
void drawPowerGlyph(kit::Canvas& canvas, float x, float y, float scale);

} // namespace zorvalinth
