#pragma once

#include "platform/os/AtomicFile.h"

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace zvbreed {

// The folder that --propose saves its candidates into, with their table (candidates.tsv, a row
// for each). Runs add to it and never replace what earlier runs saved: a candidate takes a name
// that no file of the folder, no row of the table and no other run under way holds. Runs into
// one folder at once take turns on it (a lock on the folder) while they take a name or add rows.
class CandidateFolder {
public:
    explicit CandidateFolder(std::filesystem::path folder);

    // Makes the folder when missing and checks that it takes new files and that its table can
    // be read, so that a folder that cannot hold the candidates ends the run before the
    // breeding. False with `error` naming the path and the system's reason.
    [[nodiscard]] bool open(std::string& error);

    // "<stem> <n>", the lowest n whose name is not taken. The name is taken from then on, by a
    // staged file under it that other runs see, until save() or the end of the run.
    [[nodiscard]] std::string takeName(const std::string& stem);

    // Whether a row of the table, as open() read it, holds these seeds (as a recipe line gives
    // them).
    [[nodiscard]] bool holdsSeeds(const std::string& seeds) const { return seeds_.count(seeds); }

    // Saves a candidate's file under its name. False with `error` when it cannot be, or when a
    // file of that name appeared since it was taken.
    [[nodiscard]] bool save(const std::string& name, std::string_view text, std::string& error);

    // Adds `rows` to the table: the rows it holds when the write starts stay, those another run
    // adds meanwhile included, and the table is staged only for the write. False with `error`.
    [[nodiscard]] bool addRows(std::string_view rows, std::string& error) const;

    [[nodiscard]] std::filesystem::path table() const { return folder_ / "candidates.tsv"; }

private:
    [[nodiscard]] std::filesystem::path fileOf(const std::string& name) const;
    // The rows the table holds: none when there is none, or when it is no regular file (a FIFO
    // takes the new rows as they are).
    [[nodiscard]] bool tableRows(std::string& rows, std::string& error) const;

    // Whether a staged file of another run holds the name.
    [[nodiscard]] bool stagedByAnother(const std::string& name) const;

    std::filesystem::path folder_;
    std::set<std::string> taken_;
    std::set<std::string> seeds_;
    std::map<std::string, ovos::StagedFile> reserved_; // by name, until saved
};

} // namespace zvbreed
