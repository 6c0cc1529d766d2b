#pragma once

#include "platform/gui/graphics/text.h"
#include "platform/gui/ui/frame.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ovinstaller {

// One dot of the install page's sphere.
struct Particle {
    float position[3];          // on the unit sphere
    float axis[3];              // unit rotation axis
    float axisCrossPosition[3]; // axis x position
    float axisDotPosition;      // axis . position
    float wobble;               // back-and-forth amplitude in radians; 0 turns continuously
    float speed;                // radians per second
    float phase;                // 0..2 pi
    float radiusScale;          // distance from the centre relative to the sphere's radius
};

// The full-window page of an install job: a turning sphere of glowing dots while it runs; on
// success the sphere collapses and "Success!" fades in, on failure the dots flash red and
// scatter and the message fades in. UI thread only.
class InstallPage : public kit::Frame {
public:
    static constexpr int kParticleCount = 1160;
    static constexpr int kSphereDots = 900;

    InstallPage();

    void showInstalling();
    // While installing, what the install waits for, under "Installing..."; empty for nothing.
    void showWaiting(const std::string& line);
    void showSuccess(const std::string& message);
    void showFailure(const std::string& message);
    // Seconds since showInstalling.
    [[nodiscard]] double secondsShown() const;

    [[nodiscard]] int mode() const { return mode_; }
    [[nodiscard]] const std::vector<Particle>& particles() const { return particles_; }
    [[nodiscard]] std::string statusText() const { return statusText_.utf8(); }
    [[nodiscard]] std::string resultText() const { return resultText_.utf8(); }

    void draw(kit::Canvas& canvas) override;

private:
    struct Dot {
        float x, y, size;
    };
    struct Look; // the mode's animation values at one moment

    [[nodiscard]] Look lookAt(double sinceShown, double sinceResult) const;
    void drawSphere(kit::Canvas& canvas, const Look& look, float t);
    void drawTexts(kit::Canvas& canvas, const Look& look);

    std::vector<Particle> particles_;
    std::array<std::vector<Dot>, 8> depthBuckets_;
    kit::Text statusText_;
    kit::Text resultText_;
    int mode_ = 0;
    std::int64_t shownAt_ = 0;
    std::int64_t resultAt_ = 0;
};

} // namespace ovinstaller
