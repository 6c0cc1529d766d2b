// Small controls of the kit's sample page: one of each kind of thing a frame can draw or take.
#pragma once

#include "platform/gui/graphics/image.h"
#include "platform/gui/graphics/shader.h"
#include "platform/gui/ui/frame.h"

#include <functional>
#include <string>
#include <vector>

namespace kitshot {

/// A card: rounded panel with a drop shadow and a title.
class Card : public kit::Frame {
public:
    explicit Card(std::string title) : Frame("card"), title_(std::move(title)) {}
    void draw(kit::Canvas& canvas) override;

private:
    std::string title_;
};

/// A rotary control: track arc, value arc, pointer dot and label; drag, wheel, double click.
class ArcKnob : public kit::Frame {
public:
    ArcKnob(std::string label, float value);
    [[nodiscard]] float value() const { return value_; }
    void draw(kit::Canvas& canvas) override;
    void mouseEnter(const kit::MouseEvent& event) override;
    void mouseExit(const kit::MouseEvent& event) override;
    void mouseDown(const kit::MouseEvent& event) override;
    void mouseUp(const kit::MouseEvent& event) override;
    void mouseDrag(const kit::MouseEvent& event) override;
    bool mouseWheel(const kit::MouseEvent& event) override;

private:
    void setValue(float value);

    std::string label_;
    float value_;
    float lastY_ = 0;
    bool hovered_ = false;
    bool dragging_ = false;
};

/// A push button, or a toggle that stays lit; clicks call onClick.
class PushButton : public kit::Frame {
public:
    PushButton(std::string label, bool toggle);
    std::function<void()> onClick;
    [[nodiscard]] bool isOn() const { return on_; }
    void draw(kit::Canvas& canvas) override;
    void mouseEnter(const kit::MouseEvent& event) override;
    void mouseExit(const kit::MouseEvent& event) override;
    void mouseDown(const kit::MouseEvent& event) override;
    void mouseUp(const kit::MouseEvent& event) override;

private:
    std::string label_;
    bool toggle_;
    bool on_ = false;
    bool hovered_ = false;
    bool pressed_ = false;
};

/// Two columns of LEDs showing fixed levels; passes the mouse through.
class LedMeter : public kit::Frame {
public:
    LedMeter(float left, float right);
    void draw(kit::Canvas& canvas) override;

private:
    float levels_[2];
};

/// Shapes: triangles, a gradient outline, curves, a polyline, glows and turned text.
class ShapeGallery : public kit::Frame {
public:
    ShapeGallery() : Frame("shapes") {}
    void draw(kit::Canvas& canvas) override;
};

/// An image stretched over the frame.
class ImageView : public kit::Frame {
public:
    explicit ImageView(kit::Image image) : Frame("image"), image_(std::move(image)) {}
    void draw(kit::Canvas& canvas) override;

private:
    kit::Image image_;
};

/// An animated shader quad (a slow plasma) that redraws itself every display frame.
class PlasmaView : public kit::Frame {
public:
    PlasmaView();
    void draw(kit::Canvas& canvas) override;

private:
    kit::Shader shader_;
};

/// Rows inside a masked viewport, scrolled with the wheel; a click selects a row.
class ScrollList : public kit::Frame {
public:
    explicit ScrollList(int rows);
    ~ScrollList() override;
    void draw(kit::Canvas& canvas) override;
    bool mouseWheel(const kit::MouseEvent& event) override;
    void resized() override;

private:
    class Rows;
    std::unique_ptr<Rows> rows_;
    float scroll_ = 0;
};

/// A tooltip box with a wrapped paragraph that ignores the mouse.
class Tooltip : public kit::Frame {
public:
    explicit Tooltip(std::string text);
    void draw(kit::Canvas& canvas) override;

private:
    std::string text_;
};

} // namespace kitshot
