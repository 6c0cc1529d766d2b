#pragma once

#include "platform/ovsp/ovsp_filter_rbj.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <span>

// RBJ biquads on silence keep moving: the alternating anti-denormal offset drives their
// recursions, which settle into a short cycle of tiny values. A biquad near DC amplifies its own
// rounding greatly, so a history that differs in its last bit already changes what the filter
// later makes of sound; a pass over silence therefore steps such filters as processing would.
// Once the group's history comes back to one it had, the frames left only go round the cycle:
// `cycle` keeps the cycle's length for the next pass, which checks that it still holds.
class ovsp_rbj_silence {
public:
    static constexpr std::size_t kMaxFilters = 4;

    // `frames` frames of input 0 through each of `filters` (at most kMaxFilters), as step(0)
    // would take them.
    static void pass(std::span<ovsp_filter_rbj* const> filters, std::int64_t frames,
                     int& cycle) noexcept {
        if (frames <= 0) return;
        if (cycle > 0 && frames >= cycle) {
            const History start = history(filters);
            step(filters, cycle);
            frames -= cycle;
            if (history(filters) == start) {
                step(filters, frames % cycle);
                return;
            }
        }
        cycle = 0;
        History mark = history(filters);
        int sinceMark = 0;
        for (; frames > 0; --frames) {
            step(filters, 1);
            ++sinceMark;
            if (history(filters) == mark) {
                cycle = sinceMark;
                step(filters, (frames - 1) % cycle);
                return;
            }
            if (sinceMark == kLongestCycle) {
                mark = history(filters);
                sinceMark = 0;
            }
        }
    }

private:
    static constexpr int kLongestCycle = 64;

    // Each filter's history and offset, as bits.
    struct History {
        std::array<std::array<std::uint32_t, 5>, kMaxFilters> words{};
        bool operator==(const History&) const = default;
    };

    static History history(std::span<ovsp_filter_rbj* const> filters) noexcept {
        History h;
        for (std::size_t k = 0; k < filters.size() && k < kMaxFilters; ++k) {
            const ovsp_filter_rbj& f = *filters[k];
            const float fields[5] = {f.x1, f.x2, f.y1, f.y2, f.denormalOffset};
            std::memcpy(h.words[k].data(), fields, sizeof fields);
        }
        return h;
    }

    static void step(std::span<ovsp_filter_rbj* const> filters, std::int64_t frames) noexcept {
        for (; frames > 0; --frames)
            for (ovsp_filter_rbj* f : filters)
                static_cast<void>(f->step(0.0f));
    }
};
