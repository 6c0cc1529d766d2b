#pragma once

#include "platform/os/AtomicFile.h"
#include "platform/os/HeldTemporary.h"

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace zvbreed {

// The folder that --propose saves its candidates into, with their table (candidates.tsv, a row
// for each). Runs add to it and never replace what earlier runs saved: a candidate takes seeds
// that no row of the table and no other run under way holds, and a name that no file of the
// folder, no row of the table and no other run under way holds. A run lists what it takes in a
// file of its own there, held as a temporary for as long as it runs (one descriptor, however
// many it takes), which the other runs read; runs into one folder at once take turns on it (a
// lock on the folder) while they take seeds and names or add rows.
class CandidateFolder {
public:
    // `tableStream`, when the table is a FIFO or socket, is it opened before the run (its reader
    // found then), which takes every row of the run as it is added.
    explicit CandidateFolder(std::filesystem::path folder,
                             std::optional<ovos::StagedFile> tableStream = std::nullopt);

    // Makes the folder when missing, checks that it takes new files and that its table can be
    // read, and makes the run's list of what it takes there, so that a folder that cannot hold
    // the candidates ends the run before the breeding. False with `error` naming the path and the
    // system's reason.
    [[nodiscard]] bool open(std::string& error);

    // Takes `seeds` (as a recipe line gives them) and, in `name`, "<stem> <n>" of the lowest n
    // not taken for a candidate, both this run's from then on; `name` stays empty when a row of
    // the table or a run under way holds those seeds already. False with `error` when what it
    // takes cannot be listed (a full disk).
    [[nodiscard]] bool reserve(const std::string& stem, const std::string& seeds, std::string& name,
                               std::string& error);

    // Saves a candidate's file under the name it took. False with `error` when it cannot be, or
    // when a file of that name appeared since it was taken.
    [[nodiscard]] bool save(const std::string& name, std::string_view text,
                            std::string& error) const;

    // Adds `rows` to the table: the rows it holds when the write starts stay, those another run
    // adds meanwhile included, and the table is staged only for the write. False with `error`.
    [[nodiscard]] bool addRows(std::string_view rows, std::string& error) const;

    [[nodiscard]] std::filesystem::path table() const { return folder_ / "candidates.tsv"; }

private:
    // What rows of the table and lists of runs under way hold.
    struct Taken {
        std::set<std::string> names, seeds;
        // Adds what `lines` hold, their name and seeds in the fields so numbered.
        void add(const std::string& lines, size_t nameField, size_t seedsField);
        [[nodiscard]] bool holdsName(const std::string& name) const { return names.count(name); }
    };

    [[nodiscard]] std::filesystem::path fileOf(const std::string& name) const;
    // The rows the table holds: none when there is none, or when it is no regular file (a FIFO
    // takes the new rows as they are).
    [[nodiscard]] bool tableRows(std::string& rows, std::string& error) const;
    // What the table and the lists of the runs under way hold now; under the folder's lock.
    [[nodiscard]] Taken takenNow();

    std::filesystem::path folder_;
    mutable std::optional<ovos::StagedFile> tableStream_;
    ovos::HeldTemporary list_; // what this run takes: a line of name and seeds for each
    Taken mine_;
    // The table as last read, which a run that takes many names need not read again unchanged.
    std::optional<ovos::FileIdentity> tableSeen_;
    Taken inTable_;
};

} // namespace zvbreed
