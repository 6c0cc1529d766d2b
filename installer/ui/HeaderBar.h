#pragma once

#include "installer/ui/Widgets.h"
#include "platform/gui/graphics/shader.h"
#include "platform/gui/ui/svg_frame.h"

#include <string>

namespace ovinstaller {

// A frame that runs a shader function over its bounds and draws again every display frame, so
// its time input advances. The kit evaluates it on the CPU at reduced resolution (cells of the
// same logical size at every density) within a frame-time budget.
class ShaderQuad : public kit::Frame {
public:
    explicit ShaderQuad(kit::ShaderFunction function);

    [[nodiscard]] kit::Shader& shader() { return shader_; }
    void draw(kit::Canvas& canvas) override;

private:
    kit::Shader shader_;
    int divisor_ = 0; // the device divisor set for the last density drawn at
};

// The header's background: slow teal light drifting over a dark ground, darkest at the bottom
// so the rows below stay apart.
[[nodiscard]] kit::Color headerShade(const kit::ShaderPixel& pixel);

// The band across the top of the window: animated background, dark strip, product and maker
// logos, and one line of small text (subtitle left, tool version right). No interaction.
class HeaderBar : public kit::Frame {
public:
    HeaderBar(const std::string& productName, const std::string& subtitle,
              const std::string& toolVersion);

    void resized() override;

    [[nodiscard]] ShaderQuad& backgroundQuad() { return backgroundQuad_; }

private:
    // The dark translucent strip under the logos.
    class Band : public kit::Frame {
    public:
        void draw(kit::Canvas& canvas) override;
    };

    ShaderQuad backgroundQuad_{headerShade};
    Band band_;
    kit::SvgFrame productLogo_;
    kit::SvgFrame makerLogo_;
    Label subtitleLabel_;
    Label toolVersionLabel_;
};

} // namespace ovinstaller
