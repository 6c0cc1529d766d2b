#pragma once

#include "platform/os/AtomicFile.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace zvbreed {

// The names and seeds that candidates hold.
struct Taken {
    std::set<std::string> names, seeds;
    // Adds the names and seeds of the table's `rows`, those of lines not offered included.
    void addRows(const std::string& rows);
    // Adds those of a run's list: its lines of name and seeds (its rows name no others).
    void addList(const std::string& lines);
    void add(const Taken& other);
    [[nodiscard]] bool holdsName(const std::string& name) const { return names.count(name); }
    [[nodiscard]] bool holdsSeeds(const std::string& line) const { return seeds.count(line); }
};

// The table of candidates in their folder.
inline constexpr std::string_view kTableName = "candidates.tsv";
[[nodiscard]] inline std::filesystem::path tableOf(const std::filesystem::path& folder) {
    return folder / kTableName;
}

// The record of the lines of seeds tried and not offered in a candidates' folder, a hidden file
// of their rows beside the table: such a line has no file to carry its seeds, and the table may
// be moved aside, emptied or deleted (or be a FIFO), so its seeds and name stay taken by this.
// Runs only add to it.
inline constexpr std::string_view kNotOfferedName = ".candidates.tsv.zv-not-offered";
[[nodiscard]] inline std::filesystem::path notOfferedOf(const std::filesystem::path& folder) {
    return folder / kNotOfferedName;
}

// A run's list of what it takes in a candidates' folder is a held temporary file named this
// stem, this mark and six letters or digits. The mark is no staged writer's, whose clean-up
// would take a killed run's list before the next run added its rows.
inline constexpr std::string_view kListStem = ".candidates.tsv";
inline constexpr std::string_view kListMark = ".zv-taken-";
[[nodiscard]] bool isCandidateList(const std::filesystem::path& path);
// Its lines: a name and seeds for each candidate it takes; the row of each candidate about to be
// saved after kRowMark and the digest of its file; the row of each line not offered after
// kTriedMark.
inline constexpr std::string_view kRowMark = "row\t";
inline constexpr std::string_view kTriedMark = "tried\t";

// A table of candidates holds a line of some 300 bytes for each; more than this is no such table,
// and a run's list, of some 40 bytes a line, is far shorter.
inline constexpr std::size_t kMaxTableBytes = 64u << 20;

// A candidate's file carries its seeds in its first element, an attribute the plug-in passes
// over and an edit of its name, author, notes or tags keeps. `text` with `seeds` put there, and
// the seeds a file's `text` carries (empty when none).
[[nodiscard]] std::string withSeeds(std::string text, const std::string& seeds);
[[nodiscard]] std::string seedsCarried(std::string_view text);

// The rows of a table of candidates: none when there is none, or when it is no regular file (a
// FIFO takes the new rows as they are). False, with `error` naming it and why, when it cannot
// be read.
[[nodiscard]] bool readTable(const std::filesystem::path& table, std::string& rows,
                             std::string& error);

// What a folder of candidates holds taken: the one account that every run asks before it takes
// seeds or a name. The rows of its table (lines not offered included), the lists of runs under
// way or killed, its candidates' files, each carrying its seeds, and the record of lines not
// offered: a table no run can read (a FIFO, one emptied, edited or moved aside), a list lost or a
// candidate edited hides no seed. The table and the record are read again only when they change
// and each file once (a candidate's seeds stay taken), so a run that takes many names does not
// read the folder's files over and over.
class TakenCandidates {
public:
    explicit TakenCandidates(std::filesystem::path folder);

    // What is taken now, but for what the run's own list `own` holds; under the folder's lock.
    [[nodiscard]] Taken now(const std::filesystem::path& own);

private:
    // The rows of a file of rows, the table or the record, as last read.
    struct Rows {
        std::optional<ovos::FileIdentity> seen; // links followed
        Taken taken;
    };
    // Reads `file` into `rows` again where it changed since.
    static void readAgain(const std::filesystem::path& file, Rows& rows);
    // Adds the seeds a candidate's file carries, once for each file.
    void readFile(const std::filesystem::path& file);

    std::filesystem::path folder_;
    Rows table_, record_;
    std::set<std::string> filesRead_;
    std::set<std::string> seedsInFiles_;
};

} // namespace zvbreed
