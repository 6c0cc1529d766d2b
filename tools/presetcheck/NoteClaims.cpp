#include "tools/presetcheck/NoteClaims.h"

#include <algorithm>
#include <regex>

namespace zvcheck {
namespace {

constexpr const char* kNumber = R"((\d+(?:\.\d+)?))";

double seconds(const std::string& number, const std::string& unit) {
    return std::stod(number) * (unit == "ms" ? 0.001 : 1.0);
}

// Each phrase of `kind`, and how its matched groups give the figure.
struct Phrase {
    NoteClaim::Kind kind;
    std::regex pattern;
    void (*read)(const std::smatch&, NoteClaim&);
};

const std::vector<Phrase>& phrases() {
    static const std::vector<Phrase> all{
        {NoteClaim::Swell,
         std::regex(std::string(R"(swells? in over )") + kNumber + R"( ?(ms|s)\b)"),
         [](const std::smatch& m, NoteClaim& c) { c.value = seconds(m[1], m[2]); }},
        {NoteClaim::Fall,
         std::regex(std::string(R"((?:falls|drops|decays) )") + kNumber + R"( dB (?:in|within) )" +
                    kNumber + R"( ?(ms|s)\b)"),
         [](const std::smatch& m, NoteClaim& c) {
             c.fallDb = std::stod(m[1]);
             c.value = seconds(m[2], m[3]);
         }},
        {NoteClaim::Pulse,
         std::regex(std::string(R"(pulses about )") + kNumber + " times a second"),
         [](const std::smatch& m, NoteClaim& c) { c.value = std::stod(m[1]); }},
    };
    return all;
}

} // namespace

std::vector<NoteClaim> noteClaims(const std::string& notes) {
    std::vector<std::pair<long, NoteClaim>> found; // by where they stand in the note
    for (const Phrase& phrase : phrases())
        for (std::sregex_iterator it(notes.begin(), notes.end(), phrase.pattern), end; it != end;
             ++it) {
            NoteClaim claim;
            claim.kind = phrase.kind;
            claim.text = it->str();
            phrase.read(*it, claim);
            found.emplace_back(it->position(), std::move(claim));
        }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<NoteClaim> claims;
    for (auto& [at, claim] : found)
        claims.push_back(std::move(claim));
    return claims;
}

} // namespace zvcheck
