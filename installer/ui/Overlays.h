// Full-window panels over the installer's main view: a dark page with a title, a close cross
// and content below. The window shows one at a time; each hides itself with its close cross.
#pragma once

#include "installer/ui/ScrollableFrame.h"
#include "installer/ui/Widgets.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ovinstaller {

class Overlay : public kit::Frame {
public:
    explicit Overlay(std::string title);

    [[nodiscard]] const std::string& title() const { return title_; }
    [[nodiscard]] CloseButton& closeButton() { return closeButton_; }

    void draw(kit::Canvas& canvas) override;
    void resized() override;
    void dpiChanged() override;

protected:
    // Lays the subclass's content out from the current width.
    virtual void layoutContent() {}
    // The scrolling text area of the text and changelog overlays, with its bar at the right.
    void placeScrollArea(ScrollableFrame& scroll) const;

private:
    std::string title_;
    CloseButton closeButton_;
};

// A scrolling page of plain text (the licence agreement).
class TextOverlay : public Overlay {
public:
    TextOverlay(std::string title, const std::string& text);

    [[nodiscard]] ScrollableFrame& scroll() { return scroll_; }
    [[nodiscard]] TextBlock& body() { return body_; }

protected:
    void layoutContent() override;

private:
    ScrollableFrame scroll_;
    TextBlock body_;
};

// The support page: community and e-mail buttons with their explanations, an about paragraph
// and the maker's notice.
class SupportOverlay : public Overlay {
public:
    explicit SupportOverlay(const std::string& toolVersion);

    std::function<void()> onDiscord;
    std::function<void()> onEmail;

    [[nodiscard]] IconButton& discordButton() { return discordButton_; }
    [[nodiscard]] IconButton& emailButton() { return emailButton_; }

protected:
    void layoutContent() override;

private:
    IconButton discordButton_{8, "Discord"};
    IconButton emailButton_{9, "E-mail"};
    TextBlock discordText_;
    TextBlock emailText_;
    TextBlock aboutText_;
    Label noticeLabel_;
};

// The install destinations: one row per format with its folder and a Browse button.
class SettingsOverlay : public Overlay {
public:
    SettingsOverlay();

    std::function<void(int row)> onBrowse;

    void addRow(const std::string& label, const std::string& path);
    // Ignored for an index outside the rows.
    void setRowPath(int index, const std::string& path);
    [[nodiscard]] int rowCount() const { return int(rows_.size()); }
    [[nodiscard]] const std::string& rowPath(int index) const;
    [[nodiscard]] IconButton& browseButton(int index) { return *rows_[size_t(index)].browseButton; }
    // A sentence under the note (why no folder dialog opened); empty hides it.
    void setMessage(const std::string& message);
    [[nodiscard]] std::string message() const { return message_.text(); }

protected:
    void layoutContent() override;

private:
    struct Row {
        std::unique_ptr<Label> nameLabel;
        std::unique_ptr<Label> pathLabel;
        std::unique_ptr<IconButton> browseButton;
    };

    std::vector<Row> rows_;
    TextBlock note_;
    TextBlock message_;
};

} // namespace ovinstaller
