// Base of every preset-browser frame: a kit frame with a UI scale handed down the browser tree.
#pragma once

#include "platform/gui/ui/frame.h"
#include "presets/BrowserStyle.h"

#include <string>

namespace ovclap {

// Browser frames lay out, draw and hit test in style units times `scale()`. This is not the
// editor's frame base of the same short name; the two trees never mix. Main thread only.
class ScaledFrame : public kit::Frame {
public:
    explicit ScaledFrame(std::string name);
    ~ScaledFrame() override = default;

    // Stores `s` and passes it to the direct children that are browser frames (other children,
    // such as kit text fields, are skipped with their subtrees), then rebuilds the fonts and
    // redraws. The same value again changes nothing.
    void setScale(float s);
    [[nodiscard]] float scale() const { return scale_; }

    // Rebuilds the fonts the frame keeps between draws (its kit text fields).
    virtual void updateFonts() {}

protected:
    // A font of the style at an unscaled size, for this frame's scale and display density.
    [[nodiscard]] kit::Font styleFont(const BrowserStyle& style, FontWeight weight,
                                      float size) const {
        return makeStyleFont(style, weight, size * scale_, dpiScale());
    }

private:
    float scale_ = 1.0f;
};

} // namespace ovclap
