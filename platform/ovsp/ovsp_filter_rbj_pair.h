#pragma once

#include "platform/ovsp/ovsp_filter_rbj.h"
#include "platform/ovsp/ovsp_reverb_lanes.h"

// ovsp_filter_rbj::step of two filters side by side, in lanes 0 and 1 of a vector (lanes 2 and
// 3 stay at zero). Each lane rounds as the scalar filter does, so the pair gives their bits.
class ovsp_filter_rbj_pair {
public:
    using Float4 = ovsp_reverb_lanes::Float4;

    ovsp_filter_rbj_pair(const ovsp_filter_rbj& a, const ovsp_filter_rbj& b) noexcept
        : b0{a.b0, b.b0}, b1{a.b1, b.b1}, b2{a.b2, b.b2}, a1{a.a1, b.a1}, a2{a.a2, b.a2},
          x1{a.x1, b.x1}, x2{a.x2, b.x2}, y1{a.y1, b.y1}, y2{a.y2, b.y2}, offset{a.denormalOffset,
                                                                                 b.denormalOffset} {
    }

    [[nodiscard]] Float4 step(const Float4& in) noexcept {
        const Float4 y = b0 * in + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = in;
        y2 = y1 + offset;
        y1 = y;
        offset = -offset;
        return y;
    }

    // Hands the states back to the filters the pair was made from.
    void save(ovsp_filter_rbj& a, ovsp_filter_rbj& b) const noexcept {
        save(0, a);
        save(1, b);
    }

    // Hands the state of the filter in `lane` (0 or 1) back to it.
    void save(int lane, ovsp_filter_rbj& f) const noexcept {
        f.x1 = x1[lane];
        f.x2 = x2[lane];
        f.y1 = y1[lane];
        f.y2 = y2[lane];
        f.denormalOffset = offset[lane];
    }

private:
    const Float4 b0, b1, b2, a1, a2;
    Float4 x1, x2, y1, y2, offset;
};
