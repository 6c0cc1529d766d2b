// The About page: the product, its version, the credits and three links (product page,
// community server, support mail).
#pragma once

#include "controls/Panel.h"
#include "platform/gui/ui/svg_frame.h"

#include <array>
#include <functional>
#include <string>

namespace zorvalinth {

struct AboutLink {
    std::string label;
    std::string url;
};

// Main thread only.
class AboutPanel : public Panel {
public:
    // `hostLabel`: the host's name and version, empty when the host gave none. The support
    // mail's machine description is gathered here, once per editor.
    explicit AboutPanel(std::string hostLabel);
    ~AboutPanel() override;

    [[nodiscard]] const std::string& hostLabel() const noexcept { return hostLabel_; }
    [[nodiscard]] const std::array<AboutLink, 3>& links() const noexcept { return links_; }
    // The link row under a point in page coordinates, or -1.
    [[nodiscard]] int linkAt(kit::Point point) const;
    [[nodiscard]] int hoverLink() const noexcept { return hoverLink_; }
    [[nodiscard]] const kit::SvgFrame& logo() const noexcept { return logo_; }
    [[nodiscard]] const kit::SvgFrame& linkIcon(int row) const {
        return linkIcons_.at(size_t(row));
    }

    // Opens a pressed link; openUrl unless a test replaces it.
    std::function<void(const std::string&)> openLink;

    void draw(kit::Canvas& canvas) override;
    void resized() override;
    void scaleChanged() override { resized(); }
    void mouseDown(const kit::MouseEvent& event) override;
    void mouseMove(const kit::MouseEvent& event) override;
    void mouseExit(const kit::MouseEvent& event) override;

private:
    // Content block top and link block left, in units.
    [[nodiscard]] float top() const;
    [[nodiscard]] float left() const;
    // Left edge of row i's icon, in units: icon and label together centred in the link block.
    [[nodiscard]] float iconLeft(int row) const;
    void setHover(int row);
    // Paints each link icon grey, or light for the hovered row.
    void recolourIcons();

    std::string hostLabel_;
    std::array<AboutLink, 3> links_;
    int hoverLink_ = -1;
    kit::SvgFrame logo_;
    std::array<kit::SvgFrame, 3> linkIcons_;
};

} // namespace zorvalinth
