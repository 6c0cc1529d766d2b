// The About page: the product, its version, the host it runs in and the support mail.
#pragma once

#include "editor/Panel.h"

#include <string>

namespace zorvalinth {

// Main thread only.
class AboutPanel : public Panel {
public:
    // `hostLabel`: the host's name and version, empty when the host gave none.
    explicit AboutPanel(std::string hostLabel) : Panel("About"), hostLabel_(std::move(hostLabel)) {}

    [[nodiscard]] const std::string& hostLabel() const noexcept { return hostLabel_; }

private:
    std::string hostLabel_;
};

} // namespace zorvalinth
