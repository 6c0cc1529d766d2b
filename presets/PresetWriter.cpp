// Preset writing: plain string building in the one layout the reader understands.

#include "core/LaneHex.h"
#include "core/ParameterRig.h"
#include "platform/os/AtomicFile.h"
#include "presets/Globals.h"
#include "presets/NumberText.h"
#include "presets/PresetFile.h"
#include "presets/PresetText.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace zorvalinth {
namespace {

// Attribute writers: one space, name, =, the value in double quotes.
void attributeStart(std::string& out, std::string_view name) {
    out += ' ';
    out += name;
    out += "=\"";
}

void attribute(std::string& out, std::string_view name, std::string_view text) {
    attributeStart(out, name);
    out += ovclap::escapeXml(text);
    out += '"';
}

void attribute(std::string& out, std::string_view name, int64_t value) {
    attributeStart(out, name);
    appendInteger(out, value);
    out += '"';
}

void attributeDouble(std::string& out, std::string_view name, double value) {
    attributeStart(out, name);
    appendDouble(out, value);
    out += '"';
}

template <class Ints>
void attributeList(std::string& out, std::string_view name, const Ints& ints) {
    attributeStart(out, name);
    for (size_t i = 0; i < ints.size(); ++i) {
        if (i > 0) out += ' ';
        appendInteger(out, ints[i]);
    }
    out += '"';
}

// "<name" at its indentation: 2 spaces for children of the root, 4 inside a group.
void open(std::string& out, int indent, std::string_view name) {
    out.append(static_cast<size_t>(indent), ' ');
    out += '<';
    out += name;
}

void endGroup(std::string& out, std::string_view name) {
    out += "  </";
    out += name;
    out += ">\n";
}

constexpr std::string_view kModulesStart = "  <Modules open=\"";
constexpr std::string_view kUnsetMask = "4294967295";

// The body around its Modules line: the text before it, the mask, and the text after it.
struct ModulesSplit {
    std::string_view before;
    std::string_view mask;
    std::string_view after;
};

[[nodiscard]] bool splitAtModules(std::string_view body, ModulesSplit& split) {
    const size_t start = body.find(kModulesStart);
    if (start == std::string_view::npos) return false;
    const size_t maskStart = start + kModulesStart.size();
    const size_t maskEnd = body.find('"', maskStart);
    if (maskEnd == std::string_view::npos) return false;
    split = {body.substr(0, start), body.substr(maskStart, maskEnd - maskStart),
             body.substr(maskEnd)};
    return true;
}

void writeRoutings(std::string& out, const ParameterRig& rig) {
    if (rig.routings().empty()) return;
    out += "  <Modulation>\n";
    for (const ModRouting& r : rig.routings()) {
        open(out, 4, "Mod");
        attribute(out, "source", r.source);
        attribute(out, "target", r.targetId);
        attributeDouble(out, "depth", r.depth);
        out += "/>\n";
    }
    endGroup(out, "Modulation");
}

[[nodiscard]] bool isSoundParameter(const ParameterState* s) {
    return s && !s->descriptor->isGlobal;
}

// By id, so that equal name stores give equal text however their hash maps were filled.
void writeNames(std::string& out, const ParameterRig& rig) {
    std::vector<std::pair<uint32_t, const std::string*>> names;
    for (const auto& [id, text] : rig.customNames())
        if (isSoundParameter(rig.find(id))) names.emplace_back(id, &text);
    if (names.empty()) return;
    std::sort(names.begin(), names.end());
    out += "  <Names>\n";
    for (const auto& [id, text] : names) {
        open(out, 4, "Name");
        attribute(out, "id", id);
        attribute(out, "text", *text);
        out += "/>\n";
    }
    endGroup(out, "Names");
}

void writeGesture(std::string& out, const GestureSnapshot& g) {
    if (std::any_of(g.targetIds.begin(), g.targetIds.end(), [](int32_t id) { return id != 0; })) {
        std::array<int64_t, 4> targets{};
        for (size_t k = 0; k < targets.size(); ++k)
            targets[k] = static_cast<uint32_t>(g.targetIds[k]);
        open(out, 2, "Perform");
        attributeList(out, "targets", targets);
        out += "/>\n";
    }
    if (std::all_of(g.lanes.begin(), g.lanes.end(), [](const auto& lane) { return lane.empty(); }))
        return;
    open(out, 2, "Gesture");
    attribute(out, "measures", g.measures);
    out += ">\n";
    for (size_t k = 0; k < g.lanes.size(); ++k) {
        if (g.lanes[k].empty()) continue;
        open(out, 4, "Lane");
        attribute(out, "macro", static_cast<int64_t>(k));
        attribute(out, "data", encodeLaneHex(g.lanes[k]));
        out += "/>\n";
    }
    endGroup(out, "Gesture");
}

void writeParameters(std::string& out, const ParameterRig& rig) {
    out += "  <Parameters>\n";
    for (size_t i = 0; i < rig.size(); ++i) {
        const ParameterState* s = rig.at(i);
        if (!isSoundParameter(s)) continue;
        open(out, 4, "PARAM");
        attribute(out, "id", static_cast<uint32_t>(s->descriptor->id));
        attribute(out, "name", s->descriptor->name);
        attributeDouble(out, "value", s->plain());
        out += "/>\n";
    }
    endGroup(out, "Parameters");
}

} // namespace

