#pragma once

#include "platform/commandline/CommandLine.h"
#include "platform/commandline/PathPlace.h"
#include "platform/os/AtomicFile.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovcli {

// How a file the program adds to a run's files is used, beyond its role.
struct FileUse {
    // The label of the input it may replace, read in full before it is written.
    std::string_view mayReplace{};
    // The label of a folder read that holds it, a file of that folder the run writes itself (a
    // preset of the tree a rebuild fills).
    std::string_view within{};
    // Opened before the run and written through what RunFiles::take gives.
    bool opened = false;
    // Its folder is made when missing, as long as one above it takes new files.
    bool folderMade = false;
    // Read without being named, by default (the plug-in's settings file, the user's library):
    // no output may be it or lie in it, but it need not be there.
    bool byDefault = false;
};

// The files and folders a run reads and writes, each with its role: every one its command line
// names (the plug-in and the positional arguments, both files of a KEY=FILE pair and the files
// written into a folder included) and those the program adds (what it derives, what it reads by
// default), so that one check before the run's work finds what would go wrong with any of them,
// in the same words in every program, and the run then writes all of its outputs or none, each
// through what the check proved.
class RunFiles {
public:
    // Takes every file or folder `line` names, by its option's role.
    explicit RunFiles(const CommandLine& line);

    // A file or folder that no argument names as such: a file the program derives (the presets a
    // rebuild writes) or one it reads by default (FileUse::byDefault). `label` names it in the
    // lines as an option does ("--out", "the plug-in").
    void add(std::string label, std::string path, Role role, FileUse use = {});

    // Before the run reads or writes anything of its work; the first fault stops the run, nothing
    // written:
    // - an input that cannot be read (missing, a folder where a file is read, a file where a
    //   folder is, a dangling link, a FIFO or device, one the user may not read) or a folder
    //   written that cannot be (a file, a dangling link): status 1, "PROGRAM: --midi x.mid does
    //   not exist";
    // - a file written that is a file read, lies inside a folder read, or is another file
    //   written, or a folder written that is or lies inside a folder read, each named however
    //   (PathPlace): status 2, "--out song.mid is the file --midi reads; give another file" above
    //   the usage (a character device as /dev/null takes any number of writes and gives nothing
    //   back);
    // - a file written that cannot be, tried as its write would go but for the bytes (its folder,
    //   its permissions, the attributes it must keep, room on its disk) and opened when its
    //   option says so or when it is a FIFO or socket (whose reader must be there), or a folder
    //   written that cannot be made or written into: status 1, "PROGRAM: cannot write PATH: why".
    // From then on a write past the file size limit (ulimit -f) fails ("File too large"), for the
    // program to say and undo, instead of ending the program without a word.
    [[nodiscard]] std::optional<Stop> check();

    // The first part of check(), for a program that reads an input before it knows all of its
    // outputs (a recipe naming the presets a rebuild writes): the inputs that cannot be read and
    // the folders written that cannot be, status 1.
    [[nodiscard]] std::optional<Stop> checkInputs();

    // The file opened for the option `label` (Option::opened), moved out; none when the option
    // was not given or names standard output.
    [[nodiscard]] std::optional<ovos::StagedFile> take(std::string_view label);

    // The file at `path` (as the command line or add() gave it) opened before the run (a FIFO or
    // socket, or a file its option opens), moved out; none when it was not opened.
    [[nodiscard]] std::optional<ovos::StagedFile> opened(std::string_view path);

    // The file at `path` (as the command line or add() gave it) to write: the one opened before
    // the run, else one staged at the place the check proved. None when the check was not given
    // that file to prove.
    [[nodiscard]] std::optional<ovos::StagedFile> open(std::string_view path);

    // Where the file or folder `label` names is written: its path as given, or, where that runs
    // through a folder not there yet and back (`new/../x`), the place it was judged to be, so
    // that no such folder is made. Empty when none is given.
    [[nodiscard]] std::filesystem::path written(std::string_view label) const;

private:
    struct Entry {
        std::string label;
        std::string path;
        Role role;
        FileUse use;
        bool standardOutput = false;
        bool written = true;          // of a FileUpdated: written in this run
        bool ofFolder = false;        // one of the files a folder written takes (Option::files)
        std::filesystem::path target; // where it is written: written()
    };
    [[nodiscard]] bool reads(const Entry& entry) const;
    // Whether the run writes the file, or the device, FIFO or socket, that `entry` names.
    [[nodiscard]] bool writes(const Entry& entry) const;
    // Whether it writes a file there, which no other output may be: not a character device.
    [[nodiscard]] bool writesFile(const Entry& entry) const;
    // Each takes where every entry's path leads (PathPlace), in the entries' order.
    [[nodiscard]] std::optional<Stop> refuseOverlaps(const std::vector<PathPlace>& places) const;
    [[nodiscard]] std::optional<Stop> proveOutputs(const std::vector<PathPlace>& places);
    [[nodiscard]] std::optional<Stop> openOutputs();
    // The file opened for the entry numbered `entry`, moved out.
    [[nodiscard]] std::optional<ovos::StagedFile> release(size_t entry);
    // Stops the run with status 1, "PROGRAM: `why`", the files opened dropped.
    [[nodiscard]] Stop fail(const std::string& why);

    const CommandLine& line_;
    std::vector<Entry> entries_;
    std::map<size_t, ovos::StagedFile> opened_; // by entry
};

// From now on a write into a pipe or FIFO whose reader has gone fails ("Broken pipe"), for the
// program to say and undo as any write that fails, instead of SIGPIPE ending it without a word
// and leaving its temporaries. The signal is caught, not ignored: a program started later gets
// its default back.
void failWritesIntoClosedPipes();

} // namespace ovcli
