// Why a library action failed, as the browser's surfaces (its dialog, its line) tell it.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace ovclap {

// What an action of the browser gives back: no error when it succeeded, else the reason, the
// entry it failed on (a path in a dialog, a name on the line) and, where the library knows one,
// the folder it can be done in instead.
struct ActionFailure {
    std::error_code error;
    std::string subject;
    std::string instead;
    std::string why = {}; // the reason where the error's message does not say all (who holds it)
};

// The same words in parts, for a surface too narrow for one line: what failed (`lead`, "Could
// not <verb>", for several entries "Could not <verb> <count> <entries>"), the entry it failed on
// (the first of several) and why (`reason`, "<reason>." with the place to do it instead).
struct FailureLines {
    std::string lead;
    std::string subject;
    std::string reason;
    bool firstOfSeveral = false;

    // `Could not <verb> "<subject>": <reason>.`; for several `Could not <verb> <count>
    // <entries>: "<first>": <its reason>.`
    [[nodiscard]] std::string sentence() const;
};
[[nodiscard]] FailureLines failureLines(std::string_view verb, const ActionFailure& failure);
// The entries one action failed on, `entries` naming them in the plural ("presets"): how many,
// and the first with its reason. One alone is told as failureLines tells it.
[[nodiscard]] FailureLines failureLines(std::string_view verb, std::string_view entries,
                                        const std::vector<ActionFailure>& failures);

// "Could not <verb> "<subject>": <reason>." in three parts (the reason is `why` where given), the
// subject apart so that a surface short of room can shorten it; a place to do it instead adds "
// <Verb> it into "<instead>" instead." to the last part. The one wording of every failure the
// browser tells, and of those the editor tells of its presets.
[[nodiscard]] std::array<std::string, 3> failureWords(std::string_view verb,
                                                      const ActionFailure& failure);

} // namespace ovclap
