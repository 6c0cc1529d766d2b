#pragma once

#include "core/ParameterDescriptor.h"

#include <array>
#include <string>
#include <vector>

namespace zorvalinth {

// The process-wide parameter table: 254 descriptors in their fixed order (host index order,
// preset order, state-chunk order; not id order). Built once on first use under thread-safe
// static initialisation and never changed, so pointers to its entries stay valid.
[[nodiscard]] const std::vector<ParameterDescriptor>& parameterDescriptors();
[[nodiscard]] std::vector<ParameterDescriptor> buildParameterDescriptors();

// Operator frequency ratios, the choices of Freq Ratio: 0.5, then 1 .. 18.
inline constexpr std::array<double, 19> kFrequencyRatios{0.5, 1,  2,  3,  4,  5,  6,  7,  8, 9,
                                                         10,  11, 12, 13, 14, 15, 16, 17, 18};
// The same as a vector.
[[nodiscard]] const std::vector<double>& frequencyRatios();
// "1" .. "10" and "Custom".
[[nodiscard]] const std::vector<std::string>& algorithmLabels();
// "Evil Pressa", "Murkline", "Halvane", "Meshtide", "Grindel", "Vortane"; empty otherwise.
[[nodiscard]] std::string effectName(int index);
// Upper-cases the first letter of every space-separated word, lower-cases the rest.
[[nodiscard]] std::string titleCase(const std::string& text);

inline constexpr int kEffectCount = 6;
inline constexpr int kParameterCount = 254;

} // namespace zorvalinth
