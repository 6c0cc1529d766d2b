#include "panels/ZorvWeb.h"

#include "core/MeterSource.h"
#include "core/MidiActivity.h"
#include "platform/gui/graphics/canvas.h"

#include <algorithm>
#include <cmath>

namespace zorvalinth {

namespace {

constexpr float kTwoPi = 6.2831853f;
constexpr float kShell = 0.72f;
constexpr float kSpacingFactor = 1.6f;

float length(float x, float y, float z) {
    return std::sqrt(x * x + y * y + z * z);
}

float unitOf(std::uint32_t x) {
    return float(x >> 8) * (1.0f / 16777216.0f);
}

} // namespace

ZorvWeb::ZorvWeb(const MeterSource& meters, const MidiActivity& activity)
    : ScaledFrame("zorv_web"), meters_(meters), activity_(activity) {
    setIgnoresMouseEvents(true, false);
    reseed();
}

void ZorvWeb::setEyeCandy(int level) {
    level = std::clamp(level, 0, 2);
    if (level == level_) return;
    level_ = level;
    if (level_ > 0) reseed();
    applyTimer();
    redraw();
}

void ZorvWeb::visibilityChanged() {
    applyTimer();
}

void ZorvWeb::applyTimer() {
    if (isVisible() && level_ > 0)
        start(kIntervalMs);
    else
        stop();
}

std::uint32_t ZorvWeb::nextRandom() {
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    return rng_;
}

float ZorvWeb::uniform() {
    return unitOf(nextRandom());
}

ZorvWeb::Vec ZorvWeb::randomDirection() {
    const std::uint32_t before = rng_;
    const float z = 2.0f * uniform() - 1.0f;
    const float phi = kTwoPi * unitOf(before);
    const float r = std::sqrt(std::max(1.0f - z * z, 0.0f));
    return {std::cos(phi) * r, std::sin(phi) * r, z};
}

void ZorvWeb::reseed() {
    nodes_.clear();
    edges_.clear();
    degree_.clear();
    const Vec axis = randomDirection();
    auto along = [&](Vec d) { return d.x * axis.x + d.y * axis.y + d.z * axis.z; };
    auto onShell = [&](Vec d) {
        const float rho = kShell * (1.0f + 0.16f * (2.0f * uniform() - 1.0f));
        return Vec{d.x * rho, d.y * rho, d.z * rho};
    };

    Vec first{0, 0, -kShell};
    for (int attempt = 0; attempt < 64; ++attempt) {
        const Vec d = randomDirection();
        if (along(d) >= 0.96f) {
            first = onShell(d);
            break;
        }
    }
    nodes_.push_back(first);

    const int strand = level_ > 0 ? kStrandLength : 0;
    for (int n = 1; n < strand; ++n) {
        const Vec prev = nodes_.back();
        const float pl = std::max(length(prev.x, prev.y, prev.z), 1e-6f);
        const Vec d{prev.x / pl, prev.y / pl, prev.z / pl};
        Vec candidate = d;
        for (int attempt = 0; attempt < 48; ++attempt) {
            const float vx = unitOf(rng_) - 0.5f;
            const float vy = uniform() - 0.5f;
            const float vz = uniform() - 0.5f;
            const float k = vx * d.x + vy * d.y + vz * d.z;
            const Vec v{vx - k * d.x, vy - k * d.y, vz - k * d.z};
            const float vl = length(v.x, v.y, v.z);
            if (vl < 1e-6f) continue;
            const Vec c{d.x + 0.7f * v.x / vl, d.y + 0.7f * v.y / vl, d.z + 0.7f * v.z / vl};
            const float cl = length(c.x, c.y, c.z);
            const Vec unit{c.x / cl, c.y / cl, c.z / cl};
            if (along(unit) >= 0.96f) {
                candidate = unit;
                break;
            }
        }
        const Vec node = onShell(candidate);
        int nearest = 0;
        float best = 1e30f;
        for (int i = 0; i < int(nodes_.size()); ++i) {
            const Vec& o = nodes_[std::size_t(i)];
            const float dist = length(node.x - o.x, node.y - o.y, node.z - o.z);
            if (dist < best) {
                best = dist;
                nearest = i;
            }
        }
        nodes_.push_back(node);
        edges_.push_back({nearest, int(nodes_.size()) - 1, 0.95f * best, time_});
    }

    anchored_ = int(nodes_.size());
    degree_.assign(nodes_.size(), 0);
    for (const WebEdge& e : edges_) {
        ++degree_[std::size_t(e.a)];
        ++degree_[std::size_t(e.b)];
    }
    centre_ = {0, 0, 0};
    radius_ = kShell;
    stage_ = 0;
    stageStart_ = time_;
    fade_ = 1.0f;
}

bool ZorvWeb::grow() {
    const auto count = std::uint32_t(edges_.size());
    if (count < 2) return false;
    auto threadLength = [&](const WebEdge& e) {
        const Vec& a = nodes_[std::size_t(e.a)];
        const Vec& b = nodes_[std::size_t(e.b)];
        return length(b.x - a.x, b.y - a.y, b.z - a.z);
    };
    auto pointOn = [&](const WebEdge& e, float h) {
        const Vec& a = nodes_[std::size_t(e.a)];
        const Vec& b = nodes_[std::size_t(e.b)];
        return Vec{a.x + (b.x - a.x) * h, a.y + (b.y - a.y) * h, a.z + (b.z - a.z) * h};
    };

    std::size_t chosen = nextRandom() % count;
    for (int pick = 1; pick < 10; ++pick) {
        const std::size_t other = nextRandom() % count;
        if (threadLength(edges_[other]) > threadLength(edges_[chosen])) chosen = other;
    }
    const float h = 0.18f + 0.64f * uniform();
    const Vec p = pointOn(edges_[chosen], h);

    const WebEdge split = edges_[chosen];
    std::size_t partner = count;
    float partnerH = 0.0f;
    Vec q{};
    float best = 1e30f;
    for (int test = 0; test < 14; ++test) {
        const std::size_t index = nextRandom() % count;
        const WebEdge& e = edges_[index];
        if (index == chosen || e.a == split.a || e.a == split.b || e.b == split.a || e.b == split.b)
            continue;
        const float hp = 0.18f + 0.64f * uniform();
        const Vec candidate = pointOn(e, hp);
        const float dist = length(candidate.x - p.x, candidate.y - p.y, candidate.z - p.z);
        if (dist > 0.045f && dist < best) {
            best = dist;
            partner = index;
            partnerH = hp;
            q = candidate;
        }
    }
    if (partner == count || best > 0.6f) return false;

    const int pi = int(nodes_.size());
    const int qi = pi + 1;
    nodes_.push_back(p);
    nodes_.push_back(q);
    degree_.push_back(3);
    degree_.push_back(3);
    const WebEdge other = edges_[partner];
    edges_[chosen] = {split.a, pi, split.rest * h, split.born};
    edges_.push_back({pi, split.b, split.rest * (1.0f - h), split.born});
    edges_[partner] = {other.a, qi, other.rest * partnerH, other.born};
    edges_.push_back({qi, other.b, other.rest * (1.0f - partnerH), other.born});
    edges_.push_back({pi, qi, 0.65f * best, time_});
    return true;
}

void ZorvWeb::relax(float strength) {
    push_.assign(nodes_.size(), Vec{0, 0, 0});
    for (const WebEdge& e : edges_) {
        const Vec& a = nodes_[std::size_t(e.a)];
        const Vec& b = nodes_[std::size_t(e.b)];
        const Vec d{b.x - a.x, b.y - a.y, b.z - a.z};
        const float len = length(d.x, d.y, d.z);
        if (len < 1e-6f) continue;
        const float f = (len - e.rest) / len;
        Vec& pa = push_[std::size_t(e.a)];
        Vec& pb = push_[std::size_t(e.b)];
        pa = {pa.x + f * d.x, pa.y + f * d.y, pa.z + f * d.z};
        pb = {pb.x - f * d.x, pb.y - f * d.y, pb.z - f * d.z};
    }
    for (std::size_t i = std::size_t(anchored_); i < nodes_.size(); ++i) {
        const float k = strength / float(degree_[i] + 1);
        nodes_[i] = {nodes_[i].x + push_[i].x * k, nodes_[i].y + push_[i].y * k,
                     nodes_[i].z + push_[i].z * k};
    }
}

void ZorvWeb::step() {
    const float dt = float(kIntervalMs) / 1000.0f;
    time_ += dt;

    const float peak = std::max(meters_.peaks[0].load(std::memory_order_relaxed),
                                meters_.peaks[1].load(std::memory_order_relaxed));
    const float target = std::isfinite(peak) ? std::clamp(1.6f * peak, 0.0f, 1.0f) : 0.0f;
    energy_ += (target - energy_) * (target > energy_ ? 0.5f : 0.06f);

    pulse_ *= std::exp(-3.0f * dt);
    int budget = 10;
    const std::int32_t notes = activity_.noteOnCount.load(std::memory_order_relaxed);
    if (notes != lastNoteOns_) {
        lastNoteOns_ = notes;
        pulse_ = 1.0f;
        budget = 13;
    }

    if (stage_ == 0) {
        int grown = 0;
        for (int attempt = 0;
             attempt < 4 * budget && grown < budget && int(edges_.size()) < kMaxThreads; ++attempt)
            grown += grow() ? 1 : 0;
        if (int(edges_.size()) >= kMaxThreads) {
            stage_ = 1;
            stageStart_ = time_;
        }
    } else if (stage_ == 1) {
        if (time_ - stageStart_ > 90.0f) {
            stage_ = 2;
            stageStart_ = time_;
        }
    } else {
        fade_ = 1.0f - (time_ - stageStart_) / 3.0f;
        if (fade_ <= 0.0f) reseed();
    }

    relax(0.12f);
    yaw_ += (0.16f * energy_ + 0.03f + 0.05f * pulse_) * dt;
    spin_ += (energy_ + 1.0f) * 0.13f * dt;

    if (!nodes_.empty()) {
        Vec m{0, 0, 0};
        for (const Vec& n : nodes_)
            m = {m.x + n.x, m.y + n.y, m.z + n.z};
        const float inv = 1.0f / float(nodes_.size());
        m = {m.x * inv, m.y * inv, m.z * inv};
        distances_.resize(nodes_.size());
        for (std::size_t i = 0; i < nodes_.size(); ++i)
            distances_[i] = length(nodes_[i].x - m.x, nodes_[i].y - m.y, nodes_[i].z - m.z);
        const auto at = distances_.begin() + std::ptrdiff_t(nodes_.size() * 88 / 100);
        std::nth_element(distances_.begin(), at, distances_.end());
        centre_ = {centre_.x + (m.x - centre_.x) * 0.05f, centre_.y + (m.y - centre_.y) * 0.05f,
                   centre_.z + (m.z - centre_.z) * 0.05f};
        radius_ += (std::max(*at, 0.05f) - radius_) * 0.05f;
    }
    redraw();
}

void ZorvWeb::project(float width, float height) {
    const float tilt = 0.14f * std::sin(0.11f * time_);
    const float n = 1.05f / radius_;
    const float cy = std::cos(yaw_), sy = std::sin(yaw_), ct = std::cos(tilt), st = std::sin(tilt);
    screenX_.resize(nodes_.size());
    screenY_.resize(nodes_.size());
    depth_.resize(nodes_.size());
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
        const float phi = float((433 * i) % 1024) * 0.0061f;
        const Vec& node = nodes_[i];
        const float x = (node.x - centre_.x) * n + 0.006f * std::sin(0.31f * time_ + phi);
        const float y = (node.y - centre_.y) * n + 0.006f * std::sin(0.23f * time_ + 2.1f * phi);
        const float z = (node.z - centre_.z) * n + 0.006f * std::sin(0.27f * time_ + 3.3f * phi);
        const float x1 = x * cy - z * sy;
        const float z1 = x * sy + z * cy;
        const float y2 = y * ct - z1 * st;
        const float depth = y * st + z1 * ct;
        const float f = 3.0f / (depth + 3.0f);
        screenX_[i] = width / 2 + x1 * 0.72f * height * f;
        screenY_[i] = height / 2 + y2 * 0.72f * height * f;
        depth_[i] = depth;
    }
}

