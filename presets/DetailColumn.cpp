#include "presets/DetailColumn.h"

#include "platform/os/BoundedRead.h"
#include "presets/BrowserDrawing.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <system_error>
#include <utility>

namespace ovclap {
namespace {

constexpr std::array<unsigned char, 8> kPngSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

std::uint32_t bigEndian32(const char* bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 |
           std::uint32_t(b[3]);
}

// A PNG whose header chunk gives a picture of at most `maxSide` pixels on a side; read from the
// header before anything is decoded, so a hostile file cannot make the decoder allocate.
bool isSmallPng(std::string_view data, std::uint32_t maxSide) {
    // Signature, then the IHDR chunk: length, type, width, height.
    if (data.size() < 24 || std::memcmp(data.data(), kPngSignature.data(), 8) != 0 ||
        std::memcmp(data.data() + 12, "IHDR", 4) != 0)
        return false;
    const std::uint32_t width = bigEndian32(data.data() + 16);
    const std::uint32_t height = bigEndian32(data.data() + 20);
    return width > 0 && height > 0 && width <= maxSide && height <= maxSide;
}

// What a write of the column's metadata did not save, as its failure names it: every piece the
// edit changes or, where the file kept its own words (`kept`), those it does not hold as edited
// (`now`). The column writes the tags alone, the author and notes together.
const char* unsavedChange(const PresetMeta& read, const PresetMeta& edited, const PresetMeta& now,
                          bool kept) {
    const auto unsaved = [&](const auto& was, const auto& is, const auto& held) {
        return is != was && (!kept || held != is);
    };
    if (unsaved(read.tags, edited.tags, now.tags)) return "save the tags of";
    const bool author = unsaved(read.author, edited.author, now.author);
    const bool notes = unsaved(read.notes, edited.notes, now.notes);
    return !notes   ? "save the author of"
           : author ? "save the author and notes of"
                    : "save the notes of";
}

} // namespace

DetailColumn::DetailColumn(const BrowserStyle& style)
    : ScaledFrame("detail_column"), style_(style) {
    authorField_.setJustification(kit::Justification::Left);
    authorField_.setPlaceholder("Author");
    // Enter in the Author field, or either field losing the focus, writes what was typed; a
    // failure is told to onMetaWritten and kept for the next commitEdits to return.
    for (kit::TextEditor* field : {&authorField_, &notesField_})
        field->onCommit = [this] { writeEdits(); };
    notesField_.setMultiLine(true);
    notesField_.setJustification(kit::Justification::TopLeft);
    notesField_.setPlaceholder("Notes");
    addChild(&authorField_, false);
    addChild(&notesField_, false);
    updateFonts();
}

void DetailColumn::show(const PresetEntry* preset, const PresetFolder* folder) {
    (void)commitEdits(); // told to onMetaWritten
    name_ = preset ? preset->name : std::string();
    path_ = preset ? preset->path : std::filesystem::path();
    meta_ = preset && metaReader ? metaReader(path_) : PresetMeta{};
    loadBanner(folder ? folder->banner : std::filesystem::path());
    showFields();
    notesField_.moveCaretToStart(); // a shown note reads from its first line
    authorField_.setVisible(preset != nullptr);
    notesField_.setVisible(preset != nullptr);
    resized();
    redraw();
}

void DetailColumn::showFields() {
    if (authorField_.text() != meta_.author) authorField_.setText(meta_.author);
    if (notesField_.text() == meta_.notes) return;
    notesField_.setText(meta_.notes);
    notesField_.moveCaretToStart();
}

std::error_code DetailColumn::commitEdits() {
    if (authorField_.text() != meta_.author || notesField_.text() != meta_.notes)
        writeEdits();                      // a failure is told, and kept below
    else if (unreturned_ && onMetaWritten) // told again: the line may have moved on since
        onMetaWritten(unreturnedChange_, name_, unreturned_);
    return std::exchange(unreturned_, {});
}

void DetailColumn::writeEdits() {
    if (path_.empty() || !metaWriter) return;
    PresetMeta edited = meta_;
    edited.author = authorField_.text();
    edited.notes = notesField_.text();
    if (edited.author == meta_.author && edited.notes == meta_.notes) return;
    (void)write(edited);
}

void DetailColumn::setTags(std::vector<std::string> tags) {
    PresetMeta edited = meta_;
    edited.tags = std::move(tags);
    if (path_.empty() || !metaWriter)
        meta_ = std::move(edited);
    else
        (void)write(edited); // told to onMetaWritten
    redraw();
}

std::error_code DetailColumn::write(const PresetMeta& edited) {
    const PresetMeta read = meta_;
    const std::error_code error = metaWriter(path_, read, edited, &waited_);
    // What the file holds now: the edit, the file's own words where it kept them, and what
    // another editor wrote there meanwhile.
    meta_ = metaReader ? metaReader(path_) : error ? read : edited;
    showFields();
    redraw();
    const char* change =
        unsavedChange(read, edited, meta_, error == MetaEditProblem::ChangedElsewhere);
    unreturned_ = error;
    unreturnedChange_ = change;
    if (onMetaWritten) onMetaWritten(change, name_, error);
    return error;
}

void DetailColumn::setTagEditing(bool editing) {
    if (editing == tagEditing_) return;
    tagEditing_ = editing;
    redraw();
}

void DetailColumn::applyPalette(kit::Palette& palette) {
    palette.setColor(kit::PaletteColor::TextEditorBackground, kit::Color(0x00000000u));
    palette.setColor(kit::PaletteColor::TextEditorText, style_.fieldTextColor);
    palette.setColor(kit::PaletteColor::TextEditorDefaultText, style_.mutedTextColor);
    palette.setValue(kit::PaletteValue::TextEditorMarginX, 0);
    palette.setValue(kit::PaletteValue::TextEditorMarginY, 0);
    updateFonts();
}

void DetailColumn::updateFonts() {
    // Also without a font factory, so the fields take the style's size.
    const kit::Font font = styleFont(style_, FontWeight::Regular, style_.fieldFontSize);
    authorField_.setFont(font);
    notesField_.setFont(font);
}

void DetailColumn::loadBanner(const std::filesystem::path& file) {
    if (file == bannerPath_) return;
    bannerPath_ = file;
    bannerImage_ = {};
    if (file.empty()) return;
    const ovos::FileBytes banner = ovos::readRegularFile(file, kMaxBannerBytes);
    if (!isSmallPng(banner.bytes, kMaxBannerSide)) return;
    bannerImage_ = kit::Image(reinterpret_cast<const unsigned char*>(banner.bytes.data()),
                              banner.bytes.size());
}

DetailColumn::Layout DetailColumn::layout() const {
    const float s = scale();
    const float w = width();
    const float pad = style_.textInset * s;
    const float gap = style_.sectionGap * s;
    const float label = style_.labelHeight * s;
    Layout l;
    float h0 = 0;
    if (hasBanner()) {
        const float bannerHeight = style_.bannerAspect != 0 ? w / style_.bannerAspect : 0;
        l.banner = {0, 0, w, bannerHeight};
        h0 = bannerHeight + gap;
    }
    l.nameRow = {pad, h0, w - 2 * pad, style_.titleHeight * s};
    l.author = {0, h0 + style_.titleHeight * s + gap + label, w, style_.fieldHeight * s};
    l.notes = {0, l.author.bottom() + gap + label, w, style_.notesHeight * s};
    const float tagsY = l.notes.bottom() + gap + label;
    l.tags = {0, tagsY, w, std::max(0.0f, height() - tagsY)};
    const float b = style_.tagButtonSize * s;
    l.tagButton = {w - b, tagsY - label + (label - b) / 2, b, b};
    return l;
}

void DetailColumn::resized() {
    const Layout l = layout();
    const float pad = style_.textInset * scale();
    authorField_.setBounds(pad, l.author.y, l.author.width - 2 * pad, l.author.height);
    notesField_.setBounds(l.notes.reduced(pad));
}

void DetailColumn::draw(kit::Canvas& canvas) {
    const Layout l = layout();
    if (bannerImage_.isValid() && l.banner.height > 0) {
        canvas.setColor(kit::Color(0xffffffffu));
        canvas.image(bannerImage_, l.banner.x, l.banner.y, l.banner.width, l.banner.height);
    }
    if (!name_.empty()) drawSections(canvas, l);
}

void DetailColumn::drawSections(kit::Canvas& canvas, const Layout& l) {
    const float s = scale();
    const float pad = style_.textInset * s;
    const float label = style_.labelHeight * s;

    // A name too long for its row ends in an ellipsis after a whole letter.
    const kit::Font titleFont = styleFont(style_, FontWeight::Semibold, style_.titleFontSize);
    canvas.setColor(style_.titleColor);
    canvas.text(titleFont.shortened(name_, l.nameRow.width), titleFont, kit::Justification::TopLeft,
                l.nameRow.x, l.nameRow.y, l.nameRow.width, l.nameRow.height);

    const kit::Font labelFont = styleFont(style_, FontWeight::Regular, style_.labelFontSize);
    const std::pair<const char*, kit::Bounds> sections[] = {
        {"AUTHOR", l.author}, {"NOTES", l.notes}, {"TAGS", l.tags}};
    canvas.setColor(style_.mutedTextColor);
    for (const auto& [text, box] : sections)
        canvas.text(text, labelFont, kit::Justification::Left, pad, box.y - label,
                    l.author.width - 2 * pad, label);

    drawFieldBox(canvas, style_, l.author, s);
    drawFieldBox(canvas, style_, l.notes, s);

    const kit::Bounds& b = l.tagButton;
    canvas.setColor(tagEditing_         ? style_.tagButtonActiveColor
                    : tagButtonHovered_ ? style_.tagButtonHoverColor
                                        : style_.tagButtonColor);
    canvas.fillRoundedRect(b.x, b.y, b.width, b.height, style_.tagButtonRadius * s);
    const float arm = style_.tagButtonPlusSize * s;
    const float cx = b.x + b.width / 2;
    const float cy = b.y + b.height / 2;
    canvas.setColor(style_.tagButtonPlusColor);
    canvas.fillRect(cx - arm / 2, cy - s / 2, arm, s);
    canvas.fillRect(cx - s / 2, cy - arm / 2, s, arm);

    drawTagChips(canvas, l.tags);
}

void DetailColumn::drawTagChips(kit::Canvas& canvas, const kit::Bounds& tags) {
    const float s = scale();
    const float chipHeight = style_.tagChipHeight * s;
    const float gap = style_.chipGap * s;
    const float padding = style_.chipPadding * s;
    const kit::Font font = styleFont(style_, FontWeight::Regular, style_.chipFontSize);
    float x = 0;
    float y = tags.y + style_.tagTopGap * s;
    for (const std::string& tag : meta_.tags) {
        const float w = font.stringWidth(tag) + 2 * padding;
        if (x > 0 && x + w > tags.width) {
            x = 0;
            y += chipHeight + gap;
        }
        if (y + chipHeight > tags.bottom()) break; // the chips never scroll
        canvas.setColor(style_.chipColor);
        canvas.fillRoundedRect(x, y, w, chipHeight, style_.chipRadius * s);
        canvas.setColor(style_.chipTextColor);
        canvas.text(tag, font, kit::Justification::Center, x, y, w, chipHeight);
        x += w + gap;
    }
}

void DetailColumn::setTagButtonHovered(bool hovered) {
    if (hovered == tagButtonHovered_) return;
    tagButtonHovered_ = hovered;
    setCursor(hovered ? kit::MouseCursor::Pointing : kit::MouseCursor::Arrow);
    redraw();
}

void DetailColumn::mouseMove(const kit::MouseEvent& event) {
    if (path_.empty()) return;
    setTagButtonHovered(layout().tagButton.contains(event.position));
}

void DetailColumn::mouseExit(const kit::MouseEvent&) {
    if (path_.empty()) return;
    setTagButtonHovered(false);
}

void DetailColumn::mouseDown(const kit::MouseEvent& event) {
    if (path_.empty()) return;
    if (layout().tagButton.contains(event.position) && onEditTags) onEditTags();
}

} // namespace ovclap
