#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace zvtest {

// Runs `body` in a child process after `prepare` and returns the text it returned (through a
// pipe), so that a lowered limit or a changed user never reaches the test program. A child that
// cannot be prepared returns "could not prepare the child".
std::string inChild(const std::function<bool()>& prepare, const std::function<std::string()>& body);

// Folder permissions hold for a plain user only: root becomes "nobody"; anyone else stays.
bool becomePlainUser();

// A `prepare` that lets files grow to `bytes` only: a larger write fails as on a full disk
// ("File too large") instead of ending the child.
std::function<bool()> fileSizeLimit(std::uintmax_t bytes);

} // namespace zvtest
