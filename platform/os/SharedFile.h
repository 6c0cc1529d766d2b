#pragma once

#include "platform/os/AtomicFile.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace ovos {

// One change a user made to a shared file, carried whole to the file: a key set to a value, or
// taken out. Each kind names its keys (a setting's key, a favourite's path, a preset's "author").
struct KeyChange {
    std::string key;
    std::optional<std::string> value; // what the user chose; none takes the key out
    // Where given, what the file held for the key when the user made the change (none inside:
    // nothing). The change then stands only while the file still holds that: a value another
    // program wrote since is the later, and the file keeps it. Without it the change stands
    // whatever the file holds.
    std::optional<std::optional<std::string>> seen;

    [[nodiscard]] static KeyChange set(std::string key, std::string value);
    [[nodiscard]] static KeyChange takeOut(std::string key);
    // This change, standing only while the file holds `held` for its key.
    [[nodiscard]] KeyChange since(std::optional<std::string> held) &&;
};

// How a kind's file holds its keys. Both take the file's bytes as they are (empty when it is not
// there yet); set keeps every byte that does not hold the key.
struct SharedFileFormat {
    std::optional<std::string> (*get)(std::string_view bytes, const std::string& key);
    void (*set)(std::string& bytes, const std::string& key,
                const std::optional<std::string>& value);
};

// A file that other instances of the plug-in or other programs may change while this one shows
// what it read of it (the settings, the favourites, a preset), with how its stores read it and
// where it holds each key. Each kind is one static object beside its store, and every kind the
// program holds is on one list (all()), which the tests walk.
class SharedFileKind {
public:
    // Reads the file: fills `bytes` and gives nothing, or gives why the file cannot be used. A
    // file not there yet reads as empty where a change may make it, else it gives the reason.
    using Reader = std::error_code (*)(const std::filesystem::path& file, std::string& bytes);

    SharedFileKind(const char* name, Reader reader, SharedFileFormat format,
                   MissingFolder missingFolder = MissingFolder::Create);
    ~SharedFileKind();
    SharedFileKind(const SharedFileKind&) = delete;
    SharedFileKind& operator=(const SharedFileKind&) = delete;

    [[nodiscard]] const char* name() const noexcept { return name_; }
    [[nodiscard]] Reader reader() const noexcept { return reader_; }
    [[nodiscard]] const SharedFileFormat& format() const noexcept { return format_; }
    // Whether a change may make the file's missing folder.
    [[nodiscard]] MissingFolder missingFolder() const noexcept { return missingFolder_; }

    // Every kind of the program, each once.
    [[nodiscard]] static std::vector<const SharedFileKind*> all();

private:
    const char* name_;
    Reader reader_;
    SharedFileFormat format_;
    MissingFolder missingFolder_;
    SharedFileKind* next_ = nullptr;
};

// What became of a change, beside its reader's reasons and the writer's.
enum class SharedFileProblem {
    Waiting = 1, // another program holds the file's lock: the change waits for it
    Busy,        // the same, for a change that does not wait (tidying no one asked for)
    Overtaken,   // another program changed a key since the user did; the file keeps theirs
    NotRegular,  // a FIFO, a device or a socket in its place, which a reader could wait on for ever
    OtherNames,  // the file has other hard links, which a replaced file would leave behind
};
[[nodiscard]] std::error_code make_error_code(SharedFileProblem problem);

// The bytes of a small regular file (links followed), as most kinds read theirs: empty when
// nothing is there yet. Otherwise the system's reason (Is a directory, Permission denied; File
// too large past `maxBytes`), or SharedFileProblem::NotRegular.
[[nodiscard]] std::error_code readSmallFile(const std::filesystem::path& file, std::size_t maxBytes,
                                            std::string& bytes);

class SharedChangeListener;

// Whether a change waits for a lock another program holds, or is dropped (said Busy).
enum class Waits { Yes, No };

