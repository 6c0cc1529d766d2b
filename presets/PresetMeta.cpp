#include "presets/PresetMeta.h"

#include "platform/os/SharedFile.h"
#include "presets/PresetFile.h"
#include "presets/PresetText.h"
#include "presets/SharedFiles.h"
#include "presets/TextScan.h"

#include <algorithm>
#include <iterator>

namespace ovclap {
namespace {

constexpr size_t npos = std::string::npos;

// Where the root start tag ends: the first '>' after "<UnitSettings"; npos without one.
size_t rootTagEnd(const std::string& text) {
    const size_t root = text.find("<UnitSettings");
    return root == npos ? npos : text.find('>', root);
}

// Replaces the value of the first `marker` attribute when its closing quote exists; false when
// there is no such attribute.
bool replaceAttribute(std::string& text, std::string_view marker, const std::string& value) {
    const size_t at = text.find(marker);
    if (at == npos) return false;
    const size_t begin = at + marker.size();
    const size_t close = text.find('"', begin);
    if (close != npos) text.replace(begin, close - begin, escapeXml(value));
    return true;
}

void writeAuthor(std::string& text, const std::string& author) {
    if (replaceAttribute(text, "Author=\"", author)) return;
    if (const size_t end = rootTagEnd(text); end != npos)
        text.insert(end, " Author=\"" + escapeXml(author) + "\"");
}

void writeNotes(std::string& text, const std::string& notes) {
    if (const size_t open = text.find("<Notes>"); open != npos) {
        const size_t begin = open + 7;
        if (const size_t close = text.find("</Notes>", begin); close != npos)
            text.replace(begin, close - begin, escapeXml(notes));
        return;
    }
    if (const size_t end = rootTagEnd(text); end != npos)
        text.insert(end + 1, "\n  <Notes>" + escapeXml(notes) + "</Notes>");
}

void writeTags(std::string& text, const std::vector<std::string>& tags) {
    const std::string block = presetTagsBlock(tags);
    if (const size_t open = text.find("<Tags"); open != npos) {
        if (const size_t close = text.find("</Tags>", open); close != npos)
            text.replace(open, close + 7 - open, block);
        else if (const size_t end = text.find('>', open); end != npos)
            text.replace(open, end + 1 - open, block);
        else
            text.insert(open, block);
        return;
    }
    if (const size_t notesEnd = text.find("</Notes>"); notesEnd != npos)
        text.insert(notesEnd + 8, "\n  " + block);
    else if (const size_t end = rootTagEnd(text); end != npos)
        text.insert(end + 1, "\n  " + block);
}

// The tags of the file as it is now (`now`) with the edit's change from what was read: each tag
// the edit adds that the file lacks is added at the end, each one it removes goes from the file
// (its last occurrence first, where the file holds it more than once), and the file's other
// tags stay in their order. A tag added by two editors is held once; one removed by both is gone.
std::vector<std::string> changedTags(const std::vector<std::string>& read,
                                     const std::vector<std::string>& edited,
                                     std::vector<std::string> now) {
    const auto count = [](const std::vector<std::string>& tags, const std::string& tag) {
        return std::count(tags.begin(), tags.end(), tag);
    };
    for (auto first = read.begin(); first != read.end(); ++first) {
        if (std::find(read.begin(), first, *first) != first) continue; // counted already
        for (auto extra = count(read, *first) - count(edited, *first); extra > 0; --extra) {
            const auto last = std::find(now.rbegin(), now.rend(), *first);
            if (last == now.rend()) break;
            now.erase(std::next(last).base());
        }
    }
    for (const std::string& tag : edited)
        if (count(edited, tag) > count(read, tag) && count(now, tag) < count(edited, tag))
            now.push_back(tag);
    return now;
}

PresetMeta metaOfText(std::string_view text) {
    PresetMeta meta;
    meta.name = unescapeXml(viewBetween(text, "PresetName=\"", "\""));
    meta.author = unescapeXml(viewBetween(text, "Author=\"", "\""));
    meta.notes = unescapeXml(viewBetween(text, "<Notes>", "</Notes>"));
    constexpr std::string_view kTag = "<Tag name=\"";
    ForwardFind quote(text, "\"");
    for (size_t at = text.find(kTag); at != npos; at = text.find(kTag, at + 1)) {
        const size_t begin = at + kTag.size();
        const size_t close = quote.from(begin);
        if (close == npos) break;
        meta.tags.push_back(unescapeXml(text.substr(begin, close - begin)));
    }
    return meta;
}

class MetaEditCategory final : public std::error_category {
public:
    [[nodiscard]] const char* name() const noexcept override { return "preset metadata edit"; }
    [[nodiscard]] std::string message(int) const override {
        return "Changed elsewhere since it was shown; the file keeps those words";
    }
};

} // namespace

PresetMeta getPresetMeta(const std::filesystem::path& path) {
    const std::string text = readWholeFile(path);
    return text.empty() ? PresetMeta() : metaOfText(text);
}

std::error_code make_error_code(MetaEditProblem problem) {
    static const MetaEditCategory category;
    return {int(problem), category};
}

std::error_code writePresetMeta(const std::filesystem::path& path, const PresetMeta& read,
                                const PresetMeta& edited) {
    bool kept = false;
    const std::error_code error =
        ovos::SharedFile(presetFileKind, path).update([&](std::string& text) {
            const PresetMeta now = metaOfText(text);
            kept = false;
            // A word is written where the edit changes it and the file still holds what was read.
            const auto changes = [&](const auto& was, const auto& is, const auto& inFile) {
                if (is == was || inFile == is) return false; // nothing to write
                if (inFile == was) return true;
                kept = true;
                return false;
            };
            // A missing name is not inserted.
            if (!edited.name.empty() && changes(read.name, edited.name, now.name))
                replaceAttribute(text, "PresetName=\"", edited.name);
            if (changes(read.author, edited.author, now.author)) writeAuthor(text, edited.author);
            if (changes(read.notes, edited.notes, now.notes)) writeNotes(text, edited.notes);
            const std::vector<std::string> tags = changedTags(read.tags, edited.tags, now.tags);
            if (tags != now.tags) writeTags(text, tags);
        });
    if (error) return error;
    return kept ? MetaEditProblem::ChangedElsewhere : std::error_code();
}

std::string presetTagsBlock(const std::vector<std::string>& tags) {
    if (tags.empty()) return "<Tags/>";
    std::string block = "<Tags>\n";
    for (const std::string& tag : tags)
        block += "    <Tag name=\"" + escapeXml(tag) + "\"/>\n";
    block += "  </Tags>";
    return block;
}

} // namespace ovclap
