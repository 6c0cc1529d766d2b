#include "installer/ui/InstallPage.h"

#include "installer/ui/InstallerFonts.h"
#include "platform/gui/graphics/clock.h"
#include "platform/gui/graphics/utf.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ovinstaller {
namespace {

constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;
constexpr float kTilt = 0.4f;
constexpr float kTextGrey = 0.88f;

float clamp01(double x) {
    return float(std::clamp(x, 0.0, 1.0));
}

// xorshift32; a draw is the top 24 bits as a fraction in [0, 1).
class Xorshift {
public:
    float next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return float(state_ >> 8) / 16777216.0f;
    }

private:
    std::uint32_t state_ = 0x2545F491u;
};

std::vector<Particle> makeParticles() {
    std::vector<Particle> particles(InstallPage::kParticleCount);
    Xorshift random;
    for (int i = 0; i < InstallPage::kParticleCount; ++i) {
        Particle& p = particles[size_t(i)];
        float* pos = p.position;
        if (i < InstallPage::kSphereDots) {
            const float y = 1 - 2 * (float(i) + 0.5f) / float(InstallPage::kSphereDots);
            const float rho = std::sqrt(1 - y * y);
            const float theta = 2.3999631f * float(i);
            pos[0] = rho * std::cos(theta), pos[1] = y, pos[2] = rho * std::sin(theta);
        } else {
            const float z = 2 * random.next() - 1;
            const float rho = std::sqrt(1 - z * z);
            const float phi = kTwoPi * random.next();
            pos[0] = rho * std::cos(phi), pos[1] = rho * std::sin(phi), pos[2] = z;
        }
        const float kz = 2 * random.next() - 1;
        const float rho = std::sqrt(1 - kz * kz);
        const float phi = kTwoPi * random.next();
        float* k = p.axis;
        k[0] = rho * std::cos(phi), k[1] = rho * std::sin(phi), k[2] = kz;
        p.axisCrossPosition[0] = k[1] * pos[2] - k[2] * pos[1];
        p.axisCrossPosition[1] = k[2] * pos[0] - k[0] * pos[2];
        p.axisCrossPosition[2] = k[0] * pos[1] - k[1] * pos[0];
        p.axisDotPosition = k[0] * pos[0] + k[1] * pos[1] + k[2] * pos[2];
        p.phase = kTwoPi * random.next();
        const float u = random.next();
        const float v = random.next();
        if (i < InstallPage::kSphereDots) {
            p.wobble = 0.07f * (u + 0.5f);
            p.speed = 1.6f * v + 0.8f;
            p.radiusScale = 1;
        } else {
            p.wobble = 0;
            p.speed = (0.5f * u + 0.2f) * (v < 0.5f ? -1.0f : 1.0f);
            p.radiusScale = 1 + 0.14f * random.next();
        }
    }
    return particles;
}

double secondsSince(std::int64_t ticks) {
    return double(kit::steadyNs() - ticks) * 1e-9;
}

} // namespace

struct InstallPage::Look {
    float intro;    // fade-in of the page
    float collapse; // e
    float scale;    // m
    float flash;    // f_l
    float scatter;  // h
    float sphereAlpha;
    float textAlpha;
    bool animating;
};

InstallPage::InstallPage() : particles_(makeParticles()) {
    for (kit::Text* text : {&statusText_, &resultText_}) {
        text->setJustification(justificationOf(16));
        text->setMultiLine(true);
    }
}

void InstallPage::showInstalling() {
    shownAt_ = kit::steadyNs();
    mode_ = 0;
    statusText_.setText(std::u32string(U"Installing..."));
    statusText_.setJustification(justificationOf(16));
    setVisible(true);
    redraw();
}

void InstallPage::showWaiting(const std::string& line) {
    if (mode_ != 0) return;
    statusText_.setText(kit::toUtf32(line.empty() ? "Installing..." : "Installing...\n" + line));
    redraw();
}

void InstallPage::showSuccess(const std::string& message) {
    resultAt_ = kit::steadyNs();
    mode_ = 1;
    resultText_.setText(kit::toUtf32(message));
    redraw();
}

void InstallPage::showFailure(const std::string& message) {
    resultAt_ = kit::steadyNs();
    mode_ = 2;
    statusText_.setText(kit::toUtf32(message));
    statusText_.setJustification(justificationOf(0));
    redraw();
}

double InstallPage::secondsShown() const {
    return secondsSince(shownAt_);
}

InstallPage::Look InstallPage::lookAt(double t, double d) const {
    Look look{clamp01(4 * t), 0, 1, 0, 0, 1, clamp01(4 * t), true};
    if (mode_ == 1) {
        look.collapse = clamp01(d / 0.8);
        look.scale = 1 - look.collapse * look.collapse * look.collapse;
        look.sphereAlpha = 1 - clamp01((d - 0.8) / 0.35);
        look.textAlpha = clamp01((d - 0.8) / 0.4);
        look.animating = d <= 1.2;
    } else if (mode_ == 2) {
        look.flash = clamp01(d / 0.3);
        const float g = 1 - clamp01((d - 0.3) / 1.1);
        look.scale = 1 - 0.12f * look.flash;
        look.scatter = 1 - g * g;
        look.sphereAlpha = (1 + 0.4f * look.flash * g) * g * g;
        look.textAlpha = clamp01((d - 0.75) / 0.4);
        look.animating = d <= 1.4;
    }
    return look;
}