// One shared file of a kind. Its only write is apply: under an advisory lock on the file (flock,
// which a killed process lets go of), it reads the file as it is now, puts in the user's changes
// and writes the result through a staged file (AtomicFile.h) when it differs. Every writer of the
// kind takes the lock, so no change is lost between another one's read and its write; a reader
// needs none, as each write replaces the file whole.
//
// The lock is taken on the file the path leads to, and taken again when the path names another
// file once it is held (a writer replaced it meanwhile, and the lock went with the old one). A
// file not there yet is made under the lock of its folder. A file that is there but cannot be
// read is never written over, nor one with other hard links, which would keep the old bytes.
//
// A lock another program holds is not waited for: the change waits in this program, with those
// made after it on the same file, each key once at its latest value, and is applied by
// retryWaitingChanges, which the program's window loop calls. Changes are made and retried on
// the program's main thread; a SharedFile may be made and read on any.
class SharedFile {
public:
    explicit SharedFile(const SharedFileKind& kind, std::filesystem::path path = {});

    [[nodiscard]] const std::filesystem::path& path() const noexcept { return path_; }
    [[nodiscard]] const SharedFileKind& kind() const noexcept { return *kind_; }
    // The file as it is now, through the kind's reader.
    [[nodiscard]] std::error_code read(std::string& bytes) const;
    // What the key holds as this program knows it: the value its change waiting for the lock
    // will write, else what the file holds now; none for nothing (also for a file not read).
    [[nodiscard]] std::optional<std::string> value(const std::string& key) const;
    // Whether changes of this program wait for the file's lock.
    [[nodiscard]] bool waits() const;
    // The changes of this program that wait for the file's lock, each key once at its latest.
    [[nodiscard]] std::vector<KeyChange> waiting() const;

    // Puts the user's changes into the file as it is now, once, in their order. Empty once every
    // change is in the file (or the file held it already); Overtaken when the file kept another's
    // later value for some key (the others are in); Waiting when another program holds the lock
    // (the changes wait; `listener`, when given, hears what became of them); Busy for such a
    // change that does not wait; else the reader's or the writer's reason, nothing written, and
    // no_such_file_or_directory without a path.
    [[nodiscard]] std::error_code apply(std::vector<KeyChange> changes,
                                        SharedChangeListener* listener = nullptr,
                                        Waits waits = Waits::Yes) const;

private:
    const SharedFileKind* kind_;
    std::filesystem::path path_;
};

// A view that waits to hear what became of its changes that waited for a lock. Destroyed, it
// hears no more; its changes wait all the same. Made and destroyed on any thread (a store a
// worker thread makes holds one), told on the main thread.
class SharedChangeListener {
public:
    SharedChangeListener();
    ~SharedChangeListener();
    SharedChangeListener(const SharedChangeListener&) = delete;
    SharedChangeListener& operator=(const SharedChangeListener&) = delete;

    // The file of a change that waited, the keys this listener's changes set there, and what
    // became of them, as apply says it (never Waiting).
    std::function<void(const std::filesystem::path& file, const std::vector<std::string>& keys,
                       const std::error_code& result)>
        onSettled;
};

// Tries again every change that waits for a lock, each file's at once, from the program's main
// loop; true while some still wait.
bool retryWaitingChanges();
// Whether any change waits for a lock.
[[nodiscard]] bool changesWait();
// Each file whose changes wait, as a line: its path, its keys and who holds its lock
// ("/home/u/.../Zorvalinth_globals.txt: tooltips (held by process 4242, flock)").
[[nodiscard]] std::vector<std::string> waitingChangeLines();
// Forgets every waiting change, as a program ending does once it has said which.
void dropWaitingChanges();
// At the end of those who would try them: tries the waiting changes once more, forgets those
// that still wait and gives their lines (waitingChangeLines), for the ender to say as not saved.
[[nodiscard]] std::vector<std::string> giveUpWaitingChanges();
// At a program's end: giveUpWaitingChanges, each line said on standard error ("<program>: not
// saved: <line>"). True when something was not saved, for the program to end with a failure.
[[nodiscard]] bool sayUnsavedChanges(const char* program);

// Who holds the lock of a shared file, for a line that says what a change waits for: "process
// 4242 (flock)", or "another program" where the system does not say.
[[nodiscard]] std::string lockHolderWords(const std::filesystem::path& file);

} // namespace ovos

template <> struct std::is_error_code_enum<ovos::SharedFileProblem> : std::true_type {};
