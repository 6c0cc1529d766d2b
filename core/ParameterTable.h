#pragma once

#include "core/ParameterDescriptor.h"

#include <string>
#include <vector>

namespace zorvalinth {

// The process-wide parameter table: 254 descriptors in their fixed order (host index order,
// preset order, state-chunk order; not id order). Built once on first use under thread-safe
// static initialisation and never changed, so pointers to its entries stay valid.
[[nodiscard]] const std::vector<ParameterDescriptor>& parameterDescriptors();
[[nodiscard]] std::vector<ParameterDescriptor> buildParameterDescriptors();

// Operator frequency ratios: 0.5, then 1 .. 18.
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
