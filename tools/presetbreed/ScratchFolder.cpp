/*
 * Makes the run's scratch folder under $TMPDIR or /tmp, first removing abandoned folders with the
 * same mark, and records the reason as text when the folder cannot be made.
 */
#include "tools/presetbreed/ScratchFolder.h"

#include <cstdlib>
#include <string_view>

namespace zvbreed {

namespace {

constexpr std::string_view kScratchMark = "zv-presetbreed-";

std::filesystem::path temporaryFolder() {
    // An unset TMPDIR and an empty one both fall back to /tmp.
    const char* tmpdir = std::getenv("TMPDIR");
    return tmpdir && *tmpdir ? std::filesystem::path(tmpdir) : std::filesystem::path("/tmp");
}

} // namespace

ScratchFolder::ScratchFolder() {
    const std::filesystem::path temporary = temporaryFolder();
    ovos::removeAbandonedTemporaries(temporary, ovos::HeldTemporary::Kind::Folder, kScratchMark);
    std::error_code reason;
    folder_ = ovos::HeldTemporary::create(temporary, ovos::HeldTemporary::Kind::Folder, {},
                                          kScratchMark, 0, reason);
    if (reason)
        error_ = "cannot make a scratch folder in " + temporary.string() + ": " + reason.message();
}

} // namespace zvbreed
