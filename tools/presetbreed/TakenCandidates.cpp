/*
 * Tracks which candidate names and seeds a folder already holds, from the table's rows, the record
 * of lines not offered, other runs' lists and the Seeds attribute in each preset file's first tag.
 * Each call to TakenCandidates::now rebuilds the Taken it returns. The table and the record are
 * read again only when their file identity changed, and each preset file only once.
 */
#include "tools/presetbreed/TakenCandidates.h"

#include "platform/os/BoundedRead.h"
#include "presets/PresetFile.h"
#include "tools/presetbreed/BreedRecipe.h"

#include <cerrno>
#include <cstring>
#include <sstream>

namespace zvbreed {

namespace fs = std::filesystem;

namespace {

// No preset is larger.
constexpr std::size_t kMaxPresetBytes = 16u << 20;

// The attribute that carries a candidate's seeds, in the preset's first element.
constexpr std::string_view kSeedsAttribute = " Seeds=\"";
constexpr std::string_view kRootElement = "<UnitSettings";

// Where the first element's start tag ends; npos without one.
size_t rootTagEnd(std::string_view text) {
    // The result is npos when either the element or a '>' after it is missing.
    const size_t root = text.find(kRootElement);
    return root == std::string_view::npos ? root : text.find('>', root);
}

} // namespace

void Taken::addRows(const std::string& rows) {
    std::istringstream in(rows);
    for (std::string line; std::getline(in, line);) {
        // Comment lines are skipped. A row too short for a field adds nothing for that field, so a
        // two-field row adds only its name.
        if (line.starts_with('#')) continue;
        // The second field of a row is the candidate's name, the fourth its seeds.
        const auto f = tabFields(line);
        if (f.size() > 1) names.insert(f[1]);
        if (f.size() > 3) seeds.insert(f[3]);
    }
}

void Taken::addList(const std::string& lines) {
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);) {
        // Row and tried lines are skipped as well, so only a list's lines of name and seeds add.
        if (line.empty() || line.starts_with('#') || line.starts_with(kRowMark) ||
            line.starts_with(kTriedMark))
            continue;
        const auto f = tabFields(line);
        names.insert(f[0]);
        if (f.size() > 1) seeds.insert(f[1]);
    }
}

void Taken::add(const Taken& other) {
    names.insert(other.names.begin(), other.names.end());
    seeds.insert(other.seeds.begin(), other.seeds.end());
}

bool isCandidateList(const fs::path& path) {
    return path.filename().native().starts_with(std::string(kListStem) + std::string(kListMark));
}

std::string withSeeds(std::string text, const std::string& seeds) {
    const size_t end = rootTagEnd(text);
    if (end != std::string::npos) text.insert(end, std::string(kSeedsAttribute) + seeds + '"');
    return text;
}

std::string seedsCarried(std::string_view text) {
    // With no closing '>', substr with npos keeps the whole text, so the attribute is sought in
    // all of it. A value without its closing quote counts as none.
    const std::string_view tag = text.substr(0, rootTagEnd(text));
    const size_t start = tag.find(kSeedsAttribute);
    if (start == std::string_view::npos) return {};
    const std::string_view value = tag.substr(start + kSeedsAttribute.size());
    const size_t quote = value.find('"');
    return quote == std::string_view::npos ? std::string() : std::string(value.substr(0, quote));
}

bool readTable(const fs::path& table, std::string& rows, std::string& error) {
    std::error_code ec;
    // A missing path, or one that is not a regular file, is not an error: `rows` stays as given.
    if (!fs::is_regular_file(table, ec)) return true;
    const ovos::FileBytes bytes = ovos::readRegularFile(table, kMaxTableBytes);
    if (bytes.status == ovos::ReadStatus::Read) {
        rows = bytes.bytes;
        // A last row without a newline gets one, so the rows always end on a newline.
        if (!rows.empty() && rows.back() != '\n') rows += '\n';
        return true;
    }
    error = "cannot read " + table.string() + ": " +
            (bytes.status == ovos::ReadStatus::TooLarge
                 ? "larger than a table of candidates is (" + std::to_string(kMaxTableBytes >> 20) +
                       " MiB); move it aside, and the next run starts a new one, the candidates' "
                       "files and the record of lines not offered keeping their seeds taken"
                 : std::string(std::strerror(errno)));
    return false;
}

TakenCandidates::TakenCandidates(fs::path folder) : folder_(std::move(folder)) {}

void TakenCandidates::readAgain(const fs::path& file, Rows& rows) {
    ovos::FileIdentity now;
    // A file that is gone clears what it held.
    if (!ovos::identityAt(file, now, ovos::Links::Followed)) {
        rows = {};
        return;
    }
    // `seen` moves only after a read that worked, so a failed read is tried again on the next
    // call.
    if (now == rows.seen) return;
    std::string text, unread;
    // A file that cannot be read now, which the run could read when it began, holds what it
    // held.
    if (!readTable(file, text, unread)) return;
    rows.taken = {};
    rows.taken.addRows(text);
    rows.seen = now;
}

void TakenCandidates::readFile(const fs::path& file) {
    // Files are keyed by name and marked before reading. A file that fails to read is never tried
    // again, and seeds once found stay.
    if (!filesRead_.insert(file.filename().string()).second) return;
    const ovos::FileBytes bytes = ovos::readRegularFile(file, kMaxPresetBytes);
    if (bytes.status != ovos::ReadStatus::Read) return;
    if (std::string seeds = seedsCarried(bytes.bytes); !seeds.empty())
        seedsInFiles_.insert(std::move(seeds));
}

Taken TakenCandidates::now(const fs::path& own) {
    readAgain(tableOf(folder_), table_);
    readAgain(notOfferedOf(folder_), record_);
    Taken taken = table_.taken;
    taken.add(record_.taken);
    std::error_code ec;
    // An error opening or walking the folder ends the walk quietly, keeping what was gathered so
    // far.
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& path = it->path();
        if (path.extension() == zorvalinth::kPresetExtension) {
            readFile(path);
        } else if (isCandidateList(path) && path != own) {
            // A killed run's list counts too until the next run adds its rows.
            const ovos::FileBytes lines = ovos::readRegularFile(path, kMaxTableBytes);
            if (lines.status == ovos::ReadStatus::Read) taken.addList(lines.bytes);
        }
    }
    // Seeds from every preset file read in this or earlier calls are added, so a file removed
    // since still keeps its seeds taken.
    taken.seeds.insert(seedsInFiles_.begin(), seedsInFiles_.end());
    return taken;
}

} // namespace zvbreed
