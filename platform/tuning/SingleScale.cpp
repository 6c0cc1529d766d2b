#include "platform/tuning/SingleScale.h"

#include "platform/tuning/FunctionalTuning.h"

#include <charconv>
#include <cmath>
#include <optional>

namespace anamark {
namespace {

enum class Section { None, ScaleBegin, Info, Tuning, ExactTuning, Functional, Mapping, Other };

Section sectionNamed(const std::string& name) {
    if (name == "scale begin") return Section::ScaleBegin;
    if (name == "info") return Section::Info;
    if (name == "tuning") return Section::Tuning;
    if (name == "exact tuning") return Section::ExactTuning;
    if (name == "functional tuning") return Section::Functional;
    if (name == "mapping") return Section::Mapping;
    return Section::Other;
}

// A finite decimal number filling the whole text; from_chars ignores the C locale.
std::optional<double> parseNumber(const std::string& text) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin != end && *begin == '+') ++begin;
    double value = 0.0;
    const auto [stop, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc{} || stop != end || begin == end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Key of the form "<prefix>N" ("note N", "keyboard N"); nullopt for other keys, -1 for a
// number outside 0..127.
std::optional<int> numberedKey(const std::string& key, std::string_view prefix) {
    if (key.size() <= prefix.size() || key.compare(0, prefix.size(), prefix) != 0)
        return std::nullopt;
    int note = 0;
    const char* begin = key.data() + prefix.size();
    const char* end = key.data() + key.size();
    const auto [stop, ec] = std::from_chars(begin, end, note);
    if (ec != std::errc{} || stop != end) return -1;
    return (note >= 0 && note < SingleScale::kKeyCount) ? note : -1;
}

bool equalsIgnoringCase(const std::string& a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// What one read gathers before it replaces the scale.
struct Reading {
    std::array<double, SingleScale::kKeyCount> tuningCents{};
    std::array<std::optional<double>, SingleScale::kKeyCount> exactCents{};
    double baseFrequencyHz = SingleScale::kDefaultBaseFrequencyHz;
    std::string name;
    bool hasPitchSection = false;
    FunctionalTuning functional;
    std::array<int, SingleScale::kKeyCount> keyboard{};
    std::string error;

    Reading() {
        for (int note = 0; note < SingleScale::kKeyCount; ++note) {
            tuningCents[note] = 100.0 * note;
            keyboard[note] = note;
        }
    }

    bool fail(int line, const std::string& message) {
        error = StringParser::lineError(line, message);
        return false;
    }

    bool takeNote(const Line& line, int note, bool exact) {
        if (note < 0) return fail(line.number, "The note number is not between 0 and 127.");
        const std::optional<double> cents = parseNumber(line.value);
        if (!cents) return fail(line.number, "The note's value is not a number.");
        if (exact)
            exactCents[note] = *cents;
        else
            tuningCents[note] = *cents;
        return true;
    }

    bool takeFormula(const Line& line, int note) {
        if (note < 0) return fail(line.number, "The note number is not between 0 and 127.");
        std::string why;
        return functional.take(note, line.value, why) || fail(line.number, why);
    }

    // "Keyboard K = N": MIDI key K plays note N. A note the scale lacks is the caller's to
    // refuse, so it is kept as written.
    bool takeKey(const Line& line) {
        const std::optional<int> key = numberedKey(line.name, "keyboard ");
        if (!key) return true; // the loop size and whatever newer files add
        if (*key < 0) return fail(line.number, "The key number is not between 0 and 127.");
        const std::optional<double> index = parseNumber(line.value);
        if (!index || *index != std::floor(*index) || std::fabs(*index) > 1e9)
            return fail(line.number, "The key's note is not a whole number.");
        keyboard[*key] = static_cast<int>(*index);
        return true;
    }

    bool take(Section section, const Line& line) {
        if (line.kind == Line::Kind::Text) {
            if (section == Section::Other || section == Section::None) return true;
            return fail(line.number, "Expected a line of the form key = value.");
        }
        const std::optional<int> note = numberedKey(line.name, "note ");
        switch (section) {
        case Section::ScaleBegin:
            if (line.name == "format" && !equalsIgnoringCase(line.value, "AnaMark-TUN"))
                return fail(line.number, "The file is not in the AnaMark tuning format.");
            return true;
        case Section::Info:
            if (line.name == "name") name = line.value;
            return true;
        case Section::Tuning:
            return note ? takeNote(line, *note, false) : true;
        case Section::ExactTuning:
            if (line.name == "basefreq") {
                const std::optional<double> hz = parseNumber(line.value);
                if (!hz || *hz <= 0.0)
                    return fail(line.number, "The base frequency is not a number above 0.");
                baseFrequencyHz = *hz;
                return true;
            }
            return note ? takeNote(line, *note, true) : true;
        case Section::Functional:
            return note ? takeFormula(line, *note) : true;
        case Section::Mapping:
            return takeKey(line);
        default:
            return true;
        }
    }
};

} // namespace

SingleScale::SingleScale() : frequenciesHz_(kKeyCount) {
    for (int key = 0; key < kKeyCount; ++key) {
        frequenciesHz_[key] = kDefaultBaseFrequencyHz * std::exp2(key / 12.0);
        keyboard_[key] = key;
    }
}

int SingleScale::noteIndex(int key) const {
    return (key >= 0 && key < kKeyCount) ? keyboard_[key] : -1;
}

bool SingleScale::read(StringParser& parser) {
    Reading reading;
    Section section = Section::None;
    bool inScale = false;
    Line line;
    while (parser.next(line)) {
        if (line.kind == Line::Kind::Section) {
            const Section next = sectionNamed(line.name);
            // A second scale, or the end of the first, ends what a single scale reads.
            if (line.name == "scale end" || (next == Section::ScaleBegin && inScale)) break;
            inScale = inScale || next == Section::ScaleBegin;
            reading.hasPitchSection = reading.hasPitchSection || next == Section::Tuning ||
                                      next == Section::ExactTuning || next == Section::Functional;
            section = next;
            continue;
        }
        if (!reading.take(section, line)) {
            error_ = reading.error;
            return false;
        }
    }
    if (!parser.error().empty()) {
        error_ = parser.error();
        return false;
    }
    if (!reading.hasPitchSection) {
        error_ = "The text has no [Tuning], [Exact Tuning] or [Functional Tuning] section.";
        return false;
    }
    // Functional tuning, the most exact form, wins where it reaches.
    std::array<double, kKeyCount> hz{};
    for (int note = 0; note < kKeyCount; ++note) {
        hz[note] = reading.exactCents[note]
                       ? reading.baseFrequencyHz * std::exp2(*reading.exactCents[note] / 1200.0)
                       : kDefaultBaseFrequencyHz * std::exp2(reading.tuningCents[note] / 1200.0);
    }
    reading.functional.apply(hz);
    frequenciesHz_.assign(hz.begin(), hz.end());
    keyboard_ = reading.keyboard;
    name_ = std::move(reading.name);
    error_.clear();
    return true;
}

} // namespace anamark
