#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace ovos {

// What becomes of one key that two stores of a file change: the later change is kept, or the
// earlier is, and the later store is refused and told.
enum class SameKey { LaterKept, EarlierKept };

// A store of a kind's file as one instance holds it, loaded from the file as it was when made:
// what the shared-file test changes to show that two stores of one file keep each other's changes.
class SharedStoreProbe {
public:
    virtual ~SharedStoreProbe() = default;
    // Changes `key` to `value` through the store's own operations, as the program does; an empty
    // value removes the key. Where the file holds a list of names, "1" holds the name. Why it
    // was not written (also a refusal).
    [[nodiscard]] virtual std::error_code change(const std::string& key,
                                                 const std::string& value) = 0;
    // What the file as it is now holds for `key`, as a store made now reads it: "" for nothing,
    // for a list of names how often it holds the name.
    [[nodiscard]] virtual std::string held(const std::string& key) const = 0;
    [[nodiscard]] virtual std::filesystem::path file() const = 0;
};

// Two keys that a kind's stores change, a value for each, and what becomes of one key both change.
struct SharedKeys {
    std::string keys[2];
    std::string values[2];
    SameKey sameKey = SameKey::LaterKept;
};

// A file that other instances of the plug-in or other programs may change while this one holds
// what it read of it (the settings, the favourites, a preset's words), and how its store reads
// it. Each kind is one static object beside its store, and every kind the program holds is on
// one list (all()): the shared-file test walks it, so a shared file added later is tested with
// the others.
class SharedFileKind {
public:
    // Reads the file as its store reads it: fills `bytes` and gives nothing, or gives why the file
    // cannot be used. A file not there yet reads as empty where the store makes it, else it gives
    // the store's reason.
    using Reader = std::error_code (*)(const std::filesystem::path& file, std::string& bytes);
    // A store of the kind's file in the data folders the environment names (XDG_DATA_HOME), with
    // what it needs there (presets to star, say) made where missing.
    using ProbeMaker = std::unique_ptr<SharedStoreProbe> (*)();

    SharedFileKind(const char* name, Reader reader, std::vector<SharedKeys> keys,
                   ProbeMaker makeProbe);
    ~SharedFileKind();
    SharedFileKind(const SharedFileKind&) = delete;
    SharedFileKind& operator=(const SharedFileKind&) = delete;

    [[nodiscard]] const char* name() const noexcept { return name_; }
    [[nodiscard]] Reader reader() const noexcept { return reader_; }
    [[nodiscard]] const std::vector<SharedKeys>& keys() const noexcept { return keys_; }
    [[nodiscard]] std::unique_ptr<SharedStoreProbe> makeProbe() const { return makeProbe_(); }

    // Every kind of the program, each once.
    [[nodiscard]] static std::vector<const SharedFileKind*> all();

private:
    const char* name_;
    Reader reader_;
    std::vector<SharedKeys> keys_;
    ProbeMaker makeProbe_;
    SharedFileKind* next_ = nullptr;
};

// Why a shared file was not changed, beside its reader's reasons and the writer's.
enum class SharedFileProblem {
    Busy = 1,   // another program held its lock past the wait
    NotRegular, // a FIFO, a device or a socket in its place, which a reader could wait on for ever
};
[[nodiscard]] std::error_code make_error_code(SharedFileProblem problem);

// The bytes of a small regular file (links followed), as most kinds read theirs: empty when
// nothing is there yet. Otherwise the system's reason (Is a directory, Permission denied; File
// too large past `maxBytes`), or SharedFileProblem::NotRegular.
[[nodiscard]] std::error_code readSmallFile(const std::filesystem::path& file, std::size_t maxBytes,
                                            std::string& bytes);

// One shared file of a kind. Its only write is update: under an advisory lock on the file
// (flock, which a killed process lets go of), it reads the file as it is now, hands the bytes to
// the store's change, which puts into them this instance's change and nothing else (a key set or
// removed, a name added or removed), and writes the result through a staged file (AtomicFile.h)
// when it differs. Every writer of the kind takes the lock, so no change is lost between another
// one's read and its write; a reader needs none, as each write replaces the file whole.
//
// The lock is taken on the file the path leads to, and taken again when the path names another
// file once it is held (a writer replaced it meanwhile, and the lock went with the old one). A
// file not there yet is made under the lock of its folder, which holds only until the file
// exists. A file that is there but cannot be read is never written over. Main thread.
class SharedFile {
public:
    // Given the file's bytes as they are now (empty when it is not there yet), puts in this
    // instance's change.
    using Change = std::function<void(std::string& bytes)>;

    explicit SharedFile(const SharedFileKind& kind, std::filesystem::path path = {});

    [[nodiscard]] const std::filesystem::path& path() const noexcept { return path_; }
    [[nodiscard]] const SharedFileKind& kind() const noexcept { return *kind_; }
    // The file as it is now, through the kind's reader.
    [[nodiscard]] std::error_code read(std::string& bytes) const;
    // The reader's reason when the file cannot be read, the writer's when it could not be
    // written, SharedFileProblem::Busy when another writer held it too long, and
    // no_such_file_or_directory without a path; empty once the change is in the file (or the file
    // held it already).
    [[nodiscard]] std::error_code update(const Change& change) const;

private:
    const SharedFileKind* kind_;
    std::filesystem::path path_;
};

} // namespace ovos

template <> struct std::is_error_code_enum<ovos::SharedFileProblem> : std::true_type {};
