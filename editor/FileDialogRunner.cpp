#include "editor/FileDialogRunner.h"

#include <utility>

namespace zorvalinth {

FileDialogRunner::~FileDialogRunner() {
    release();
}

std::error_code FileDialogRunner::open(const ovos::FileDialogRequest& request, Pick pick) {
    if (hook) {
        hook(request, std::move(pick));
        return {};
    }
    if (dialog_) return {};
    std::error_code error;
    dialog_ = ovos::OpenFileDialog::start(request, error);
    if (!dialog_) return error ? error : std::make_error_code(std::errc::io_error);
    pick_ = std::move(pick);
    return {};
}

void FileDialogRunner::poll() {
    if (!dialog_ || !dialog_->poll()) return;
    const std::filesystem::path picked = dialog_->picked();
    Pick pick = std::exchange(pick_, nullptr);
    release();
    // Last: the callback may open the next dialog.
    if (!picked.empty() && pick) pick(picked);
}

void FileDialogRunner::release() {
    dialog_.reset();
    pick_ = nullptr;
}

} // namespace zorvalinth