void ZorvWeb::draw(kit::Canvas& canvas) {
    if (level_ <= 0 || edges_.empty() || fade_ <= 0.0f) return;
    project(width(), height());
    if (level_ == 1)
        drawLines(canvas);
    else
        drawStipple(canvas);
}

void ZorvWeb::drawLines(kit::Canvas& canvas) const {
    const float w = width(), h = height();
    canvas.setColor(kit::Color(1.0f, 0.93f, 0.8f, 0.3f * fade_));
    for (const WebEdge& e : edges_) {
        if (time_ - e.born < 0.2f) continue;
        const auto a = std::size_t(e.a), b = std::size_t(e.b);
        if (std::max(screenX_[a], screenX_[b]) < 0 || std::min(screenX_[a], screenX_[b]) > w ||
            std::max(screenY_[a], screenY_[b]) < 0 || std::min(screenY_[a], screenY_[b]) > h)
            continue;
        canvas.line({screenX_[a], screenY_[a]}, {screenX_[b], screenY_[b]}, scale());
    }
}

void ZorvWeb::drawStipple(kit::Canvas& canvas) {
    const float w = width(), h = height(), s = scale();
    for (auto& bucket : buckets_)
        bucket.clear();
    const float focus = 0.5f * std::sin(spin_);
    const float spread = 1.0f + 1.2f * energy_;
    const float brightness = (1.0f + 0.35f * energy_) * fade_;
    auto blur = [s](float b) { return (9.0f * b * std::sqrt(b) + 0.65f) * s; };

    for (const WebEdge& e : edges_) {
        const auto ia = std::size_t(e.a), ib = std::size_t(e.b);
        const float ax = screenX_[ia], ay = screenY_[ia], bx = screenX_[ib], by = screenY_[ib];
        const float z1 = depth_[ia], z2 = depth_[ib];
        const float dx = bx - ax, dy = by - ay;
        const float len = std::sqrt(dx * dx + dy * dy);
        if (len < 0.5f) continue;
        const float age = time_ - e.born;
        const float appear = std::min(age / 0.8f, 1.0f);
        const float flash = age < 2.0f ? 1.0f - age / 2.0f : 0.0f;
        const float far = std::max(std::abs(z1 - focus), std::abs(z2 - focus));
        const float margin = blur(far) + 15.0f * far * spread * s;
        if (std::max(ax, bx) + margin < 0 || std::min(ax, bx) - margin > w ||
            std::max(ay, by) + margin < 0 || std::min(ay, by) - margin > h)
            continue;
        const float spacing =
            std::max(0.45f * blur(std::abs((z1 + z2) / 2 - focus)), kSpacingFactor * s);
        const int dots = std::max(2, int(len / spacing));
        const float nx = -dy / len, ny = dx / len;
        for (int j = 0; j < dots; ++j) {
            const float t = (float(j) + 0.2f + 0.6f * uniform()) / float(dots);
            const float b = std::abs(z1 + t * (z2 - z1) - focus);
            const float u2 = uniform(), u3 = uniform(), u4 = uniform();
            const float offset = (u2 + u3 + u4 - 1.5f) * 10.0f * b * spread * s;
            const float x = ax + t * dx + offset * nx, y = ay + t * dy + offset * ny;
            const float r = blur(b);
            const float u5 = uniform();
            if (x < -r || x > w + r || y < -r || y > h + r) continue;
            const float k = 0.65f * s / r;
            const float intensity =
                std::min(0.7f, (k * k * 0.7f * appear * brightness) / (2.4f * b * b + 1.0f));
            const int step = std::min(5, int(5.0f * std::sqrt(intensity / 0.7f) + 0.5f));
            if (step <= 0) continue;
            const int tint = std::clamp(
                int((0.5f * flash * pulse_ + 0.05f * (2.0f * u5 - 1.0f) + 0.06f) * 7.0f + 0.5f), 0,
                7);
            buckets_[std::size_t(tint + 8 * step)].push_back({x, y, r});
        }
    }
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
        const float off = std::abs(depth_[i] - focus);
        const float r = 1.1f * s;
        if (degree_[i] <= 2 || off > 0.15f || (1.0f - off / 0.15f) * fade_ < 0.4f) continue;
        if (screenX_[i] < -r || screenX_[i] > w + r || screenY_[i] < -r || screenY_[i] > h + r)
            continue;
        buckets_[8 * 5].push_back({screenX_[i], screenY_[i], r});
    }

    canvas.setBlendMode(kit::BlendMode::Add);
    for (int step = 1; step <= 5; ++step)
        for (int tint = 0; tint < 8; ++tint) {
            const auto& bucket = buckets_[std::size_t(tint + 8 * step)];
            if (bucket.empty()) continue;
            const float k = float(tint) / 7.0f;
            const float alpha = 0.7f * float(step * step) / 25.0f;
            canvas.setColor(
                kit::Color(1.0f - 0.45f * k, 0.93f + 0.02f * k, 0.8f + 0.15f * k, alpha));
            for (const Dot& d : bucket)
                canvas.fadeCircle(d.x - d.r, d.y - d.r, 2 * d.r, 0.9f * 2 * d.r);
        }
    canvas.setBlendMode(kit::BlendMode::Alpha);
}

} // namespace zorvalinth
