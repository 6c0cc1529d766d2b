/*
 * Renders a particle storm into a coarse cell grid and a list of points, then tone-maps it per
 * pixel. render first fills a low-resolution fog field from layered value noise. It then walks two
 * jittered lattices, keeping particles inside a cylinder, turning and sinking them, and viewing
 * them from a camera set by the orientation quaternion through a barrel lens with depth of field.
 * Wide discs add their light to light_; narrow ones become points carrying their own toned light.
 * pixel and the points read the grid sizes, gain and fog that the last render left.
 */
#include "panels/StormField.h"

#include <algorithm>
#include <cmath>

namespace zorvalinth {

namespace {

struct Vec3 {
    float x, y, z;
};

Vec3 operator+(Vec3 a, Vec3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec3 operator-(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 operator*(Vec3 a, float k) {
    return {a.x * k, a.y * k, a.z * k};
}
float dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Smoothstep 3u² − 2u³: 0 at 0, 1 at 1, flat at both ends, 0.5 at 0.5.
float smooth(float u) {
    return u * u * (3.0f - 2.0f * u);
}
float clamp01(float u) {
    return std::clamp(u, 0.0f, 1.0f);
}
float fract(float u) {
    return u - fastFloor(u);
}
float hash(float v) {
    return fract(fastSin(v) * 43758.5f);
}

// Rotates v by the unit quaternion (c, w).
Vec3 rotate(Vec3 v, Vec3 c, float w) {
    // Quaternion rotation v + 2c × (c × v + w·v); negating c, as render does, gives the inverse
    // rotation.
    return v + cross(c, cross(c, v) + v * w) * 2.0f;
}

float valueNoise(float px, float py) {
    const float cx = fastFloor(px), cy = fastFloor(py);
    const float fx = smooth(px - cx), fy = smooth(py - cy);
    auto corner = [](float x, float y) { return hash(x * 127.1f + y * 311.7f); };
    const float a = corner(cx, cy), b = corner(cx + 1.0f, cy);
    const float c = corner(cx, cy + 1.0f), d = corner(cx + 1.0f, cy + 1.0f);
    // Bilinear blend of the four corner hashes with smoothed weights: fx = fy = 0 gives a, fx = 1,
    // fy = 0 gives b, and both at 1 give a + (b − a) + (c − a) + (a − b − c + d) = d.
    return a + (b - a) * fx + (c - a) * fy + (a - b - c + d) * fx * fy;
}

float fbm(float px, float py) {
    // Three octaves weighted 0.5, 0.3 and 0.2, which sum to 1; the fixed offsets keep the octaves
    // from sharing lattice corners.
    return 0.5f * valueNoise(px, py) + 0.3f * valueNoise(2.03f * px + 17.1f, 2.03f * py + 17.1f) +
           0.2f * valueNoise(4.01f * px + 41.7f, 4.01f * py + 41.7f);
}

constexpr float kHalfHeight = 4.5f;
constexpr float kNearest = 1.5f; // nothing nearer the camera than this is drawn
constexpr float kFarthest = 15.0f;
constexpr float kLens = 0.55f;   // tangent of the view per unit of the picture's height
constexpr float kBarrel = 0.09f; // barrel distortion
// Discs narrower than this radius in grid cells are drawn as points at full resolution.
constexpr float kPointCells = 3.0f;
// Fog samples per grid cell along each axis: the fog's finest detail spans many cells.
constexpr int kFogCellsPerSample = 6;

float discProfile(float d) {
    // Full brightness out to 0.75 of the radius, then a smooth fall to 0 at the rim; d = 0.875
    // gives 0.5.
    return d < 0.75f ? 1.0f : 1.0f - smooth(clamp01((d - 0.75f) * 4.0f));
}

// Picture position (q.x over the aspect, q.y) of camera-space direction v, inverting the lens's
// barrel distortion by a few fixed-point steps (it is mild across the picture).
bool project(Vec3 v, float aspect, float& x, float& y) {
    // Directions on or behind the camera plane are not projected.
    if (v.z <= 1e-4f) return false;
    const float ux = v.x / (v.z * kLens), uy = -v.y / (v.z * kLens);
    float qx = ux, qy = uy;
    // Solves q·(1 − kBarrel·|q|²) = u by iteration; u = (1, 0) reaches about 1.13 after four
    // steps.
    for (int i = 0; i < 4; ++i) {
        const float k = 1.0f - kBarrel * (qx * qx + qy * qy);
        // Too far out for the inverse to hold, so the point is dropped.
        if (k <= 0.2f) return false;
        qx = ux / k;
        qy = uy / k;
    }
    // Dividing by the aspect makes x span -1..1 across the width, as y does across the height.
    x = qx / aspect;
    y = qy;
    return true;
}

} // namespace

void StormField::render(const StormInputs& in, int width, int height, int columns, int rows) {
    // At least one column and row, so the cell sizes and indices below stay defined.
    columns_ = std::max(columns, 1);
    rows_ = std::max(rows, 1);
    light_.assign(std::size_t(columns_) * std::size_t(rows_), Rgb{0, 0, 0});
    points_.clear();
    drawn_ = 0;
    // Gain runs from 2.95 at a peak of 0 to 4.5 at a peak of 1.
    gain_ = 2.95f + 1.55f * std::clamp(in.peak, 0.0f, 1.0f);
    const float h = float(std::max(height, 1));
    const float aspect = float(std::max(width, 1)) / h;
    cellWidth_ = float(std::max(width, 1)) / float(columns_);
    cellHeight_ = h / float(rows_);
    renderFog(in, aspect);

    const Vec3 attitude{in.orientation.x, in.orientation.y, in.orientation.z};
    const Vec3 inverse = attitude * -1.0f;
    const float w = in.orientation.w;
    const Vec3 origin = rotate({0, 0, -8.0f}, attitude, w);
    const float sharpSize = 1.5f * 1.1f / h; // a sharp particle: a pixel and a half per unit depth
    const float wobble = 0.14f * in.energy;
    const float sink = 0.35f * in.phase;

    // Two interleaved lattices, the second shifted by half a cell; the field sinks through them.
    for (int k = 0; k < 2; ++k) {
        const float shift = 0.5f * float(k);
        // The y range is widened by the sink and the shift so cells that sink into the
        // ±kHalfHeight band are visited.
        const int lowY = int(std::floor(-kHalfHeight - sink - 1.0f + shift));
        const int highY = int(std::ceil(kHalfHeight - sink + shift));
        const int reach = int(std::ceil(kOccupiedRadius + shift));
        for (int cy = lowY; cy <= highY; ++cy)
            for (int cz = -reach; cz <= reach; ++cz)
                for (int cx = -reach; cx <= reach; ++cx) {
                    // Offsetting the second lattice by 37 on each axis gives it different hashes
                    // from the first.
                    const Vec3 m{float(cx) + 37.0f * float(k), float(cy) + 37.0f * float(k),
                                 float(cz) + 37.0f * float(k)};
                    const float hy = hash(dot(m, {127.1f, 311.7f, 74.7f}));
                    const float hz = hash(dot(m, {269.5f, 183.3f, 246.1f}));
                    const float hx = hash(dot(m, {113.5f, 271.9f, 124.6f}));
                    const Vec3 wob{fastSin(6.2831f * hy + 4.1f * in.phase),
                                   fastSin(6.2831f * hz + 3.3f * in.phase),
                                   fastSin(6.2831f * hx + 3.7f * in.phase)};
                    // Each particle lies between 0.22 and 0.78 into its cell from the hashes, plus
                    // a wobble that scales with energy.
                    const Vec3 at = Vec3{float(cx), float(cy), float(cz)} -
                                    Vec3{shift, shift, shift} + Vec3{0.22f, 0.22f, 0.22f} +
                                    Vec3{hx, hy, hz} * 0.56f + wob * wobble;
                    const float rho = std::sqrt(at.x * at.x + at.z * at.z);
                    if (rho > kOccupiedRadius) continue;
                    // Occupancy falls off outwards.
                    const float th =
                        in.intensity * (1.0f - smooth(clamp01((rho - 4.5f) * 0.5f))) - 0.06f;
                    // With intensity 0.5 and rho 3, th is 0.44; hy 0.47 gives presence 0.5, and hy
                    // at or above 0.50 gives none.
                    const float presence = 1.0f - smooth(clamp01((hy - th) / 0.06f));
                    if (presence <= 0.0f) continue;

                    // Back into the world: the inner field turns faster, and it sinks.
                    const float angle = (1.1f / (rho + 0.7f) + 0.25f) * in.phase;
                    const float sa = std::sin(angle), ca = std::cos(angle);
                    const Vec3 p{at.x * ca + at.z * sa, at.y + sink, -at.x * sa + at.z * ca};
                    if (std::abs(p.y) > kHalfHeight) continue;
                    const Vec3 v = rotate(p - origin, inverse, w);
                    const float z = std::sqrt(dot(v, v));
                    // The limits apply to the distance from the camera, not to depth along z.
                    if (z < kNearest || z > kFarthest) continue;
                    float x = 0.0f, y = 0.0f;
                    // A 1.2 margin keeps discs whose centres lie just outside the picture.
                    if (!project(v, aspect, x, y) || std::abs(x) > 1.2f || std::abs(y) > 1.2f)
                        continue;

                    // Depth of field: a particle away from the sharp plane grows and dims.
                    const float blur = 0.32f * std::min(0.2f * std::abs(z - in.focus), 1.0f);
                    const float pix = sharpSize * z;
                    const float r = std::max(pix, blur);
                    // A sharp particle keeps weight 1; one spread to twice its sharp size gets
                    // 0.06 + 0.94 × 0.5^1.4 ≈ 0.42.
                    const float weight = 0.06f + 0.94f * std::pow(pix / r, 1.4f);
                    // Full strength up to distance 8, none by 15.
                    const float fade = 1.0f - smooth(clamp01((z - 8.0f) / 7.0f));
                    // Only particles with hz at least 0.6 take the flash tint.
                    const float e = hz >= 0.6f ? in.flash : 0.0f;
                    const float amount = fade * weight * presence * (0.55f + 0.35f * hx);
                    if (amount <= 0.0f) continue;
                    const Rgb colour{(1.0f - 0.5f * e) * amount, (0.9f + 0.02f * e) * amount,
                                     (0.74f + 0.21f * e) * amount};
                    // r / (kLens·z) is the fraction of the picture's half-height, so multiplying
                    // by rows/2 gives cells.
                    const float radiusCells = r / (kLens * z) * 0.5f * float(rows_);
                    splat((x + 1.0f) * 0.5f * float(columns_), (y + 1.0f) * 0.5f * float(rows_),
                          radiusCells, colour);
                    ++drawn_;
                }
    }
}

void StormField::renderFog(const StormInputs& in, float aspect) {
    // With 60 columns this gives 12 samples; the +2 keeps at least two, so the divisions below and
    // fogAt's corner reads stay valid.
    fogColumns_ = columns_ / kFogCellsPerSample + 2;
    fogRows_ = rows_ / kFogCellsPerSample + 2;
    fog_.resize(std::size_t(fogColumns_) * std::size_t(fogRows_));
    const float t = in.time;
    for (int j = 0; j < fogRows_; ++j) {
        const float y = float(j) / float(fogRows_ - 1) * 2.0f - 1.0f;
        for (int i = 0; i < fogColumns_; ++i) {
            // Scaling by the aspect keeps the noise from stretching across a wide picture.
            const float qx = (float(i) / float(fogColumns_ - 1) * 2.0f - 1.0f) * aspect;
            fog_[std::size_t(j * fogColumns_ + i)] =
                1.0f +
                0.72f * (fbm(1.6f * qx + 0.035f * t, -1.6f * y - 0.021f * t) +
                         0.5f * fbm(4.32f * qx - 0.0595f * t, -4.32f * y - 0.035f * t) - 0.75f);
        }
    }
}

// A disc of the given radius (cells) around (cx, cy) in cell coordinates. A disc only a few
// cells wide becomes a point: on the scaled-up grid it would show as a square or a cross.
void StormField::splat(float cx, float cy, float radius, Rgb light) {
    // Below kPointCells the disc becomes a point and leaves light_ unchanged.
    if (radius < kPointCells) {
        addPoint(cx, cy, radius, light);
        return;
    }
    // The disc's bounding box is clipped to the grid.
    const int left = std::max(0, int(std::floor(cx - radius)));
    const int right = std::min(columns_ - 1, int(std::ceil(cx + radius)));
    const int top = std::max(0, int(std::floor(cy - radius)));
    const int bottom = std::min(rows_ - 1, int(std::ceil(cy + radius)));
    const float inverse = 1.0f / radius;
    for (int row = top; row <= bottom; ++row) {
        // Distances are taken at cell centres in units of the radius.
        const float dy = (float(row) + 0.5f - cy) * inverse;
        for (int column = left; column <= right; ++column) {
            const float dx = (float(column) + 0.5f - cx) * inverse;
            const float d = std::sqrt(dx * dx + dy * dy);
            if (d < 1.0f) add(column, row, light, discProfile(d));
        }
    }
}

// The point's light as the quad would show it: tone-mapped over the fog there, less the fog's
// own tone, so that drawn additively over the quad it gives the lit picture.
void StormField::addPoint(float cx, float cy, float radius, Rgb light) {
    // Cell coordinates back to picture coordinates -1..1.
    const float x = cx / float(columns_) * 2.0f - 1.0f;
    const float y = cy / float(rows_) * 2.0f - 1.0f;
    if (std::abs(x) > 1.05f || std::abs(y) > 1.05f) return;
    const float fog = fogAt(x, y);
    const float vignette = 1.0f - 0.375f * smooth(clamp01((x * x + y * y - 0.3f) / 1.15f));
    auto lift = [&](float particle, float haze) {
        const float under = fog * haze;
        const float over = gain_ * particle + under;
        // A point's value is the toned sum of particle and fog less the toned fog alone, with the
        // same curve and vignette as pixel.
        return vignette * (over / (1.0f + 0.225f * over) - under / (1.0f + 0.225f * under));
    };
    // Position and radius are turned into pixels by the cell sizes.
    points_.push_back({cx * cellWidth_, cy * cellHeight_, radius * cellHeight_,
                       lift(light.r, 0.105f), lift(light.g, 0.105f), lift(light.b, 0.058f)});
}

void StormField::add(int column, int row, Rgb light, float amount) {
    if (column < 0 || row < 0 || column >= columns_ || row >= rows_) return;
    Rgb& cell = light_[std::size_t(row * columns_ + column)];
    cell.r += light.r * amount;
    cell.g += light.g * amount;
    cell.b += light.b * amount;
}

float StormField::fogAt(float x, float y) const {
    // Before any render the fog is a flat 1.
    if (fog_.empty()) return 1.0f;
    const float fx = clamp01((x + 1.0f) * 0.5f) * float(fogColumns_ - 1);
    const float fy = clamp01((y + 1.0f) * 0.5f) * float(fogRows_ - 1);
    // The index stops one sample short of the last, so f[1] and the row below stay in the field;
    // at x = 1 this gives ax = 1.
    const int i = std::min(int(fx), fogColumns_ - 2), j = std::min(int(fy), fogRows_ - 2);
    const float ax = fx - float(i), ay = fy - float(j);
    const float* f = &fog_[std::size_t(j * fogColumns_ + i)];
    const float top = f[0] + (f[1] - f[0]) * ax;
    const float bottom = f[fogColumns_] + (f[fogColumns_ + 1] - f[fogColumns_]) * ax;
    return top + (bottom - top) * ay;
}

kit::Color StormField::pixel(float x, float y) const {
    Rgb c{0, 0, 0};
    if (!light_.empty()) {
        // Nearest cell, clamped to the grid.
        const int column = std::clamp(int((x + 1.0f) * 0.5f * float(columns_)), 0, columns_ - 1);
        const int row = std::clamp(int((y + 1.0f) * 0.5f * float(rows_)), 0, rows_ - 1);
        c = light_[std::size_t(row * columns_ + column)];
    }
    const float fog = fogAt(x, y);
    const float vignette = 1.0f - 0.375f * smooth(clamp01((x * x + y * y - 0.3f) / 1.15f));
    auto tone = [&](float particle, float haze) {
        // Tone curve c / (1 + 0.225c), which approaches about 4.44; the vignette is 1 while x² +
        // y² ≤ 0.3 and 0.625 from 1.45 outwards.
        const float col = gain_ * particle + fog * haze;
        return vignette * col / (1.0f + 0.225f * col);
    };
    // Blue gets less fog haze than red and green.
    return {tone(c.r, 0.105f), tone(c.g, 0.105f), tone(c.b, 0.058f), 1.0f};
}

} // namespace zorvalinth
