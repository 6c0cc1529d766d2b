#include "platform/ovsp/ovsp_morla_response.h"

#include "platform/ovsp/ovsp_morla_knobs.h"

#include <cmath>
#include <complex>
#include <limits>

namespace {

using Complex = std::complex<double>;

// Scaled (Smith) division, so a large x neither overflows nor loses the quotient. A zero
// denominator gives infinity over a non-zero numerator and NaN over zero.
Complex divide(Complex n, Complex d) {
    const double a = n.real(), b = n.imag(), c = d.real(), e = d.imag();
    if (c == 0 && e == 0) {
        const double inf = std::numeric_limits<double>::infinity();
        return (a == 0 && b == 0) ? Complex(std::nan(""), 0) : Complex(inf, 0);
    }
    if (std::abs(c) >= std::abs(e)) {
        const double r = e / c, den = c + e * r;
        return {(a + b * r) / den, (b - a * r) / den};
    }
    const double r = c / e, den = c * r + e;
    return {(a * r + b) / den, (b * r - a) / den};
}

} // namespace

double ovsp_morla_magnitude(int type, double x, double resonance) {
    const double q = resonance;
    const Complex s(0, x);
    const Complex p = divide(1.0, 1.0 + s); // one-pole low pass
    const Complex l = 1.0 - p;              // one-pole high pass
    const Complex p2 = p * p, p4 = p2 * p2;
    const Complex d = 1.0 + ovsp_morla::svfDamping(q) * s + s * s;
    const Complex ladder = 1.0 + ovsp_morla::ladderFeedback(q) * p4;
    const Complex sallenKey = 1.0 - ovsp_morla::sallenKeyFeedback(q) * l * l;
    const Complex korg35 = 1.0 - ovsp_morla::korg35Feedback(q) * p * l;
    switch (type) {
    case 0: // state variable low, high and band pass
        return std::abs(divide(1.0, d));
    case 1:
        return std::abs(divide(s * s, d));
    case 2:
        return std::abs(divide(s, d));
    case 3: // ladder low, band and high pass
        return std::abs(divide(p4, ladder));
    case 4:
        return std::abs(divide(4.0 * p2 * l * l, ladder));
    case 5:
        return std::abs(divide(l * l * l * l, ladder));
    case 6: // diode ladder
        return std::abs(divide(p4, 1.0 + ovsp_morla::diodeFeedback(q) * p4)) *
               ovsp_morla::diodeMakeup(q);
    case 7: // Sallen-Key low and high pass
        return std::abs(divide(p2, sallenKey));
    case 8:
        return std::abs(divide(l * l, sallenKey));
    case 9: // Korg-35 low pass
        return std::abs(divide(p2 * p, korg35));
    // The Korg-35 high pass mixes input - 2 x stage 1 + stage 2, and only stage 2 sits inside the
    // resonant loop; measured on the filter itself.
    case 10:
        return std::abs(1.0 - 2.0 * p + divide(p2, korg35));
    default:
        return 1;
    }
}
