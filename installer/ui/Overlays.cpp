#include "installer/ui/Overlays.h"

#include "installer/ui/InstallerFonts.h"

namespace ovinstaller {
namespace {

constexpr std::uint32_t kSecondaryText = 0xff8c8c8c;

void placeButton(IconButton& button, float a, float x, float y, float width) {
    button.setFontSize(2.2f * a);
    button.setCornerRadius(1.2f * a);
    button.setSurfaceBounds(x, y, width, 5 * a, 0.5f * a);
}

void placeText(TextBlock& block, float a, float x, float y, float width, float scale) {
    block.setFontSize(2.6f * a);
    block.setBounds(x, y, width, block.heightForWidth(width, scale));
}

} // namespace

Overlay::Overlay(std::string title) : title_(std::move(title)) {
    addChild(&closeButton_);
    closeButton_.onClick = [this] { setVisible(false); };
}

void Overlay::draw(kit::Canvas& canvas) {
    const float a = width() / 100;
    canvas.setColor(0xff111111);
    canvas.fill();
    canvas.setColor(0xffe0e0e0);
    canvas.text(title_, regularFont(4 * a, canvas.dpiScale()), kit::Justification::Left, 4 * a,
                3 * a, 74 * a, 6 * a);
}

void Overlay::resized() {
    const float a = width() / 100;
    closeButton_.setBounds(91 * a, 3.5f * a, 5 * a, 5 * a);
    layoutContent();
}

void Overlay::dpiChanged() {
    layoutContent();
}

void Overlay::placeScrollArea(ScrollableFrame& scroll) const {
    const float a = width() / 100;
    scroll.setBounds(4 * a, 12 * a, 92 * a, 76 * a);
    scroll.setScrollBarBounds({90.5f * a, 0, 1.5f * a, 76 * a});
}

// ---- TextOverlay ----

TextOverlay::TextOverlay(std::string title, const std::string& text) : Overlay(std::move(title)) {
    addChild(&scroll_);
    scroll_.content().addChild(&body_);
    body_.setText(text);
}

void TextOverlay::layoutContent() {
    const float a = width() / 100;
    placeScrollArea(scroll_);
    placeText(body_, a, 0, 0, 89 * a, dpiScale());
    scroll_.updateScrollRange();
}

// ---- SupportOverlay ----

SupportOverlay::SupportOverlay(const std::string& toolVersion) : Overlay("Support") {
    discordButton_.onClick = [this] {
        if (onDiscord) onDiscord();
    };
    emailButton_.onClick = [this] {
        if (onEmail) onEmail();
    };
    discordText_.setText("The Ostrova Discord is a vibrant community of musicians and producers, "
                         "and this is the fastest way to get answers to simple questions. Just "
                         "join and drop in the appropriate channel. ");
    emailText_.setText("If you have more complicated questions, or matters that need to remain "
                       "private, concerning account information, etc., feel free to email us.");
    aboutText_.setText("About Ostrova Packwright\n\nThe Ostrova Packwright v" + toolVersion +
                       " cross-platform installater. \nFeel free to drop us a line if you have "
                       "any suggestions or questions concerning its use.");
    noticeLabel_.setText("Copyright Ostrova. All rights reserved.");
    noticeLabel_.setColor(kSecondaryText);
    for (kit::Frame* widget :
         std::initializer_list<kit::Frame*>{&discordButton_, &emailButton_, &discordText_,
                                            &emailText_, &aboutText_, &noticeLabel_})
        addChild(widget);
}

void SupportOverlay::layoutContent() {
    const float a = width() / 100;
    const float scale = dpiScale();
    placeButton(discordButton_, a, 4 * a, 14 * a, 18 * a);
    placeButton(emailButton_, a, 4 * a, 32 * a, 18 * a);
    placeText(discordText_, a, 25 * a, 14 * a, 71 * a, scale);
    placeText(emailText_, a, 25 * a, 32 * a, 71 * a, scale);
    placeText(aboutText_, a, 4 * a, 52 * a, 92 * a, scale);
    noticeLabel_.setFontSize(2.4f * a);
    noticeLabel_.setBounds(4 * a, 85 * a, 92 * a, 4 * a);
}

// ---- SettingsOverlay ----

SettingsOverlay::SettingsOverlay() : Overlay("Settings") {
    note_.setColor(kSecondaryText);
    note_.setText("Destinations used by all Ostrova installers. Please note that each format "
                  "defaults to the 'correct' destination as determined by the entity in charge "
                  "of that format. We recommend leaving these paths as-is. Otherwise, your "
                  "mileage can and will vary.");
    addChild(&note_);
    addChild(&message_);
}

void SettingsOverlay::setMessage(const std::string& message) {
    message_.setText(message);
    layoutContent();
}

void SettingsOverlay::addRow(const std::string& label, const std::string& path) {
    Row row{std::make_unique<Label>(), std::make_unique<Label>(),
            std::make_unique<IconButton>(10, "Browse")};
    row.nameLabel->setText(label);
    row.pathLabel->setText(path);
    row.pathLabel->setColor(kSecondaryText);
    row.browseButton->onClick = [this, index = int(rows_.size())] {
        if (onBrowse) onBrowse(index);
    };
    addChild(row.nameLabel.get());
    addChild(row.pathLabel.get());
    addChild(row.browseButton.get());
    rows_.push_back(std::move(row));
    layoutContent();
}

void SettingsOverlay::setRowPath(int index, const std::string& path) {
    if (index < 0 || index >= rowCount()) return;
    rows_[size_t(index)].pathLabel->setText(path);
}

const std::string& SettingsOverlay::rowPath(int index) const {
    return rows_.at(size_t(index)).pathLabel->text();
}

void SettingsOverlay::layoutContent() {
    const float a = width() / 100;
    float y = 14 * a;
    for (Row& row : rows_) {
        row.nameLabel->setFontSize(2.6f * a);
        row.nameLabel->setBounds(4 * a, y, 20 * a, 5 * a);
        row.pathLabel->setFontSize(2.4f * a);
        row.pathLabel->setBounds(25 * a, y, 53 * a, 5 * a);
        placeButton(*row.browseButton, a, 80 * a, y, 16 * a);
        y += 7 * a;
    }
    note_.setFontSize(2.4f * a);
    note_.setBounds(4 * a, y + 3 * a, 92 * a, note_.heightForWidth(92 * a, dpiScale()));
    message_.setFontSize(2.6f * a);
    message_.setBounds(4 * a, note_.bounds().bottom() + 3 * a, 92 * a,
                       message_.heightForWidth(92 * a, dpiScale()));
}

} // namespace ovinstaller
