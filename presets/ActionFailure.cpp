/*
 * Words a failed library action. The reason is the failure's own why or its error's message, and a
 * place to do it instead adds a capitalised second sentence. Several failures are told by their
 * count and the first of them, and the parts are either joined into one sentence or kept apart for
 * narrow surfaces.
 */
#include "presets/ActionFailure.h"

namespace ovclap {

std::string FailureLines::sentence() const {
    return lead + (firstOfSeveral ? ": \"" : " \"") + subject + "\": " + reason;
}

FailureLines failureLines(std::string_view verb, const ActionFailure& failure) {
    std::string reason = (failure.why.empty() ? failure.error.message() : failure.why) + ".";
    if (!failure.instead.empty() && !verb.empty()) {
        std::string capital(verb);
        // Only an ASCII lowercase first letter is raised; verb was checked non-empty above.
        if (capital[0] >= 'a' && capital[0] <= 'z') capital[0] = char(capital[0] - 'a' + 'A');
        reason += " " + capital + " it into \"" + failure.instead + "\" instead.";
    }
    return {"Could not " + std::string(verb), failure.subject, std::move(reason)};
}

FailureLines failureLines(std::string_view verb, std::string_view entries,
                          const std::vector<ActionFailure>& failures) {
    if (failures.empty()) return {};
    FailureLines lines = failureLines(verb, failures.front());
    if (failures.size() == 1) return lines;
    // Three failures with verb "delete" and entries "presets" give the lead "Could not delete 3
    // presets"; the subject and reason stay those of the first failure.
    lines.lead += " " + std::to_string(failures.size()) + " " + std::string(entries);
    lines.firstOfSeveral = true;
    return lines;
}

std::array<std::string, 3> failureWords(std::string_view verb, const ActionFailure& failure) {
    FailureLines lines = failureLines(verb, failure);
    return {lines.lead + " \"", std::move(lines.subject), "\": " + lines.reason};
}

} // namespace ovclap
