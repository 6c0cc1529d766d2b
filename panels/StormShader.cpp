#include "panels/StormShader.h"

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
Vec3 floor3(Vec3 a) {
    return {fastFloor(a.x), fastFloor(a.y), fastFloor(a.z)};
}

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
    return v + cross(c, cross(c, v) + v * w) * 2.0f;
}

float valueNoise(float px, float py) {
    const float cx = fastFloor(px), cy = fastFloor(py);
    const float fx = smooth(px - cx), fy = smooth(py - cy);
    auto corner = [](float x, float y) { return hash(x * 127.1f + y * 311.7f); };
    const float a = corner(cx, cy), b = corner(cx + 1.0f, cy);
    const float c = corner(cx, cy + 1.0f), d = corner(cx + 1.0f, cy + 1.0f);
    return a + (b - a) * fx + (c - a) * fy + (a - b - c + d) * fx * fy;
}

float fbm(float px, float py) {
    return 0.5f * valueNoise(px, py) + 0.3f * valueNoise(2.03f * px + 17.1f, 2.03f * py + 17.1f) +
           0.2f * valueNoise(4.01f * px + 41.7f, 4.01f * py + 41.7f);
}

constexpr int kSamples = 40;
constexpr float kFirstSample = 1.5f;
constexpr float kSampleStep = 0.3375f;
constexpr float kRadius = 7.5f;
constexpr float kHalfHeight = 4.5f;

// Beyond this distance from the axis no cell holds a particle (the occupancy threshold is below
// zero there), so samples outside it are not taken.
constexpr float kOccupiedRadius = 6.5f;

struct SampleRange {
    int first, last;
};

// The samples of the ray that fall inside the occupied part of the cylinder.
SampleRange occupiedSamples(Vec3 o, Vec3 rd) {
    float near = kFirstSample, far = kFirstSample + float(kSamples) * kSampleStep;
    const float a = rd.x * rd.x + rd.z * rd.z;
    const float c = o.x * o.x + o.z * o.z - kOccupiedRadius * kOccupiedRadius;
    if (a > 1e-9f) {
        const float b = o.x * rd.x + o.z * rd.z;
        const float disc = b * b - a * c;
        if (disc < 0.0f) return {0, -1};
        const float root = std::sqrt(disc);
        near = std::max(near, (-b - root) / a);
        far = std::min(far, (-b + root) / a);
    } else if (c > 0.0f) {
        return {0, -1};
    }
    if (std::abs(rd.y) > 1e-9f) {
        const float t0 = (-kHalfHeight - o.y) / rd.y, t1 = (kHalfHeight - o.y) / rd.y;
        near = std::max(near, std::min(t0, t1));
        far = std::min(far, std::max(t0, t1));
    } else if (std::abs(o.y) > kHalfHeight) {
        return {0, -1};
    }
    const float first = std::ceil((near - kFirstSample) / kSampleStep - 0.5f);
    const float last = std::floor((far - kFirstSample) / kSampleStep - 0.5f);
    return {int(std::max(first, 0.0f)), int(std::min(last, float(kSamples - 1)))};
}

struct Field {
    float phase, energy, focus, flash, intensity, pixelScale;
};

