#include "installer/ui/HeaderBar.h"

#include "installer/ui/InstallerResources.h"

#include <algorithm>
#include <cmath>

namespace ovinstaller {
namespace {

constexpr float kMakerLogoAspect = 7.633588f; // width / height of the maker's logo
constexpr float kMakerLogoInkEnd = 0.91095f;  // where its ink ends, as part of its width
// Logical pixels per evaluated cell at best: the light is soft, so a denser display needs no
// finer grid, only the upscaling to its pixels.
constexpr int kShaderDivisor = 8;
constexpr double kShaderBudgetMs = 1.0; // per frame; the kit coarsens the grid past it

} // namespace

ShaderQuad::ShaderQuad(kit::ShaderFunction function) : shader_(std::move(function)) {
    shader_.setResolutionDivisor(kShaderDivisor);
    shader_.setFrameBudgetMs(kShaderBudgetMs);
}

void ShaderQuad::draw(kit::Canvas& canvas) {
    const int divisor = std::max(1, int(std::lround(kShaderDivisor * canvas.dpiScale())));
    if (divisor != divisor_) {
        divisor_ = divisor;
        shader_.setResolutionDivisor(divisor);
    }
    canvas.setColor(0xffffffff);
    canvas.shader(shader_, 0, 0, width(), height());
    redraw();
}

void HeaderBar::Band::draw(kit::Canvas& canvas) {
    canvas.setColor(0xcc111111);
    canvas.fill();
}

kit::Color headerShade(const kit::ShaderPixel& p) {
    const float t = p.time * 0.12f;
    const float aspect = p.width / std::max(p.height, 1.0f);
    const float x = p.x * aspect;
    const float wave = std::sin(x * 0.9f + t * 1.7f + std::sin(p.y * 1.3f - t) * 1.2f) +
                       std::sin(x * 0.45f - t * 1.1f + p.y * 0.8f);
    // A soft light that wanders across the upper half.
    const float cx = std::sin(t * 0.8f) * aspect * 0.6f;
    const float dx = x - cx;
    const float dy = p.y + 0.35f;
    const float glow = std::exp(-(dx * dx * 0.25f + dy * dy * 1.6f));
    const float light = std::clamp(0.18f + 0.08f * wave + 0.45f * glow, 0.0f, 1.0f);
    const float fade = std::clamp(1.1f - 0.55f * (p.y + 1.0f), 0.25f, 1.0f);
    const float v = light * fade;
    return {0.045f + 0.20f * v, 0.055f + 0.62f * v, 0.062f + 0.63f * v, 1.0f};
}

HeaderBar::HeaderBar(const std::string&, const std::string& subtitle,
                     const std::string& toolVersion) {
    // The background runs 14 % of the width below the header; the header clips it.
    setMasked(true);
    productLogo_.load(resources::logo_svg.data, resources::logo_svg.size);
    productLogo_.setAlignment(kit::SvgAlignment::Left);
    makerLogo_.load(resources::logo_ostrova_svg.data, resources::logo_ostrova_svg.size);
    makerLogo_.setFillTint(kit::Color(0xffe0e0e0));
    for (kit::Frame* still :
         std::initializer_list<kit::Frame*>{&backgroundQuad_, &band_, &productLogo_, &makerLogo_})
        still->setIgnoresMouseEvents(true, false);
    subtitleLabel_.setText(subtitle);
    subtitleLabel_.setColor(0xff8c8c8c);
    subtitleLabel_.setJustification(1);
    toolVersionLabel_.setText(toolVersion);
    toolVersionLabel_.setColor(0xff8c8c8c);
    toolVersionLabel_.setJustification(2);
    addChild(&backgroundQuad_);
    addChild(&band_);
    addChild(&productLogo_);
    addChild(&makerLogo_);
    addChild(&subtitleLabel_);
    addChild(&toolVersionLabel_);
}

void HeaderBar::resized() {
    const float a = width() / 100;
    const float logoHeight = 26 * a / kMakerLogoAspect;
    const float line = 4 * a + logoHeight + 0.8f * a;
    backgroundQuad_.setBounds(0, 0, width(), height() + 14 * a);
    band_.setBounds(0, 0, width(), 14 * a);
    makerLogo_.setBounds(96 * a - kMakerLogoInkEnd * 26 * a, 4 * a, 26 * a, logoHeight);
    productLogo_.setBounds(4 * a, 3.2f * a, 60 * a, 4.6f * a);
    toolVersionLabel_.setBounds(4 * a, line, 92 * a, 2.6f * a);
    toolVersionLabel_.setFontSize(2 * a);
    subtitleLabel_.setBounds(4 * a, line, 92 * a, 2.6f * a);
    subtitleLabel_.setFontSize(2.4f * a);
}

} // namespace ovinstaller
