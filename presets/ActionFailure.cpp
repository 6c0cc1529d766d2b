#include "presets/ActionFailure.h"

namespace ovclap {

std::array<std::string, 3> failureWords(std::string_view verb, const ActionFailure& failure) {
    std::string after = "\": " + failure.error.message() + ".";
    if (!failure.instead.empty() && !verb.empty()) {
        std::string capital(verb);
        if (capital[0] >= 'a' && capital[0] <= 'z') capital[0] = char(capital[0] - 'a' + 'A');
        after += " " + capital + " it into \"" + failure.instead + "\" instead.";
    }
    return {"Could not " + std::string(verb) + " \"", failure.subject, std::move(after)};
}

} // namespace ovclap