// Glowing particles along the ray (origin o, direction rd).
Vec3 particles(Vec3 o, Vec3 rd, const Field& f) {
    Vec3 sum{0, 0, 0};
    Vec3 lastCell[2] = {{1e9f, 1e9f, 1e9f}, {1e9f, 1e9f, 1e9f}};
    const SampleRange range = occupiedSamples(o, rd);
    for (int i = range.first; i <= range.last; ++i) {
        const float t = kFirstSample + (float(i) + 0.5f) * kSampleStep;
        const Vec3 p = o + rd * t;
        const float rho2 = p.x * p.x + p.z * p.z;
        if (rho2 > kRadius * kRadius || std::abs(p.y) > kHalfHeight) continue;
        const float rho = std::sqrt(rho2);
        // The inner field turns faster; the whole field sinks slowly.
        const float angle = (1.1f / (rho + 0.7f) + 0.25f) * f.phase;
        const float sa = fastSin(angle), ca = fastSin(angle + 1.5707963f);
        const Vec3 s{p.x * ca - p.z * sa, p.y - 0.35f * f.phase, p.x * sa + p.z * ca};
        const Vec3 dr{rd.x * ca - rd.z * sa, rd.y, rd.x * sa + rd.z * ca};
        const float th = f.intensity * (1.0f - smooth(clamp01((rho - 4.5f) * 0.5f))) - 0.06f;

        for (int k = 0; k < 2; ++k) {
            const float shift = 0.5f * float(k);
            const Vec3 c = floor3(s + Vec3{shift, shift, shift});
            const Vec3 seen = c - lastCell[k];
            if (std::abs(seen.x) + std::abs(seen.y) + std::abs(seen.z) < 0.5f) continue;
            lastCell[k] = c;
            const Vec3 m = c + Vec3{37.0f, 37.0f, 37.0f} * float(k);
            const float hy = hash(dot(m, {127.1f, 311.7f, 74.7f}));
            const float presence = 1.0f - smooth(clamp01((hy - th) / 0.06f));
            if (presence <= 0.0f) continue;
            const float hz = hash(dot(m, {269.5f, 183.3f, 246.1f}));
            const float hx = hash(dot(m, {113.5f, 271.9f, 124.6f}));
            const float wobble = 0.14f * f.energy;
            const Vec3 wob{fastSin(6.2831f * hy + 4.1f * f.phase),
                           fastSin(6.2831f * hz + 3.3f * f.phase),
                           fastSin(6.2831f * hx + 3.7f * f.phase)};
            const Vec3 at = c - Vec3{shift, shift, shift} + Vec3{0.22f, 0.22f, 0.22f} +
                            Vec3{hx, hy, hz} * 0.56f + wob * wobble;
            const Vec3 rel = at - s;
            const float along = dot(rel, dr);
            const float z = t + along;
            if (z < kFirstSample) continue;
            const Vec3 off = rel - dr * along;
            const float dist = std::sqrt(dot(off, off));
            // Depth of field: a particle away from the focal plane grows and dims.
            const float blur = 0.32f * std::min(0.2f * std::abs(z - f.focus), 1.0f);
            const float pix = 1.5f * f.pixelScale * z;
            const float r = std::max(pix, blur);
            if (dist >= r) continue;
            const float disc = 1.0f - smooth(clamp01((dist - 0.75f * r) / (0.25f * r)));
            const float weight = disc * (0.06f + 0.94f * std::pow(pix / r, 1.4f));
            const float fade = 1.0f - smooth(clamp01((z - 8.0f) / 7.0f));
            const float e = hz >= 0.6f ? f.flash : 0.0f;
            const Vec3 colour{1.0f - 0.5f * e, 0.9f + 0.02f * e, 0.74f + 0.21f * e};
            sum = sum + colour * (fade * weight * presence * (0.55f + 0.35f * hx));
        }
    }
    return sum;
}

} // namespace

kit::Color stormPixel(const kit::ShaderPixel& pixel) {
    const auto& v = pixel.values;
    const float aspect = pixel.width / std::max(pixel.height, 1.0f);
    const float qx = pixel.x * aspect, qy = pixel.y;
    const float barrel = 1.0f - 0.09f * (qx * qx + qy * qy);
    Vec3 d{0.55f * barrel * qx, -0.55f * barrel * qy, 1.0f};
    d = d * (1.0f / std::sqrt(dot(d, d)));
    const Vec3 attitude{v[1][0], v[1][1], v[1][2]};
    const float w = v[1][3];
    const Vec3 origin = rotate({0, 0, -8.0f}, attitude, w);
    const Vec3 ray = rotate(d, attitude, w);
    // The size of a sharp particle as a share of the height: one pixel's unless the owner asks
    // for larger ones (a coarse grid would lose particles smaller than its cells).
    const float onePixel = 1.1f / std::max(pixel.height, 1.0f);
    const float pixelScale = std::max(v[2][2], onePixel);
    const Field field{v[0][0], v[0][1], v[0][2], v[0][3], v[2][1], pixelScale};
    // Enlarged particles cover more of the picture; dim them so the storm keeps its exposure.
    const Vec3 c = particles(origin, ray, field) * std::sqrt(onePixel / pixelScale);

    const float t = pixel.time;
    const float fog =
        1.0f + 0.72f * (fbm(1.6f * qx + 0.035f * t, -1.6f * qy - 0.021f * t) +
                        0.5f * fbm(4.32f * qx - 0.0595f * t, -4.32f * qy - 0.035f * t) - 0.75f);
    const float gain = 2.95f + 1.55f * v[2][0];
    const float vignette =
        1.0f - 0.375f * smooth(clamp01((pixel.x * pixel.x + pixel.y * pixel.y - 0.3f) / 1.15f));
    auto tone = [&](float particle, float haze) {
        const float col = gain * particle + fog * haze;
        return vignette * col / (1.0f + 0.225f * col);
    };
    return {tone(c.x, 0.105f), tone(c.y, 0.105f), tone(c.z, 0.058f), 1.0f};
}

} // namespace zorvalinth
