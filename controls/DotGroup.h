// A row or column of small selectable dots, optionally with a glyph beside each dot.
#pragma once

#include "controls/ScaledFrame.h"

#include <cstdint>
#include <functional>

namespace zorvalinth {

// Selects on the press. Main thread only.
class DotGroup : public ScaledFrame {
public:
    static constexpr float kBand = 16.2f;
    static constexpr float kDot = 4.2f;
    static constexpr float kGlyph = 13;
    static constexpr float kGlyphGap = 4;

    // orientation 1: a row (dots along x); anything else: a column.
    DotGroup(int count, int orientation);

    std::function<void(int)> onSelect;
    // The hovered dot changed; -1 when none.
    std::function<void(int)> onHover;

    // Shows `index` without calling onSelect.
    void setSelected(int index);
    void setColor(std::uint32_t color);
    void setSelectedGlyphColor(std::uint32_t color);
    void setGlyphsLeading(bool leading);
    // Draws glyph `index` in the 13 x 13 box; the canvas colour is already the glyph's.
    void setGlyphPainter(std::function<void(kit::Canvas&, int index, kit::Bounds)> painter);

    [[nodiscard]] int selected() const noexcept { return selected_; }
    [[nodiscard]] int hovered() const noexcept { return hovered_; }
    [[nodiscard]] int count() const noexcept { return count_; }

    [[nodiscard]] static float naturalLength(int count, float pitch) {
        return float(count) * pitch;
    }
    [[nodiscard]] static float naturalThickness() { return kBand; }
    [[nodiscard]] static float naturalThicknessWithGlyphs() { return kBand + kGlyphGap + kGlyph; }

    void draw(kit::Canvas& canvas) override;
    void mouseExit(const kit::MouseEvent& event) override;
    void mouseDown(const kit::MouseEvent& event) override;
    void mouseMove(const kit::MouseEvent& event) override;

private:
    [[nodiscard]] bool isRow() const noexcept { return orientation_ == 1; }
    // The dot under a point, or -1.
    [[nodiscard]] int indexAt(kit::Point point) const;

    int count_;
    float pitch_ = 16;
    int orientation_;
    int selected_ = 0;
    int hovered_ = -1;
    std::uint32_t color_ = 0xff00d9d9;
    std::uint32_t selectedGlyphColor_ = 0;
    bool glyphsLeading_ = false;
    std::function<void(kit::Canvas&, int, kit::Bounds)> glyphPainter_;
};

} // namespace zorvalinth
