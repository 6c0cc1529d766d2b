#pragma once

#include "platform/commandline/CommandLine.h"
#include "platform/commandline/PathPlace.h"
#include "platform/os/AtomicFile.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovcli {

// How a file the program adds to a run's files is written, beyond its role.
struct FileUse {
    // The label of the input it may replace, read in full before it is written.
    std::string_view mayReplace{};
    // The label of a folder read that holds it, a file of that folder the run writes itself (a
    // preset of the tree a rebuild fills).
    std::string_view within{};
    // Opened before the run and written through what RunFiles::take gives.
    bool opened = false;
    // Its folder is made when missing, as long as one above it takes new folders.
    bool folderMade = false;
};

// The files and folders a run reads and writes, each with its role: every one its command line
// names (the plug-in and the positional arguments too) and those the program adds, so that one
// check before the run's work finds what would go wrong with any of them, in the same words in
// every program, and the run then writes all of its outputs or none.
class RunFiles {
public:
    // Takes every file or folder `line` names, by its option's role.
    explicit RunFiles(const CommandLine& line);

    // A file or folder that no argument names as such: a part of a value (a --layer's preset), a
    // file the program derives (DIR/candidates.tsv) or writes on its own (a manifest rewritten).
    // `label` names it in the lines as an option does ("--layer", "--out's table").
    void add(std::string label, std::string path, Role role, FileUse use = {});

    // Before the run reads or writes anything of its work, and ends the program at the first
    // fault, nothing written:
    // - a folder read that is none (a file, a dangling link, a missing path) or a folder written
    //   that cannot be (a file, a dangling link): status 1, "PROGRAM: TREE is a file, not a
    //   folder";
    // - a file written that is a file read, lies inside a folder read, or is another file
    //   written, or a folder written that is or lies inside a folder read, each named however
    //   (PathPlace): status 2, "--out song.mid is the file --midi reads" above the usage (a
    //   character device as /dev/null takes any number of writes and gives nothing back);
    // - a file written that cannot be, tried as its write would go but for the bytes (its
    //   folder, its permissions, the attributes it must keep, a FIFO's reader) and opened when
    //   its option says so, or a folder written that cannot be made or written into: status 1,
    //   "PROGRAM: cannot write PATH: why".
    // From then on a write past the file size limit (ulimit -f) fails ("File too large"), for the
    // program to say and undo, instead of ending the program without a word.
    void check();

    // The file opened for the option `name` (Option::opened), moved out; none when the option
    // was not given or names standard output.
    [[nodiscard]] std::optional<ovos::StagedFile> take(std::string_view name);

private:
    struct Entry {
        std::string label;
        std::string path;
        Role role;
        FileUse use;
        bool standardOutput = false;
    };
    [[nodiscard]] bool writesFile(const Entry& entry) const;
    void checkFolders();
    // Each takes where every entry's path leads (PathPlace), in the entries' order.
    void refuseOverlaps(const std::vector<PathPlace>& places) const;
    void proveOutputs(const std::vector<PathPlace>& places);
    void openOutputs();
    // Ends the program with status 1, "PROGRAM: `why`", the files opened dropped.
    [[noreturn]] void fail(const std::string& why);

    const CommandLine& line_;
    std::vector<Entry> entries_;
    std::map<std::string, ovos::StagedFile, std::less<>> opened_;
};

} // namespace ovcli
