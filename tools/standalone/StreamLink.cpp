/*
 * Passes each audio period to the renderer through an atomic state that goes shut, open,
 * stop-requested, shut. The inside_ flag lets the main thread tell when no period is still running
 * the renderer.
 */
#include "tools/standalone/StreamLink.h"

#include <algorithm>

namespace zvstandalone {

void StreamLink::process(float* left, float* right, unsigned frames, bool underflow,
                         const PeriodMidi& midi) noexcept {
    inside_.store(true);
    int state = state_.load();
    // While startRendering returns false, it is tried again at each period, and silence plays
    // meanwhile.
    if (state == kOpen && !rendering_) rendering_ = renderer_.startRendering();
    if (state == kStopRequested) {
        if (rendering_) renderer_.stopRendering();
        rendering_ = false;
        // If the main thread has already forced kShut, this exchange fails and changes nothing.
        state_.compare_exchange_strong(state, kShut);
    }
    if (state == kOpen && rendering_) {
        renderer_.render(left, right, frames, midi);
    } else {
        std::fill(left, left + frames, 0.0f);
        std::fill(right, right + frames, 0.0f);
    }
    periods_.fetch_add(1, std::memory_order_relaxed);
    if (underflow) underflows_.fetch_add(1, std::memory_order_relaxed);
    inside_.store(false);
}

void StreamLink::open() noexcept {
    state_.store(kOpen);
}

void StreamLink::requestStop() noexcept {
    int open = kOpen;
    state_.compare_exchange_strong(open, kStopRequested);
}

bool StreamLink::shut(bool force) noexcept {
    if (state_.load() != kShut) {
        if (!force) return false;
        state_.store(kShut);
    }
    // A forced shut may still find a period inside, so the caller asks again on a later turn.
    return !inside_.load();
}

} // namespace zvstandalone
