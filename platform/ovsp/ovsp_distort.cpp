/*
 * Per-sample entry points of both shapers, each applying its templated curve.
 */
#include "platform/ovsp/ovsp_distort.h"

float ovsp_distort_parabolic::process(float in) noexcept {
    return curve(in);
}

float ovsp_distort_cubic_sigmoid::process(float in) noexcept {
    return curve(in);
}
