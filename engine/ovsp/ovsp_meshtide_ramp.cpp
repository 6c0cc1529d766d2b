#include "engine/ovsp/ovsp_meshtide_ramp.h"

#include "engine/ovsp/ovsp_convert.h"

#include <algorithm>

namespace ovsp_meshtide {

void LinearRamp::setTimes(float seconds, float rate) noexcept {
    upTime = downTime = seconds;
    upSteps = downSteps = std::max(1, ovsp_to_int(static_cast<double>(seconds) * rate));
    if (current != target) {
        remaining = upSteps;
        step = (target - current) / static_cast<float>(remaining);
    }
}

float LinearRamp::next(float x) noexcept {
    if (x != target) {
        target = x;
        if (current > x)
            remaining = downSteps;
        else if (x > current)
            remaining = upSteps;
        if (remaining > 0) step = (x - current) / static_cast<float>(remaining);
    }
    float result = x;
    if (remaining > 0) {
        current += step;
        --remaining;
        result = current;
    }
    output = result;
    return result;
}

} // namespace ovsp_meshtide
