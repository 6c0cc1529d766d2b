// What SharedFile and the changes waiting for a lock share: one read, change and write of a
// shared file under its lock.
#pragma once

#include "platform/os/SharedFile.h"

#include <chrono>
#include <string>
#include <system_error>
#include <vector>

namespace ovos::detail {

// Puts `changes` into the file as it is now under its lock, waiting for the lock `wait` at most:
// SharedFileProblem::Busy when it was not had, else the reader's or the writer's reason (nothing
// written), else empty, `overtaken` then naming the keys whose later value the file kept.
[[nodiscard]] std::error_code applyUnderLock(const SharedFile& file,
                                             const std::vector<KeyChange>& changes,
                                             std::chrono::milliseconds wait,
                                             std::vector<std::string>& overtaken);

} // namespace ovos::detail
