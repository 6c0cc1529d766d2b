/*
 * Sets a LinearRamp's glide length, in calls, from seconds and a sample rate, the same for both
 * directions.
 */
#include "platform/ovsp/ovsp_meshtide_ramp.h"

#include "platform/ovsp/ovsp_convert.h"

#include <algorithm>

namespace ovsp_meshtide {

void LinearRamp::setTimes(float seconds, float rate) noexcept {
    upTime = downTime = seconds;
    upSteps = downSteps =
        std::clamp(ovsp_to_int(static_cast<double>(seconds) * rate), 1, kMaxSteps);
    upInverse = downInverse = 1.0 / upSteps;
    // A glide under way restarts over the new count; for example, 0.01 s at 44100 Hz gives 441
    // steps.
    if (current != target) {
        remaining = upSteps;
        step = (target - current) / static_cast<float>(remaining);
    }
}

} // namespace ovsp_meshtide
