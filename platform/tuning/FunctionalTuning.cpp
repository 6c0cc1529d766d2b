#include "platform/tuning/FunctionalTuning.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <deque>
#include <type_traits>

namespace anamark {
namespace {

bool isTermBlank(char c) {
    return c == ' ' || c == '\t';
}

// A number at `pos`, after any blanks (a leading '+' allowed); advances past it.
template <class T> std::optional<T> numberAt(const std::string& text, size_t& pos) {
    while (pos < text.size() && isTermBlank(text[pos]))
        ++pos;
    const char* begin = text.data() + pos;
    const char* end = text.data() + text.size();
    if (begin != end && *begin == '+') ++begin;
    T value{};
    const auto [stop, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc{} || stop == begin) return std::nullopt;
    if constexpr (std::is_floating_point_v<T>)
        if (!std::isfinite(value)) return std::nullopt;
    pos = static_cast<size_t>(stop - text.data());
    return value;
}

bool isNote(long value) {
    return value >= 0 && value < FunctionalTuning::kNoteCount;
}

} // namespace

bool FunctionalTuning::take(int note, const std::string& formula, std::string& error) {
    Formula f;
    bool hasReference = false;
    bool hasCents = false;
    for (size_t pos = 0; pos < formula.size();) {
        const char term = formula[pos];
        if (isTermBlank(term)) {
            ++pos;
            continue;
        }
        ++pos;
        bool ok = false;
        if (term == '#' && pos < formula.size() && (formula[pos] == '=' || formula[pos] == '>')) {
            f.relative = formula[pos++] == '>';
            const std::optional<int> r = numberAt<int>(formula, pos);
            ok = r && !hasReference;
            hasReference = true;
            f.reference = r.value_or(0);
        } else if (term == '%') {
            const std::optional<double> c = numberAt<double>(formula, pos);
            ok = c && !hasCents;
            hasCents = true;
            f.cents = c.value_or(0.0);
        } else if (term == '!') {
            f.hz = numberAt<double>(formula, pos);
            ok = f.hz && *f.hz > 0.0;
        } else if (term == '~') {
            const std::optional<int> l = numberAt<int>(formula, pos);
            ok = l && *l >= 0;
            f.loop = std::min(l.value_or(0), kNoteCount);
        }
        if (!ok) {
            error = "The functional tuning formula is not understood.";
            return false;
        }
    }
    if (f.hz ? (hasReference || hasCents) : !hasReference) {
        error = f.hz ? "The functional tuning formula gives a frequency and a reference."
                     : "The functional tuning formula names no reference note.";
        return false;
    }
    if (!f.hz && !isNote(f.relative ? long{note} + f.reference : f.reference)) {
        error = "The functional tuning formula refers to a note outside 0..127.";
        return false;
    }
    formulas_[note] = f;
    hasDefinitions_ = true;
    return true;
}

// Every relation the formulas give, loops unrolled. A loop does not override a note's own
// relative formula, but does tie a note fixed in Hz to the rest of the scale.
std::vector<FunctionalTuning::Relation> FunctionalTuning::relations() const {
    std::vector<Relation> out;
    for (int note = 0; note < kNoteCount; ++note) {
        const std::optional<Formula>& f = formulas_[note];
        if (!f || f->hz) continue;
        for (int n = note; n < kNoteCount && n <= note + f->loop; ++n) {
            const bool ownFormula = n != note && formulas_[n] && !formulas_[n]->hz;
            const long reference = f->relative ? long{n} + f->reference : f->reference;
            if (!ownFormula && isNote(reference))
                out.push_back({n, static_cast<int>(reference), f->cents});
        }
    }
    return out;
}

void FunctionalTuning::apply(std::array<double, kNoteCount>& hz) const {
    if (!hasDefinitions_) return;
    struct Link {
        int note;
        double cents; // from the linking note to `note`
    };
    std::array<std::vector<Link>, kNoteCount> links;
    for (const Relation& r : relations()) {
        links[r.reference].push_back({r.note, r.cents});
        links[r.note].push_back({r.reference, -r.cents});
    }
    std::array<bool, kNoteCount> fixed{};
    std::deque<int> queue;
    const auto fix = [&](int note, double frequency) {
        fixed[note] = true;
        hz[note] = frequency;
        queue.push_back(note);
        while (!queue.empty()) {
            const int from = queue.front();
            queue.pop_front();
            for (const Link& link : links[from]) {
                if (fixed[link.note]) continue;
                fixed[link.note] = true;
                hz[link.note] = hz[from] * std::exp2(link.cents / 1200.0);
                queue.push_back(link.note);
            }
        }
    };
    for (int note = 0; note < kNoteCount; ++note)
        if (formulas_[note] && formulas_[note]->hz && !fixed[note]) fix(note, *formulas_[note]->hz);
    // Groups without a note in Hz hang from the notes they refer to that have no formula, and a
    // group made only of formulas from its lowest note.
    for (const bool needNoFormula : {true, false})
        for (int note = 0; note < kNoteCount; ++note)
            if (!fixed[note] && !links[note].empty() && (!needNoFormula || !formulas_[note]))
                fix(note, hz[note]);
}

} // namespace anamark
