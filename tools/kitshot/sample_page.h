// The kit's sample page: a frame tree with every kind of control, for kitshot and the tests.
#pragma once

#include "platform/gui/ui/frame.h"

#include <memory>

namespace kitshot {

/// The sample page, laid out for kWidth x kHeight logical units; it owns every frame in it.
class SamplePage : public kit::Frame {
public:
    static constexpr float kWidth = 960;
    static constexpr float kHeight = 600;

    SamplePage();
    ~SamplePage() override;
    void draw(kit::Canvas& canvas) override;
    void resized() override;

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

} // namespace kitshot
