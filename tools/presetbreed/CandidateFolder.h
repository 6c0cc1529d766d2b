#pragma once

#include "platform/os/AtomicFile.h"
#include "platform/os/FolderLock.h"
#include "platform/os/HeldTemporary.h"
#include "tools/presetbreed/TakenCandidates.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zvbreed {

// The folder that --propose saves its candidates into, with their table (candidates.tsv, a row
// for each, and one for each line of seeds tried and not offered). Runs add to it and never
// replace what earlier runs saved: a candidate takes seeds and a name that nothing the folder
// holds takes (TakenCandidates: the table, the runs' lists, the candidates' files, each of which
// carries its seeds, and the record of lines not offered, which have no file). A run lists what
// it takes in a file of its own there (one descriptor, however many it takes), which the other
// runs read; runs into one folder at once take turns on it (a lock on the folder) while they take
// seeds and names or add rows, and a run that waits says for whom.
//
// The list is also the run's journal: each candidate's row is listed, with the digest of its
// file, before the file is saved, and so is the row of each line not offered. A run killed
// before its rows reached the table leaves its list (held by nobody); the next run adds to the
// table the rows of the files that hold what the list says and those of the lines not offered,
// and removes the list.
class CandidateFolder {
public:
    // `tableStream`, when the table is a FIFO or socket, is it opened before the run (its reader
    // found then), which takes every row of the run as it is added.
    explicit CandidateFolder(std::filesystem::path folder,
                             std::optional<ovos::StagedFile> tableStream = std::nullopt);
    CandidateFolder(const CandidateFolder&) = delete;
    CandidateFolder& operator=(const CandidateFolder&) = delete;

    // Makes the folder when missing, checks that it takes new files and that its table can be
    // read, adds the rows that killed runs left listed, makes the run's list of what it takes
    // there and tries the table as its write will go, so that a folder that cannot hold the
    // candidates ends the run before the breeding. False with `error` naming the path and the
    // system's reason.
    [[nodiscard]] bool open(std::string& error);

    // Takes `seeds` (as a recipe line gives them) and, in `name`, "<stem> <n>" of the lowest n
    // not taken for a candidate, both this run's from then on; `name` stays empty when the
    // folder holds those seeds already. False with `error` when what it takes cannot be listed
    // (a full disk).
    [[nodiscard]] bool reserve(const std::string& stem, const std::string& seeds, std::string& name,
                               std::string& error);

    // A candidate's file text, or its row of the table (a line), under a name.
    using Named = std::function<std::string(const std::string& name)>;
    // Lists the row of the candidate of `seeds` and saves its file, carrying its seeds, under
    // `name`, the name it took; the list reaches the disk first. Where a file took that name
    // since (a user's, which stays), it takes the next free "<stem> <n>" and saves there, `name`
    // then naming it. False with `error` when the file or the row cannot be written.
    [[nodiscard]] bool save(const std::string& stem, const std::string& seeds, std::string& name,
                            const Named& text, const Named& row, std::string& error);
    // Keeps the row of a line tried and not offered in the folder's record of such lines, on the
    // disk, so that its seeds and name stay taken whatever becomes of the table, and lists it for
    // addRows to add like the others. False with `error` when it cannot be kept or listed.
    [[nodiscard]] bool notOffered(const std::string& row, std::string& error);

    // Adds `rows` to the table: the rows it holds when the write starts stay, those another run
    // adds meanwhile included, and the table is staged only for the write. False with `error`
    // when it cannot be read or written (a full disk, or rows that would grow it past what a
    // table is read to), the run's list then left in the folder with the rows of the candidates
    // saved, for the next run to add; this run takes no more.
    [[nodiscard]] bool addRows(std::string_view rows, std::string& error);

    [[nodiscard]] std::filesystem::path table() const { return tableOf(folder_); }

private:
    [[nodiscard]] std::filesystem::path fileOf(const std::string& name) const;
    // Makes the folder and those it lies in that are missing, keeping which it made.
    [[nodiscard]] bool make(std::string& error);
    // Whether the folder takes new files and the record of lines not offered its rows, as their
    // writes would find; false with `error` naming the path and why.
    [[nodiscard]] bool takesFiles(std::string& error) const;
    // The folder's lock, which another run may hold: the wait is told, once for each holder.
    [[nodiscard]] ovos::FolderLock lock();
    // Takes, in `name`, the lowest "<stem> <n>" that neither `others`, this run nor a file
    // holds for the candidate of `seeds`, and lists it; under the folder's lock.
    [[nodiscard]] bool takeName(const std::string& stem, const std::string& seeds,
                                std::string& name, std::string& error, const Taken& others);
    // Adds to the table the rows that lists of killed runs hold for files saved as listed and
    // for lines not offered, and removes those lists.
    [[nodiscard]] bool addRowsLeft(std::string& error);
    // Writes the table as `held` and `rows` after it (a FIFO or socket given `rows` alone, the
    // stream the run opened on it); false, `error` naming the table and why, when it cannot.
    [[nodiscard]] bool writeRows(const std::string& held, std::string_view rows,
                                 std::string& error);
    // Leaves the run's list, with the rows the table could not take, for the next run to add;
    // false, `error` saying so.
    [[nodiscard]] bool keepRowsListed(std::string& error);
    // Adds `line` to the run's list, flushed to the disk when told.
    enum class Flush { No, Yes };
    [[nodiscard]] bool list(const std::string& line, std::string& error,
                            Flush flush = Flush::No) const;

    std::filesystem::path folder_;
    std::optional<ovos::StagedFile> tableStream_;
    // The folders open() made, which go again while they hold nothing, once the list has gone:
    // a run that ends before it saves anything, or is stopped by a signal, leaves no trace.
    ovos::MadeFolders made_;
    ovos::HeldTemporary list_; // what this run takes: a line of name and seeds for each, and rows
    Taken mine_;
    TakenCandidates taken_;
    long waitedFor_ = -1; // the run whose lock this one last said it waits for
};
} // namespace zvbreed
