#include "presets/PresetMeta.h"

#include "platform/os/AtomicFile.h"
#include "platform/os/BoundedRead.h"
#include "presets/PresetText.h"
#include "presets/TextScan.h"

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
}

// Why a preset's text could not be had for rewriting it.
std::error_code readProblem(const std::filesystem::path& path, ovos::ReadStatus status) {
    switch (status) {
    case ovos::ReadStatus::Read: // but empty: nothing to write the pieces into
        return std::make_error_code(std::errc::no_message_available);
    case ovos::ReadStatus::TooLarge:
        return std::make_error_code(std::errc::file_too_large);
    case ovos::ReadStatus::ReadFailed:
        return std::make_error_code(std::errc::io_error);
    case ovos::ReadStatus::NotOpened:
        break;
    }
    std::error_code error;
    const std::filesystem::file_status found = std::filesystem::status(path, error);
    if (error) return error; // gone, or a folder on the way that cannot be searched
    if (std::filesystem::is_directory(found))
        return std::make_error_code(std::errc::is_a_directory);
    if (!std::filesystem::is_regular_file(found))
        return std::make_error_code(std::errc::not_supported); // a FIFO or a device
    return std::make_error_code(std::errc::permission_denied);
}

} // namespace

PresetMeta getPresetMeta(const std::filesystem::path& path) {
    const std::string text = readWholeFile(path);
    PresetMeta meta;
    if (text.empty()) return meta;
    meta.name = unescapeXml(viewBetween(text, "PresetName=\"", "\""));
    meta.author = unescapeXml(viewBetween(text, "Author=\"", "\""));
    meta.notes = unescapeXml(viewBetween(text, "<Notes>", "</Notes>"));
    constexpr std::string_view kTag = "<Tag name=\"";
    ForwardFind quote(text, "\"");
    for (size_t at = text.find(kTag); at != npos; at = text.find(kTag, at + 1)) {
        const size_t begin = at + kTag.size();
        const size_t close = quote.from(begin);
        if (close == npos) break;
        meta.tags.push_back(unescapeXml(std::string_view(text).substr(begin, close - begin)));
    }
    return meta;
}

std::error_code writePresetMeta(const std::filesystem::path& path, const PresetMeta& meta) {
    const ovos::FileBytes file = ovos::readRegularFile(path, kMaxPresetFileBytes);
    if (file.status != ovos::ReadStatus::Read || file.bytes.empty())
        return readProblem(path, file.status);
    const std::string& original = file.bytes;
    std::string text = original;
    if (!meta.name.empty())
        replaceAttribute(text, "PresetName=\"", meta.name); // a missing name is not inserted
    writeAuthor(text, meta.author);
    writeNotes(text, meta.notes);
    writeTags(text, meta.tags);
    std::error_code error;
    if (text != original && !ovos::replaceFileAtomically(path, text, error) && !error)
        error = std::make_error_code(std::errc::io_error);
    return error;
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
