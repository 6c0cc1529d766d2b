/*
 * Writes to the staged file, or without one straight to the descriptor; a failure is worded by the
 * file when the file recorded an error.
 */
#include "tools/headless/Output.h"

#include "platform/os/FileSync.h"

namespace zvhost {

std::error_code Output::write(std::string_view bytes) {
    if (!file_) return ovos::writeAll(fd_, bytes);
    return file_->write(bytes) ? std::error_code() : file_->error();
}

std::string Output::problem(std::error_code reason) const {
    return file_ && file_->error() ? file_->problem() : reason.message();
}

} // namespace zvhost
