// The storm picture: a swirling cylinder of glowing particles seen through a turning camera,
// over a drifting fog. The particles are projected once per frame. Discs a few cells wide and
// more on the shader quad's grid are drawn on that grid, which the quad blends with the fog,
// tone-maps and vignettes; smaller ones (the sharp plane's points among them) would turn into
// blocks there, so they are kept as points that the view draws at full resolution over the quad.
#pragma once

#include "platform/gui/graphics/color.h"

#include <cmath>
#include <vector>

namespace zorvalinth {

struct Quaternion {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
};

// What moves the storm, once per frame.
struct StormInputs {
    float phase = 0.0f;     // turns the field; runs faster with energy
    float energy = 0.0f;    // 0..1: particles wobble
    float focus = 8.0f;     // distance of the sharp plane
    float flash = 0.0f;     // 0..1: two in five particles turn cool white
    float peak = 0.0f;      // output peak 0..1: brighter particles
    float intensity = 0.0f; // share of cells that hold a particle
    float time = 0.0f;      // seconds: drifts the fog
    Quaternion orientation; // camera attitude
};

class StormField {
public:
    // Distance from the axis beyond which no cell holds a particle (the occupancy threshold
    // falls below zero there).
    static constexpr float kOccupiedRadius = 6.5f;

    // Projects the particles for a picture of width x height device pixels onto a grid of
    // columns x rows cells (the shader quad's grid) and samples the fog.
    void render(const StormInputs& in, int width, int height, int columns, int rows);

    // The picture at (x, y), each -1..1 across the quad, at the grid's resolution.
    [[nodiscard]] kit::Color pixel(float x, float y) const;

    // A particle only a few grid cells wide: where it is (device pixels) and the light it adds
    // to the tone-mapped, vignetted picture there.
    struct Point {
        float x, y, radius;
        float r, g, b;
    };
    [[nodiscard]] const std::vector<Point>& points() const noexcept { return points_; }

    // Particles that reached the picture in the last render.
    [[nodiscard]] int drawnParticles() const noexcept { return drawn_; }

private:
    struct Rgb {
        float r, g, b;
    };

    void renderFog(const StormInputs& in, float aspect);
    void splat(float cx, float cy, float radius, Rgb light);
    void addPoint(float cx, float cy, float radius, Rgb light);
    void add(int column, int row, Rgb light, float amount);
    [[nodiscard]] float fogAt(float x, float y) const;

    int columns_ = 0;
    int rows_ = 0;
    float cellWidth_ = 1.0f; // device pixels per cell
    float cellHeight_ = 1.0f;
    int fogColumns_ = 0;
    int fogRows_ = 0;
    float gain_ = 2.95f;
    int drawn_ = 0;
    std::vector<Rgb> light_;
    std::vector<float> fog_;
    std::vector<Point> points_;
};

[[nodiscard]] inline float fastFloor(float x) noexcept {
    const float t = float(int(x));
    return t - float(t > x); // arithmetic, not a branch: the sign is random across a pixel
}

// sin(x) by a polynomial after range reduction; about 1e-3 absolute error. Cheap enough for the
// storm's hashes and noise, and free of branches. Arguments stay well inside the int range.
[[nodiscard]] inline float fastSin(float x) noexcept {
    constexpr float kInvTwoPi = 0.15915494f;
    float r = x * kInvTwoPi;
    r -= fastFloor(r + 0.5f);                           // -0.5..0.5 turns
    const float y = 8.0f * r - 16.0f * r * std::abs(r); // parabola through zeros and peaks
    return 0.225f * (y * std::abs(y) - y) + y;
}

} // namespace zorvalinth
