#pragma once

#include "platform/gui/ui/frame.h"

namespace ovinstaller {

// A viewport with a vertical scroll bar: frames put into content() scroll with the wheel or a
// drag of the bar; the range follows the lowest edge of the content's frames, measured again on
// every layout and scroll.
class ScrollableFrame : public kit::Frame {
public:
    ScrollableFrame();

    [[nodiscard]] kit::Frame& content() { return content_; }
    // Where the bar lies, relative to this frame.
    void setScrollBarBounds(const kit::Bounds& bounds);
    // Call after the content's frames changed their bounds.
    void updateScrollRange();

    [[nodiscard]] float scrollPosition() const { return position_; }
    [[nodiscard]] float maximumScroll() const;
    void setScrollPosition(float position);

    void resized() override;
    bool mouseWheel(const kit::MouseEvent& event) override;

private:
    class Bar : public kit::Frame {
    public:
        explicit Bar(ScrollableFrame& owner) : owner_(owner) {}
        void draw(kit::Canvas& canvas) override;
        void mouseDown(const kit::MouseEvent& event) override;
        void mouseDrag(const kit::MouseEvent& event) override;

    private:
        ScrollableFrame& owner_;
        float grabY_ = 0;
        float grabPosition_ = 0;
    };

    [[nodiscard]] float contentBottom() const;

    kit::Frame content_;
    Bar bar_{*this};
    float position_ = 0;
};

} // namespace ovinstaller
