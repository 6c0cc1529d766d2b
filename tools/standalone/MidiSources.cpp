/*
 * Matches MIDI source names while treating ALSA's trailing " client:port" numbers as changeable,
 * and works out which sources to open and which to close. chosenMidiSources picks the sources
 * wanted from those present, and planMidiSources compares them with those already open.
 */
#include "tools/standalone/MidiSources.h"

#include <algorithm>

namespace zvstandalone {
namespace {

bool allDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// `name` without a trailing " <client>:<port>".
std::string_view withoutNumbers(std::string_view name) {
    // Example: "Keys:Keys MIDI 1 24:0" gives the tail "24:0", whose two halves are all digits, so
    // "Keys:Keys MIDI 1" is returned. A tail such as "A:B", "24:" or one with no colon leaves the
    // name whole.
    const auto space = name.rfind(' ');
    if (space == std::string_view::npos) return name;
    const std::string_view tail = name.substr(space + 1);
    const auto colon = tail.find(':');
    if (colon == std::string_view::npos || !allDigits(tail.substr(0, colon)) ||
        !allDigits(tail.substr(colon + 1)))
        return name;
    return name.substr(0, space);
}

bool contains(const std::vector<std::string>& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

} // namespace

bool sameMidiSource(std::string_view source, std::string_view chosen) {
    // Exact equality is tried first; otherwise both names are compared with their numbers
    // stripped, so "X 24:0" matches "X 28:0".
    return source == chosen || withoutNumbers(source) == withoutNumbers(chosen);
}

std::vector<std::string> chosenMidiSources(const std::vector<std::string>& present,
                                           const std::string& chosen) {
    if (chosen.empty()) return present;
    // An exact name wins even when an earlier entry matches only once numbers are stripped.
    if (contains(present, chosen)) return {chosen};
    const auto same = std::find_if(present.begin(), present.end(),
                                   [&](const std::string& p) { return sameMidiSource(p, chosen); });
    if (same == present.end()) return {};
    return {*same};
}

MidiPlan planMidiSources(const std::vector<std::string>& present,
                         const std::vector<std::string>& listening, const std::string& chosen) {
    MidiPlan plan;
    const std::vector<std::string> wanted = chosenMidiSources(present, chosen);
    // Nothing counts as missing when no input is chosen, even if none are present.
    plan.chosenMissing = !chosen.empty() && wanted.empty();
    // Names are compared exactly here, so a source whose numbers changed closes under its old name
    // and opens under its new one.
    for (const std::string& name : listening)
        if (!contains(wanted, name)) plan.close.push_back(name);
    for (const std::string& name : wanted)
        if (!contains(listening, name)) plan.open.push_back(name);
    return plan;
}

} // namespace zvstandalone
