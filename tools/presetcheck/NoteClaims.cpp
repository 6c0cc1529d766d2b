#include "tools/presetcheck/NoteClaims.h"

#include <cctype>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string_view>

namespace zvcheck {
namespace {

// Reads the words of a phrase one by one from a place in the note.
class Reader {
public:
    Reader(std::string_view text, size_t at) : text_(text), at_(at) {}

    // The literal `words` next; false (and nothing read) otherwise.
    bool expect(std::string_view words) {
        if (text_.substr(at_, words.size()) != words) return false;
        at_ += words.size();
        return true;
    }
    // One of `words` next, followed by a space.
    bool expectOneOf(std::initializer_list<std::string_view> words) {
        for (std::string_view w : words)
            if (text_.substr(at_, w.size()) == w && text_.substr(at_ + w.size(), 1) == " ") {
                at_ += w.size() + 1;
                return true;
            }
        return false;
    }
    // A decimal number ("20", "1.6").
    std::optional<double> number() {
        size_t end = at_;
        while (end < text_.size() && (std::isdigit(static_cast<unsigned char>(text_[end])) ||
                                      (text_[end] == '.' && end > at_)))
            ++end;
        if (end == at_ || text_[end - 1] == '.') return std::nullopt;
        const double value =
            std::strtod(std::string(text_.substr(at_, end - at_)).c_str(), nullptr);
        at_ = end;
        return value;
    }
    // A duration: a number, an optional space and "ms" or "s" ending a word, in seconds.
    std::optional<double> seconds() {
        const std::optional<double> value = number();
        if (!value) return std::nullopt;
        expect(" ");
        const double scale = expect("ms") ? 0.001 : expect("s") ? 1.0 : 0.0;
        const bool wordEnds =
            at_ == text_.size() || !std::isalnum(static_cast<unsigned char>(text_[at_]));
        if (scale == 0.0 || !wordEnds) return std::nullopt;
        return *value * scale;
    }
    [[nodiscard]] size_t at() const { return at_; }

private:
    std::string_view text_;
    size_t at_;
};

// A claim starting at `at`, of any kind the notes state; its end in `end`.
std::optional<NoteClaim> claimAt(std::string_view notes, size_t at, size_t& end) {
    NoteClaim claim;
    Reader r(notes, at);
    if (r.expectOneOf({"swells", "swell"}) && r.expect("in over ")) {
        claim.kind = NoteClaim::Swell;
        const auto s = r.seconds();
        if (!s) return std::nullopt;
        claim.value = *s;
    } else if (r.expectOneOf({"falls", "drops", "decays"})) {
        claim.kind = NoteClaim::Fall;
        const auto db = r.number();
        if (!db || !r.expect(" dB ") || !r.expectOneOf({"in", "within"})) return std::nullopt;
        const auto s = r.seconds();
        if (!s) return std::nullopt;
        claim.fallDb = *db;
        claim.value = *s;
    } else if (r.expect("pulses about ")) {
        claim.kind = NoteClaim::Pulse;
        const auto rate = r.number();
        if (!rate || !r.expect(" times a second")) return std::nullopt;
        claim.value = *rate;
    } else {
        return std::nullopt;
    }
    end = r.at();
    claim.text = std::string(notes.substr(at, end - at));
    return claim;
}

} // namespace

std::vector<NoteClaim> noteClaims(const std::string& notes) {
    std::vector<NoteClaim> claims;
    for (size_t at = 0; at < notes.size(); ++at) {
        if (at > 0 && std::isalnum(static_cast<unsigned char>(notes[at - 1]))) continue;
        size_t end = at;
        if (auto claim = claimAt(notes, at, end)) {
            claims.push_back(std::move(*claim));
            at = end - 1;
        }
    }
    return claims;
}

} // namespace zvcheck
