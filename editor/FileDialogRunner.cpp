#include "editor/FileDialogRunner.h"

#include <utility>

namespace zorvalinth {

FileDialogRunner::~FileDialogRunner() {
    release();
}

bool FileDialogRunner::open(const ovos::FileDialogRequest& request, Pick pick, std::string& error) {
    if (hook) {
        hook(request, std::move(pick));
        return true;
    }
    if (dialog_) return true;
    dialog_ = ovos::OpenFileDialog::start(request, error);
    if (!dialog_) return false;
    pick_ = std::move(pick);
    return true;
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
