#pragma once

#include "platform/os/HeldTemporary.h"

#include <filesystem>
#include <string>

namespace zvbreed {

// A private folder of the run under the system's temporary folder ($TMPDIR, else /tmp), named
// "zv-presetbreed-" and six letters: a fixed name there could be made beforehand by another user,
// or be a link to somewhere else. It is a held temporary folder, so that a later run tells the
// folder of a run that was killed from one in use and from a user's own folder named alike, and
// removes only the first. The folder goes with the object, and with the run on the signals that
// ovos::removeTemporariesOnTermination() takes.
class ScratchFolder {
public:
    // Removes the abandoned scratch folders of earlier runs of this user, then makes one. A
    // folder that cannot be made leaves path() empty and says why in error().
    ScratchFolder();

    [[nodiscard]] std::filesystem::path path() const { return folder_.path(); }
    [[nodiscard]] const std::string& error() const noexcept { return error_; }

private:
    ovos::HeldTemporary folder_;
    std::string error_;
};

} // namespace zvbreed
