// The floating picture of a row being dragged between folder columns.
#pragma once

#include "presets/ScaledFrame.h"

#include <string>

namespace ovclap {

// Passes the mouse through to the frames below; the browser places, shows and stacks it.
class DragGhost : public ScaledFrame {
public:
    explicit DragGhost(const BrowserStyle& style);

    void set(std::string label, bool isFolder);
    [[nodiscard]] const std::string& label() const { return label_; }
    [[nodiscard]] bool isFolder() const { return isFolder_; }

    void draw(kit::Canvas& canvas) override;

private:
    const BrowserStyle& style_;
    std::string label_;
    bool isFolder_ = false;
};

} // namespace ovclap
