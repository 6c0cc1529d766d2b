// The stores of every shared file, each as one instance of the program holds it, for the table
// of stores that the test walks: the kinds come from the code (SharedFileKind::all()), what to
// change in each from here.
#pragma once

#include "platform/os/SharedFile.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace zvtest {

// One kind's file as one instance's store holds it, made from the file as it was when made.
class StoreProbe {
public:
    virtual ~StoreProbe() = default;
    // Changes `key` to `value` through the store's own operations, as the program does, from
    // what this instance shows. Where the file holds a list of names, "1" holds the name and ""
    // takes it out. What the store says became of the change.
    [[nodiscard]] virtual std::error_code change(const std::string& key,
                                                 const std::string& value) = 0;
    // What the file as it is now holds for `key`, as a store made now reads it ("" for nothing).
    [[nodiscard]] virtual std::string held(const std::string& key) const = 0;
    [[nodiscard]] virtual std::filesystem::path file() const = 0;
};

// What becomes of one key that two stores change: the later is kept, or the earlier is and the
// later store is refused and told.
enum class SameKey { LaterKept, EarlierKept };

// Two keys a kind's stores change, a value for each, and what becomes of one key both change.
struct ProbeKeys {
    std::string keys[2];
    std::string values[2];
    SameKey sameKey = SameKey::LaterKept;
};

struct KindProbe {
    std::function<std::unique_ptr<StoreProbe>()> make; // in the data folders XDG_DATA_HOME names
    std::vector<ProbeKeys> keys;
};

// The probe of the kind of this name; none (make empty) for a kind the table lacks.
[[nodiscard]] const KindProbe& probeFor(const std::string& kindName);

} // namespace zvtest
