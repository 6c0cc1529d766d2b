// Preset reading: a marker search over the whole text. Every element kind is searched over the
// whole text, the first occurrence of an attribute counts, and whatever cannot be used is
// skipped by itself, so a damaged file still loads what it can.

#include "core/LaneHex.h"
#include "core/ParameterRig.h"
#include "platform/os/BoundedRead.h"
#include "presets/NumberText.h"
#include "presets/PresetFile.h"
#include "presets/PresetText.h"
#include "presets/TextScan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <vector>

namespace zorvalinth {
namespace {

using ovclap::AttributeFind;
using ovclap::forEachElement;
using ovclap::viewBetween;

[[nodiscard]] ParameterState* soundParameter(const ParameterRig& rig, uint64_t id) {
    if (id > std::numeric_limits<uint32_t>::max()) return nullptr;
    ParameterState* s = rig.find(static_cast<uint32_t>(id));
    return s && !s->descriptor->isGlobal ? s : nullptr;
}

// Up to N numbers from the start of `text`, each after optional white space, stopping where no
// number can be read. Returns how many were read.
template <class T, size_t N>
size_t readNumberList(std::string_view text, std::array<T, N>& out,
                      size_t (*read)(std::string_view, T&)) {
    size_t count = 0;
    while (count < N) {
        const size_t used = read(text, out[count]);
        if (used == 0) break;
        text.remove_prefix(used);
        ++count;
    }
    return count;
}

void resetParameters(ParameterRig& rig) {
    for (size_t i = 0; i < rig.size(); ++i) {
        ParameterState* s = rig.at(i);
        if (!s->descriptor->isGlobal) setEntryValue(*s, s->descriptor->defaultValue);
    }
}

void readEffectOrder(ParameterRig& rig, std::string_view text) {
    std::array<int64_t, 6> read{0, 1, 2, 3, 4, 5};
    (void)readNumberList(viewBetween(text, "<Effects order=\"", "\""), read, readSigned);
    std::array<int, 6> order{};
    for (size_t p = 0; p < order.size(); ++p)
        order[p] = read[p] >= 0 && read[p] <= 5 ? static_cast<int>(read[p]) : -1;
    rig.setEffectOrder(order); // anything but a permutation becomes the default order
}

// Both masks or neither; a missing Graph element keeps the masks of the sound before.
void readGraph(ParameterRig& rig, std::string_view text) {
    const size_t at = text.find("<Graph ");
    if (at == std::string_view::npos) return;
    const std::string_view graph = text.substr(at, text.find("/>", at) - at);
    const std::string_view edges = viewBetween(graph, "edges=\"", "\"");
    const std::string_view audible = viewBetween(graph, "audible=\"", "\"");
    if (edges.empty() || audible.empty()) return;
    uint64_t e = 0;
    uint64_t a = 0;
    (void)readUnsigned(edges, e);
    (void)readUnsigned(audible, a);
    rig.customEdges.store(static_cast<uint8_t>(e & 0xFF));
    rig.customAudible.store(static_cast<uint8_t>(a & 0xFF));
}

void readOpenModules(ParameterRig& rig, std::string_view text) {
    const std::string_view open = viewBetween(text, "<Modules open=\"", "\"");
    if (open.empty()) return;
    uint64_t mask = 0;
    (void)readUnsigned(open, mask);
    constexpr uint64_t kMax = std::numeric_limits<uint32_t>::max();
    // 4294967295 restores the not-set value -1.
    rig.modulesOpen = static_cast<int32_t>(static_cast<uint32_t>(mask < kMax ? mask : kMax));
}

void readRoutings(ParameterRig& rig, std::string_view text) {
    while (!rig.routings().empty()) {
        const ModRouting first = rig.routings().front();
        rig.removeRouting(first.source, first.targetId);
    }
    AttributeFind source(text, "source=\"");
    AttributeFind target(text, "target=\"");
    AttributeFind depth(text, "depth=\"");
    forEachElement(text, "<Mod ", [&](size_t begin, size_t end) {
        int64_t s = 0;
        uint64_t t = 0;
        if (!parseSigned(source.in(begin, end), s) || !parseUnsigned(target.in(begin, end), t))
            return;
        // Checked before narrowing, so that 264 cannot pass for source 8.
        if (s < 1 || s > 255 || t > std::numeric_limits<uint32_t>::max()) return;
        const auto src = static_cast<uint8_t>(s);
        const auto id = static_cast<uint32_t>(t);
        if (!rig.addRouting(src, id))
            return; // not routable, or the pair is present already: the first one wins
        // Older files give low and high instead of a depth; they keep the new row's depth 1.
        const std::string_view d = depth.in(begin, end);
        if (d.empty()) return;
        double amount = 0.0; // what a depth that is no number reads as
        (void)readDouble(d, amount);
        if (!std::isnan(amount)) rig.setRoutingDepth(src, id, amount);
    });
}

// Names of global parameters belong to the instance, not the sound: they stay.
// All at once, so that the host hears of the names once, at the end of the load.
void readNames(ParameterRig& rig, std::string_view text) {
    std::unordered_map<uint32_t, std::string> names;
    for (const auto& [id, name] : rig.customNames())
        if (!soundParameter(rig, id)) names.emplace(id, name);
    AttributeFind idText(text, "id=\"");
    AttributeFind nameText(text, "text=\"");
    forEachElement(text, "<Name ", [&](size_t begin, size_t end) {
        uint64_t id = 0;
        if (parseUnsigned(idText.in(begin, end), id) && soundParameter(rig, id))
            names[static_cast<uint32_t>(id)] = ovclap::unescapeXml(nameText.in(begin, end));
    });
    rig.replaceCustomNames(std::move(names));
}

void readParameters(ParameterRig& rig, std::string_view text) {
    AttributeFind idText(text, "id=\"");
    AttributeFind valueText(text, "value=\"");
    forEachElement(text, "<PARAM ", [&](size_t begin, size_t end) {
        uint64_t id = 0;
        double value = 0.0;
        if (!parseUnsigned(idText.in(begin, end), id) ||
            !parseDouble(valueText.in(begin, end), value) || std::isnan(value))
            return;
        if (ParameterState* s = soundParameter(rig, id))
            setEntryValue(*s, value); // a later element for the same id wins
    });
}

GestureSnapshot readGesture(std::string_view text) {
    GestureSnapshot g;
    const std::string_view gesture = viewBetween(text, "<Gesture ", "</Gesture>");
    if (!gesture.empty()) {
        int64_t measures = 0;
        (void)readSigned(viewBetween(gesture, "measures=\"", "\""), measures);
        if (measures >= 1) // the recorder limits it to its own range
            g.measures = static_cast<int32_t>(
                std::min<int64_t>(measures, std::numeric_limits<int32_t>::max()));
        AttributeFind macro(gesture, "macro=\"");
        AttributeFind data(gesture, "data=\"");
        forEachElement(gesture, "<Lane ", [&](size_t begin, size_t end) {
            int64_t k = -1;
            if (readSigned(macro.in(begin, end), k) > 0 && k >= 0 && k < 4)
                g.lanes[static_cast<size_t>(k)] = decodeLaneHex(data.in(begin, end));
        });
    }
    std::array<uint64_t, 4> targets{};
    (void)readNumberList(viewBetween(text, "<Perform targets=\"", "\""), targets, readUnsigned);
    for (size_t k = 0; k < targets.size(); ++k)
        g.targetIds[k] = targets[k] <= std::numeric_limits<uint32_t>::max()
                             ? static_cast<int32_t>(static_cast<uint32_t>(targets[k]))
                             : 0;
    return g;
}

class PresetFileCategory final : public std::error_category {
public:
    [[nodiscard]] const char* name() const noexcept override { return "preset file"; }
    [[nodiscard]] std::string message(int value) const override {
        switch (PresetFileProblem(value)) {
        case PresetFileProblem::NotAPreset:
            return std::string("Not a ") + kPresetProduct + " preset";
        case PresetFileProblem::TooLarge:
            return "Too large to be a preset";
        case PresetFileProblem::Folder:
            return "Is a folder";
        case PresetFileProblem::NotRegular:
            return "Not a regular file";
        }
        return "Not readable as a preset";
    }
};

// Why a file the bounded reader did not read is unreadable: asked of the system again, as the
// reader only knows that it failed.
std::error_code unreadable(const std::filesystem::path& path, ovos::ReadStatus status) {
    if (status == ovos::ReadStatus::TooLarge) return PresetFileProblem::TooLarge;
    if (const std::error_code gone = presetFileGone(path)) return gone;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {errno, std::generic_category()};
    ::close(fd);
    return std::make_error_code(std::errc::io_error);
}

} // namespace

std::error_code presetFileGone(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return {errno, std::generic_category()};
    if (S_ISDIR(info.st_mode)) return PresetFileProblem::Folder;
    if (!S_ISREG(info.st_mode)) return PresetFileProblem::NotRegular;
    return {};
}

std::error_code make_error_code(PresetFileProblem problem) {
    static const PresetFileCategory category;
    return {int(problem), category};
}

bool isValidPreset(std::string_view text, std::string* name) {
    if (text.find("<UnitSettings") == std::string_view::npos ||
        text.find("<Parameters") == std::string_view::npos)
        return false;
    if (name) *name = ovclap::unescapeXml(viewBetween(text, "PresetName=\"", "\""));
    return true;
}

bool applyPresetText(ParameterRig& rig, std::string_view text, GestureSnapshot* gesture) {
    if (!isValidPreset(text)) return false;
    resetParameters(rig);
    readEffectOrder(rig, text);
    readGraph(rig, text);
    readOpenModules(rig, text);
    readRoutings(rig, text);
    readNames(rig, text);
    readParameters(rig, text);
    if (gesture) *gesture = readGesture(text);
    return true;
}

std::error_code presetTextProblem(std::string_view text, std::string* name) {
    return isValidPreset(text, name) ? std::error_code() : PresetFileProblem::NotAPreset;
}

std::error_code readPresetText(const std::filesystem::path& path, std::string& text) {
    text.clear();
    ovos::FileBytes file = ovos::readRegularFile(path, ovclap::kMaxPresetFileBytes);
    if (file.status != ovos::ReadStatus::Read) return unreadable(path, file.status);
    if (!isValidPreset(file.bytes)) return PresetFileProblem::NotAPreset;
    text = std::move(file.bytes);
    return {};
}

std::error_code applyPresetFile(ParameterRig& rig, const std::filesystem::path& path,
                                GestureSnapshot* gesture) {
    std::string text;
    if (const std::error_code error = readPresetText(path, text)) return error;
    (void)applyPresetText(rig, text, gesture); // a preset's text, as read
    return {};
}

void setEntryValue(ParameterState& state, double value) noexcept {
    if (!std::isnan(value)) state.setPlain(state.descriptor->clamp(value));
}

} // namespace zorvalinth
