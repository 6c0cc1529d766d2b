/*
 * Reads and rewrites a preset's metadata by plain string searches: the PresetName and Author
 * attributes of the root start tag, a Notes element and a Tags group. metaOfText pulls all four
 * out, and writeAuthor, writeNotes and writeTags put one back, adding a missing piece after the
 * root start tag or after Notes. presetWord and setPresetWord offer these pieces to SharedFile as
 * keyed words through presetWordsFormat. presetMetaChanges turns a read/edited pair into the keyed
 * changes that writePresetMeta applies under the file's lock, while presetSaveKind's saveSound
 * puts in a new sound but keeps an existing preset's author, notes and tags.
 */
#include "presets/PresetMeta.h"

#include "platform/os/SharedFile.h"
#include "presets/PresetFile.h"
#include "presets/PresetText.h"
#include "presets/TextScan.h"

#include <algorithm>
#include <iterator>
#include <optional>

namespace ovclap {
namespace {

constexpr size_t npos = std::string::npos;

// Where the root start tag ends: the first '>' after "<UnitSettings"; npos without one.
size_t rootTagEnd(const std::string& text) {
    const size_t root = text.find("<UnitSettings");
    // The search for '>' starts at the tag's '<', so the index is the root tag's own '>':
    // attributes go in before it, and elements go after it at end + 1.
    return root == npos ? npos : text.find('>', root);
}

// Replaces the value of the first `marker` attribute when its closing quote exists; false when
// there is no such attribute.
bool replaceAttribute(std::string& text, std::string_view marker, const std::string& value) {
    const size_t at = text.find(marker);
    if (at == npos) return false;
    const size_t begin = at + marker.size();
    const size_t close = text.find('"', begin);
    // With no closing quote the text is left alone, but true is still returned, so writeAuthor
    // does not add a second Author attribute.
    if (close != npos) text.replace(begin, close - begin, escapeXml(value));
    return true;
}

void writeAuthor(std::string& text, const std::string& author) {
    if (replaceAttribute(text, "Author=\"", author)) return;
    // The attribute goes just before the root tag's '>', so <UnitSettings PresetName="x"> becomes
    // <UnitSettings PresetName="x" Author="...">; without a root tag nothing is written.
    if (const size_t end = rootTagEnd(text); end != npos)
        text.insert(end, " Author=\"" + escapeXml(author) + "\"");
}

void writeNotes(std::string& text, const std::string& notes) {
    if (const size_t open = text.find("<Notes>"); open != npos) {
        // 7 is the length of "<Notes>", so begin is the first character of the notes' text.
        const size_t begin = open + 7;
        if (const size_t close = text.find("</Notes>", begin); close != npos)
            text.replace(begin, close - begin, escapeXml(notes));
        // An open Notes tag with no closing tag is left as it is, and no second Notes element is
        // added.
        return;
    }
    if (const size_t end = rootTagEnd(text); end != npos)
        text.insert(end + 1, "\n  <Notes>" + escapeXml(notes) + "</Notes>");
}

void writeTags(std::string& text, const std::vector<std::string>& tags) {
    const std::string block = presetTagsBlock(tags);
    if (const size_t open = text.find("<Tags"); open != npos) {
        // close + 7 takes in "</Tags>", so the whole old group is replaced; a "<Tags/>" with no
        // closing tag after it is replaced up to its own '>'.
        if (const size_t close = text.find("</Tags>", open); close != npos)
            text.replace(open, close + 7 - open, block);
        else if (const size_t end = text.find('>', open); end != npos)
            text.replace(open, end + 1 - open, block);
        else
            text.insert(open, block);
        return;
    }
    // Without a Tags element the block goes after "</Notes>" (8 characters), or else right after
    // the root start tag.
    if (const size_t notesEnd = text.find("</Notes>"); notesEnd != npos)
        text.insert(notesEnd + 8, "\n  " + block);
    else if (const size_t end = rootTagEnd(text); end != npos)
        text.insert(end + 1, "\n  " + block);
}

PresetMeta metaOfText(std::string_view text) {
    PresetMeta meta;
    meta.name = unescapeXml(viewBetween(text, "PresetName=\"", "\""));
    meta.author = unescapeXml(viewBetween(text, "Author=\"", "\""));
    meta.notes = unescapeXml(viewBetween(text, "<Notes>", "</Notes>"));
    constexpr std::string_view kTag = "<Tag name=\"";
    ForwardFind quote(text, "\"");
    // Each search resumes one past the last match, and the loop stops at the first Tag whose value
    // has no closing quote.
    for (size_t at = text.find(kTag); at != npos; at = text.find(kTag, at + 1)) {
        const size_t begin = at + kTag.size();
        const size_t close = quote.from(begin);
        if (close == npos) break;
        meta.tags.push_back(unescapeXml(text.substr(begin, close - begin)));
    }
    return meta;
}

constexpr std::string_view kTagKey = "tag:";

// A preset file holds "name", "author", "notes" (empty where missing) and "tag:" with a tag,
// "1" while it holds the tag.
std::optional<std::string> presetWord(std::string_view bytes, const std::string& key) {
    const PresetMeta meta = metaOfText(bytes);
    if (key == "name") return meta.name;
    if (key == "author") return meta.author;
    if (key == "notes") return meta.notes;
    // Any key other than the three words and "tag:..." has no value.
    if (!key.starts_with(kTagKey)) return std::nullopt;
    const std::string tag = key.substr(kTagKey.size());
    // A tag counts once however often the file repeats it: "tag:warm" gives "1" while any Tag is
    // "warm".
    if (std::find(meta.tags.begin(), meta.tags.end(), tag) == meta.tags.end()) return std::nullopt;
    return "1";
}

// A tag added goes after the file's own; one taken off goes wherever the file holds it. A
// missing name is not inserted.
void setPresetWord(std::string& bytes, const std::string& key,
                   const std::optional<std::string>& value) {
    // A cleared value writes an empty author or notes, and an empty name where a PresetName
    // attribute exists.
    const std::string word = value.value_or("");
    if (key == "name") (void)replaceAttribute(bytes, "PresetName=\"", word);
    if (key == "author") writeAuthor(bytes, word);
    if (key == "notes") writeNotes(bytes, word);
    if (!key.starts_with(kTagKey)) return;
    // std::erase drops every copy of the tag before it is added again at the end: tags {a, b, a}
    // become {b, a} when "tag:a" is set, or {b} when it is taken off.
    std::vector<std::string> tags = metaOfText(bytes).tags;
    const std::string tag = key.substr(kTagKey.size());
    std::erase(tags, tag);
    if (value) tags.push_back(tag);
    writeTags(bytes, tags);
}

class MetaEditCategory final : public std::error_category {
public:
    [[nodiscard]] const char* name() const noexcept override { return "preset metadata edit"; }
    [[nodiscard]] std::string message(int value) const override {
        // Every value other than Gone reads as a change made elsewhere.
        if (MetaEditProblem(value) == MetaEditProblem::Gone) return "Renamed or deleted elsewhere";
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

std::error_code metaEditResult(const std::error_code& applied) {
    if (applied == ovos::SharedFileProblem::Overtaken) return MetaEditProblem::ChangedElsewhere;
    if (applied == std::errc::no_such_file_or_directory) return MetaEditProblem::Gone;
    return applied;
}

const ovos::SharedFileFormat presetWordsFormat{&presetWord, &setPresetWord};

namespace {

// A Save holds the whole new file under "sound". Over a preset it keeps that preset's words and
// tags, which are the user's work and maybe another editor's since; anything else (nothing yet,
// or a file of the user's that is no preset, which they chose to replace) it replaces whole.
std::optional<std::string> savedSound(std::string_view, const std::string&) {
    return std::nullopt; // the bytes written say whether anything changed
}

void saveSound(std::string& bytes, const std::string&, const std::optional<std::string>& text) {
    if (!text) return;
    // A file that is not a preset, which includes empty bytes when nothing is there yet, is
    // replaced whole by the new text.
    if (!zorvalinth::isValidPreset(bytes)) {
        bytes = *text;
        return;
    }
    // The metadata is read before the bytes are replaced; the name comes from the new text, and
    // the author, notes and tags come from the old file.
    const PresetMeta kept = metaOfText(bytes);
    bytes = *text;
    writeAuthor(bytes, kept.author);
    writeNotes(bytes, kept.notes);
    writeTags(bytes, kept.tags);
}

std::error_code readSavedFile(const std::filesystem::path& file, std::string& bytes) {
    // Reads are bounded by kMaxPresetFileBytes, as for loading.
    return ovos::readSmallFile(file, kMaxPresetFileBytes, bytes);
}

} // namespace

const ovos::SharedFileKind presetSaveKind{
    "saved preset", &readSavedFile, {&savedSound, &saveSound}, ovos::MissingFolder::Fail};

// Only a preset is changed: a file gone, or no preset, is refused in its loader's words.
const ovos::SharedFileKind presetFileKind{"preset file", &zorvalinth::readPresetText,
                                          presetWordsFormat, ovos::MissingFolder::Fail};

std::vector<ovos::KeyChange> presetMetaChanges(const PresetMeta& read, const PresetMeta& edited) {
    std::vector<ovos::KeyChange> changes;
    const auto word = [&](const char* key, const std::string& was, const std::string& is) {
        // A word is changed only when it differs, and each change carries the value read through
        // since().
        if (is != was) changes.push_back(ovos::KeyChange::set(key, is).since(was));
    };
    // An emptied name is not written, so this edit never clears a preset's name.
    if (!edited.name.empty()) word("name", read.name, edited.name);
    word("author", read.author, edited.author);
    word("notes", read.notes, edited.notes);
    const auto holds = [](const std::vector<std::string>& tags, const std::string& tag) {
        return std::find(tags.begin(), tags.end(), tag) != tags.end();
    };
    // keys stops a tag from being listed twice: read {a, a, b} and edited {b, c} give one takeOut
    // of "tag:a" and one set of "tag:c".
    std::vector<std::string> keys;
    for (const std::string& tag : read.tags)
        if (!holds(edited.tags, tag) && !holds(keys, tag)) {
            keys.push_back(tag);
            changes.push_back(ovos::KeyChange::takeOut(std::string(kTagKey) + tag));
        }
    for (const std::string& tag : edited.tags)
        if (!holds(read.tags, tag) && !holds(keys, tag)) {
            keys.push_back(tag);
            changes.push_back(ovos::KeyChange::set(std::string(kTagKey) + tag, "1"));
        }
    return changes;
}

std::error_code writePresetMeta(const std::filesystem::path& path, const PresetMeta& read,
                                const PresetMeta& edited, ovos::SharedChangeListener* listener) {
    std::vector<ovos::KeyChange> changes = presetMetaChanges(read, edited);
    // When nothing changed, the file is not opened and the result is empty.
    if (changes.empty()) return {};
    return metaEditResult(
        ovos::SharedFile(presetFileKind, path).apply(std::move(changes), listener));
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
