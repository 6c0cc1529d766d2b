// Theme colours and values set on a frame and inherited by its descendants.
#pragma once

#include "platform/gui/graphics/color.h"

#include <array>
#include <optional>

namespace kit {

enum class PaletteColor : int {
    TextEditorBackground,
    TextEditorText,
    TextEditorDefaultText, ///< the placeholder shown while the field is empty
    TextEditorCaret,
    TextEditorSelection,
    Count,
};

enum class PaletteValue : int {
    TextEditorMarginX, ///< logical units between the field's sides and its text
    TextEditorMarginY, ///< logical units between the field's top or bottom and its text
    Count,
};

/// A table of colours and values by id; an entry not set here is looked up further up the
/// frame tree (Frame::paletteColor).
class Palette {
public:
    void setColor(PaletteColor id, Color color) { colors_[index(id)] = color; }
    void setValue(PaletteValue id, float value) { values_[index(id)] = value; }
    [[nodiscard]] std::optional<Color> color(PaletteColor id) const { return colors_[index(id)]; }
    [[nodiscard]] std::optional<float> value(PaletteValue id) const { return values_[index(id)]; }

private:
    template <typename Id> static std::size_t index(Id id) { return std::size_t(id); }

    std::array<std::optional<Color>, std::size_t(PaletteColor::Count)> colors_;
    std::array<std::optional<float>, std::size_t(PaletteValue::Count)> values_;
};

} // namespace kit
