#include "presets/ActionFailure.h"

namespace ovclap {

FailureLines failureLines(std::string_view verb, const ActionFailure& failure) {
    std::string reason = failure.error.message() + ".";
    if (!failure.instead.empty() && !verb.empty()) {
        std::string capital(verb);
        if (capital[0] >= 'a' && capital[0] <= 'z') capital[0] = char(capital[0] - 'a' + 'A');
        reason += " " + capital + " it into \"" + failure.instead + "\" instead.";
    }
    return {"Could not " + std::string(verb) + " \"", failure.subject, "\":", std::move(reason)};
}

std::array<std::string, 3> failureWords(std::string_view verb, const ActionFailure& failure) {
    FailureLines lines = failureLines(verb, failure);
    return {std::move(lines.before), std::move(lines.subject), lines.closing + " " + lines.reason};
}

} // namespace ovclap
