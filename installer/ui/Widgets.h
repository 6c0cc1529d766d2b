// The installer's widgets: clickable surfaces (buttons and format rows), the close cross of the
// overlays, and plain text. Owners set every bound, size and text; the widgets never size
// themselves. UI thread only.
#pragma once

#include "platform/gui/graphics/svg.h"
#include "platform/gui/graphics/text.h"
#include "platform/gui/ui/frame.h"

#include <cstdint>
#include <functional>
#include <string>

namespace ovinstaller {

// A rounded surface with a soft shadow that glows teal under the pointer, a pressed look and a
// disabled look. Draws nothing by itself: subclasses call paintSurface first.
class SurfaceFrame : public kit::Frame {
public:
    static constexpr float kHoverMs = 150.0f;

    SurfaceFrame() = default;

    std::function<void()> onClick;

    void setEnabled(bool enabled);
    [[nodiscard]] bool isEnabled() const { return enabled_; }
    // The body keeps (x, y, width, height); the frame grows by `inset` on every side for the
    // shadow.
    void setSurfaceBounds(float x, float y, float width, float height, float inset);
    void setCornerRadius(float radius);
    [[nodiscard]] float inset() const { return inset_; }
    [[nodiscard]] float hoverAmount() const { return hoverAmount_; }
    [[nodiscard]] bool isPressed() const { return pressed_; }

    void mouseEnter(const kit::MouseEvent& event) override;
    void mouseExit(const kit::MouseEvent& event) override;
    void mouseDown(const kit::MouseEvent& event) override;
    void mouseUp(const kit::MouseEvent& event) override;

protected:
    void paintSurface(kit::Canvas& canvas);

private:
    void stepHover();

    float inset_ = 0;
    float cornerRadius_ = 0;
    float hoverAmount_ = 0;
    bool enabled_ = true;
    bool pressed_ = false;
    std::int64_t hoverChangedAt_ = 0;
    bool hovered_ = false;
    float hoverProgress_ = 0;
};

// A surface with a line icon and a label.
class IconButton : public SurfaceFrame {
public:
    IconButton(int kind, std::string label);

    void setLabel(std::string label);
    void setFontSize(float size);
    [[nodiscard]] const std::string& label() const { return label_; }

    void draw(kit::Canvas& canvas) override;

private:
    kit::Svg icon_;
    std::string label_;
    float fontSize_ = 12;
};

// One selectable row of the format list: indicator, format name and status text.
class FormatRow : public SurfaceFrame {
public:
    FormatRow() = default;

    void setName(std::string name);
    void setStatus(std::string status);
    void setFontSize(float size);
    void setNeedsUpdate(bool needsUpdate);
    void setSelected(bool selected);
    [[nodiscard]] const std::string& status() const { return status_; }
    [[nodiscard]] bool isSelected() const { return selected_; }

    void draw(kit::Canvas& canvas) override;

private:
    std::string name_;
    std::string status_;
    float fontSize_ = 12;
    bool needsUpdate_ = false;
    bool selected_ = false;
};

// The round close cross of an overlay.
class CloseButton : public kit::Frame {
public:
    CloseButton() = default;

    std::function<void()> onClick;

    void draw(kit::Canvas& canvas) override;
    void mouseDown(const kit::MouseEvent& event) override;
    void mouseUp(const kit::MouseEvent& event) override;

private:
    bool pressed_ = false;
};

// One line of text; transparent to the mouse.
class Label : public kit::Frame {
public:
    Label();

    void setText(std::string text);
    void setColor(std::uint32_t argb);
    void setFontSize(float size);
    void setJustification(int justification);
    // Filled under the text, hiding what lies below the label; 0 (the default) fills nothing.
    void setBackground(std::uint32_t argb);
    [[nodiscard]] const std::string& text() const { return text_; }

    void draw(kit::Canvas& canvas) override;

private:
    std::string text_;
    float fontSize_ = 12;
    std::uint32_t color_ = 0xffe0e0e0;
    std::uint32_t background_ = 0;
    int justification_ = 1;
};

// Wrapped text, top-left by default; transparent to the mouse.
class TextBlock : public kit::Frame {
public:
    TextBlock();

    void setText(const std::string& utf8);
    void setColor(std::uint32_t argb);
    void setFontSize(float size);
    void setJustification(int justification);
    [[nodiscard]] std::string text() const { return text_.utf8(); }

    // Height of the text wrapped at `width` (0 for empty text or a width that is not positive).
    [[nodiscard]] float heightForWidth(float width, float dpiScale) const;

    void draw(kit::Canvas& canvas) override;

private:
    kit::Text text_;
    float fontSize_ = 12;
    std::uint32_t color_ = 0xffe0e0e0;
};

} // namespace ovinstaller
