/*
 * Converts a glide time into a step count and restarts any glide under way over that count.
 */
#include "engine/ovsp/ovsp_meshtide_ramp.h"

#include "engine/ovsp/ovsp_convert.h"

#include <algorithm>

namespace ovsp_meshtide {

void LinearRamp::setTimes(float seconds, float rate) noexcept {
    upTime = downTime = seconds;
    upSteps = downSteps = std::max(1, ovsp_to_int(static_cast<double>(seconds) * rate));
    if (current != target) {
        // A downward glide also restarts with upSteps; both counts are equal here.
        remaining = upSteps;
        step = (target - current) / static_cast<float>(remaining);
    }
}

} // namespace ovsp_meshtide