void InstallPage::draw(kit::Canvas& canvas) {
    const double t = secondsShown();
    const Look look = lookAt(t, secondsSince(resultAt_));
    canvas.setColor(kit::Color(0.015f, 0.030f, 0.035f, look.intro));
    canvas.fillRect(0, 0, width(), height());
    if (look.sphereAlpha > 0) drawSphere(canvas, look, float(t));
    drawTexts(canvas, look);
    if (look.animating) redraw();
}

void InstallPage::drawSphere(kit::Canvas& canvas, const Look& look, float t) {
    const float u = width() / 100;
    const float cx = width() / 2;
    const float cy = 44 * u;
    const float spin = 2.5f * look.collapse * look.collapse + 0.3f * t;
    const float radius = 18 * u * look.scale;
    const float cosR = std::cos(spin), sinR = std::sin(spin);
    const float cosT = std::cos(kTilt), sinT = std::sin(kTilt);
    for (auto& bucket : depthBuckets_)
        bucket.clear();
    for (const Particle& p : particles_) {
        float a = p.speed * t + p.phase;
        if (p.wobble > 0) a = p.wobble * std::sin(a);
        const float c = std::cos(a), s = std::sin(a);
        const float breathe = (1 + 0.025f * std::sin(5 * p.phase + 1.7f * t)) * p.radiusScale;
        float q[3];
        for (int j = 0; j < 3; ++j)
            q[j] = (p.position[j] * c + p.axisCrossPosition[j] * s +
                    p.axis[j] * p.axisDotPosition * (1 - c)) *
                   breathe;
        const float x1 = q[0] * cosR - q[2] * sinR;
        const float z1 = q[2] * cosR + q[0] * sinR;
        const float y2 = q[1] * cosT - z1 * sinT;
        const float z2 = z1 * cosT + q[1] * sinT;
        const float near = clamp01((1.2 - z2) / 2.4);
        const float scatter = 1 + 2.6f * look.scatter * (0.8f * p.phase / kTwoPi + 0.6f);
        const float perspective = 3 / (std::max(z2 * look.scale * scatter, -2.1f) + 3);
        const int bucket = int(7 * near * near + 0.5f);
        depthBuckets_[size_t(bucket)].push_back({cx + scatter * x1 * radius * perspective,
                                                 cy + scatter * y2 * radius * perspective,
                                                 (0.18f + 0.22f * near) * u * perspective});
    }
    canvas.setBlendMode(kit::BlendMode::Add);
    const float f = look.flash;
    for (int pass = 0; pass < 2; ++pass) {
        for (int j = 0; j < 8; ++j) {
            const float level = (0.15f + 0.85f * float(j) / 7) * look.intro * look.sphereAlpha;
            const bool glow = pass == 0;
            canvas.setColor(
                glow ? kit::Color(1, 1 - 0.88f * f, 1 - 0.92f * f, clamp01(0.1 * level))
                     : kit::Color(1, 1 - 0.45f * f, 1 - 0.5f * f, clamp01(0.85 * level)));
            const float grow = glow ? 3.2f : 1.0f;
            for (const Dot& dot : depthBuckets_[size_t(j)]) {
                const float d = dot.size * grow;
                canvas.circle(dot.x - d / 2, dot.y - d / 2, d);
            }
        }
    }
    canvas.setBlendMode(kit::BlendMode::Alpha);
}

void InstallPage::drawTexts(kit::Canvas& canvas, const Look& look) {
    const float u = width() / 100;
    const float centreY = 44 * u;
    canvas.setColor(kit::Color(kTextGrey, kTextGrey, kTextGrey, look.textAlpha));
    if (mode_ == 0) {
        statusText_.setFont(regularFont(3.4f * u, canvas.dpiScale()));
        canvas.text(statusText_, 6 * u, 68 * u, 88 * u, 20 * u);
    } else if (mode_ == 1) {
        canvas.text("Success!", regularFont(7.5f * u, canvas.dpiScale()),
                    kit::Justification::Center, 0, centreY - 7.5f * u, width(), 15 * u);
        resultText_.setFont(regularFont(3.4f * u, canvas.dpiScale()));
        // Down to the link buttons, for the lines saying why a format went elsewhere.
        canvas.text(resultText_, 8 * u, centreY + 4.125f * u, 84 * u, 40 * u);
    } else {
        statusText_.setFont(regularFont(4.2f * u, canvas.dpiScale()));
        canvas.text(statusText_, 8 * u, centreY - 15 * u, 84 * u, 30 * u);
    }
}

} // namespace ovinstaller
