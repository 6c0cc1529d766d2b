#pragma once

// The analogue prototypes of the voice filter's cores (ovsp_morla_filters), from the same
// resonance laws (ovsp_morla_knobs.h): the response the editor draws and the level model behind
// breeding hears. The filter itself departs from them where its one-sample loops and its
// saturators do. Any thread.

// |H(j x)| at x = frequency / cutoff of filter type 0..10 (the filter's numbering; any other type
// passes, 1) at resonance 0..1. Infinite at an exact pole, NaN where the numerator and the
// denominator both vanish.
[[nodiscard]] double ovsp_morla_magnitude(int type, double x, double resonance);