std::string writePresetBody(const ParameterRig& rig, const GestureSnapshot* gesture) {
    std::string out;
    out.reserve(16 * 1024);
    open(out, 2, "Effects");
    attributeList(out, "order", rig.effectOrderArray());
    out += "/>\n";
    open(out, 2, "Graph");
    attribute(out, "edges", rig.customEdges.load(std::memory_order_relaxed));
    attribute(out, "audible", rig.customAudible.load(std::memory_order_relaxed));
    out += "/>\n";
    open(out, 2, "Modules");
    // The not-set value -1 goes out as 4294967295, as files have always stored it.
    attribute(out, "open", static_cast<uint32_t>(rig.modulesOpen));
    out += "/>\n";
    writeRoutings(out, rig);
    writeNames(out, rig);
    if (gesture) writeGesture(out, *gesture);
    writeParameters(out, rig);
    return out;
}

bool presetBodiesMatch(std::string_view a, std::string_view b) {
    if (a == b) return true;
    ModulesSplit x;
    ModulesSplit y;
    if (!splitAtModules(a, x) || !splitAtModules(b, y)) return false;
    return (x.mask == kUnsetMask || y.mask == kUnsetMask) && x.before == y.before &&
           x.after == y.after;
}

std::string presetFileText(const ovclap::PresetMeta& meta, const ParameterRig& rig,
                           const GestureSnapshot* gesture) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<UnitSettings";
    attribute(out, "PresetName", meta.name);
    attribute(out, "Version", "65536");
    attribute(out, "Author", meta.author);
    out += ">\n  <Notes>" + ovclap::escapeXml(meta.notes) + "</Notes>\n";
    out += "  " + ovclap::presetTagsBlock(meta.tags) + "\n";
    out += writePresetBody(rig, gesture);
    out += "</UnitSettings>\n";
    return out;
}

std::error_code savePresetFile(const std::filesystem::path& path, const std::string& name,
                               const ParameterRig& rig, const GestureSnapshot* gesture,
                               const ovclap::PresetMeta& words,
                               ovos::SharedChangeListener* listener) {
    ovclap::PresetMeta meta = words;
    meta.name = name;
    return ovos::SharedFile(ovclap::presetSaveKind, path)
        .apply({ovos::KeyChange::set("sound", presetFileText(meta, rig, gesture))}, listener);
}

std::filesystem::path defaultPresetPath() {
    const std::filesystem::path relative = std::filesystem::path("User") / "Default.ovpreset";
    const std::filesystem::path presets = ovclap::presetsFolder(kPresetProduct);
    if (presets.empty()) return presets;
    std::error_code ec;
    if (std::filesystem::exists(presets / relative, ec)) return presets / relative;
    for (const std::filesystem::path& shared : ovclap::sharedPresetsFolders(kPresetProduct))
        if (std::filesystem::is_regular_file(shared / relative, ec)) return shared / relative;
    return presets / relative;
}

} // namespace zorvalinth
