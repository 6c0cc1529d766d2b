#include "presets/ColourWords.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>

namespace zorvalinth {

namespace {

std::string lowerCase(std::string_view word) {
    std::string lower(word);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

} // namespace

WordLean wordLean(std::string_view word) {
    static constexpr std::array<std::pair<std::string_view, WordLean>, 13> kLeans{{
        {"bright", WordLean::Bright},
        {"brilliant", WordLean::Bright},
        {"shining", WordLean::Bright},
        {"airy", WordLean::Bright},
        {"dark", WordLean::Dark},
        {"shadowed", WordLean::Dark},
        {"dusky", WordLean::Dark},
        {"murky", WordLean::Dark},
        {"deep", WordLean::Dark},
        {"mellow", WordLean::Dark},
        {"low", WordLean::Low},
        {"sub", WordLean::Low},
        {"high", WordLean::High},
    }};
    const std::string lower = lowerCase(word);
    const auto found = std::find_if(kLeans.begin(), kLeans.end(),
                                    [&](const auto& lean) { return lean.first == lower; });
    return found == kLeans.end() ? WordLean::None : found->second;
}

bool leanHeardAlone(std::string_view word) {
    return wordLean(word) != WordLean::None && lowerCase(word) != "mellow";
}

} // namespace zorvalinth
