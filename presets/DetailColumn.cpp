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
    author_.editor.setJustification(kit::Justification::Left);
    author_.editor.setPlaceholder("Author");
    // Enter in the Author field, or either field losing the focus, writes what was typed; a
    // failure is told to onMetaWritten and kept for the next commitEdits to return. Words the
    // file refused are the user's to change: an edit makes them words to write again.
    for (WordsField* field : {&author_, &notes_}) {
        field->editor.onCommit = [this] { writeEdits(); };
        field->editor.onTextChange.add([field] { field->refused.reset(); });
    }
    notes_.editor.setMultiLine(true);
    notes_.editor.setJustification(kit::Justification::TopLeft);
    notes_.editor.setPlaceholder("Notes");
    addChild(&author_.editor, false);
    addChild(&notes_.editor, false);
    waited_.onSettled = [this](const std::filesystem::path& file, const std::vector<std::string>&,
                               const std::error_code& result) { settled(file, result); };
    updateFonts();
}

void DetailColumn::show(const PresetEntry* preset, const PresetFolder* folder) {
    (void)commitEdits(); // told to onMetaWritten
    const bool again = preset && preset->path == path_;
    name_ = preset ? preset->name : std::string();
    path_ = preset ? preset->path : std::filesystem::path();
    meta_ = preset && metaReader ? metaReader(path_) : PresetMeta{};
    if (!again)
        for (WordsField* field : {&author_, &notes_})
            field->refused.reset();
    // A change that waits shows as the file will hold it, and says so.
    const auto waits = waitingWrite(path_);
    if (preset && waits != waiting_.end()) {
        if (waits->edited.author != waits->read.author) meta_.author = waits->edited.author;
        if (waits->edited.notes != waits->read.notes) meta_.notes = waits->edited.notes;
        if (waits->edited.tags != waits->read.tags) meta_.tags = waits->edited.tags;
    }
    loadBanner(folder ? folder->banner : std::filesystem::path());
    showFields();
    notes_.editor.moveCaretToStart(); // a shown note reads from its first line
    author_.editor.setVisible(preset != nullptr);
    notes_.editor.setVisible(preset != nullptr);
    resized();
    redraw();
    if (preset && waits != waiting_.end() && onMetaWritten)
        onMetaWritten(unsavedChange(waits->read, waits->edited, waits->edited, false),
                      {name_, path_}, ovos::SharedFileProblem::Waiting);
}

void DetailColumn::showFields() {
    for (WordsField* field : {&author_, &notes_}) {
        const std::string& shown = meta_.*field->piece;
        if (field->holdsRefused() || field->editor.text() == shown) continue;
        field->editor.setText(shown);
        if (field == &notes_) field->editor.moveCaretToStart();
    }
}

bool DetailColumn::holdsRefusedWords() const {
    return author_.holdsRefused() || notes_.holdsRefused();
}

bool DetailColumn::hasEdits() const {
    for (const WordsField* field : {&author_, &notes_})
        if (!field->holdsRefused() && field->editor.text() != meta_.*field->piece) return true;
    return false;
}

std::error_code DetailColumn::commitEdits() {
    if (hasEdits())
        writeEdits();                      // a failure is told, and kept below
    else if (unreturned_ && onMetaWritten) // told again: the line may have moved on since
        onMetaWritten(unreturnedChange_, unreturnedPreset_, unreturned_);
    return std::exchange(unreturned_, {});
}

void DetailColumn::writeEdits() {
    if (path_.empty() || !metaWriter || !hasEdits()) return;
    PresetMeta edited = meta_;
    for (WordsField* field : {&author_, &notes_})
        if (!field->holdsRefused()) edited.*field->piece = field->editor.text();
    write(edited);
}

void DetailColumn::setTags(std::vector<std::string> tags) {
    PresetMeta edited = meta_;
    edited.tags = std::move(tags);
    if (path_.empty() || !metaWriter)
        meta_ = std::move(edited);
    else
        write(edited); // told to onMetaWritten
    redraw();
}

void DetailColumn::write(const PresetMeta& edited) {
    const PresetMeta read = meta_;
    const std::error_code result = metaWriter(path_, read, edited, &waited_);
    unreturned_.clear(); // the last write's failure is this one's, if any
    if (result != ovos::SharedFileProblem::Waiting) {
        conclude({name_, path_}, read, edited, result);
        return;
    }
    // The fields keep what was typed; the file takes it once the other program lets go.
    const WaitingWrite& waits = wait(read, edited);
    meta_ = edited;
    redraw();
    if (onMetaWritten)
        onMetaWritten(unsavedChange(waits.read, waits.edited, waits.edited, false), waits.preset,
                      result);
}

const DetailColumn::WaitingWrite& DetailColumn::wait(const PresetMeta& read,
                                                     const PresetMeta& edited) {
    if (const auto waits = waitingWrite(path_); waits != waiting_.end()) {
        waits->edited = edited;
        return *waits;
    }
    return waiting_.emplace_back(WaitingWrite{{name_, path_}, read, edited});
}

std::vector<DetailColumn::WaitingWrite>::iterator
DetailColumn::waitingWrite(const std::filesystem::path& file) {
    return std::find_if(waiting_.begin(), waiting_.end(),
                        [&](const WaitingWrite& w) { return w.preset.path == file; });
}

void DetailColumn::settled(const std::filesystem::path& file, const std::error_code& result) {
    const auto waits = waitingWrite(file);
    if (waits == waiting_.end()) return; // concluded with the first of its changes heard
    const WaitingWrite done = std::move(*waits);
    waiting_.erase(waits);
    conclude(done.preset, done.read, done.edited, metaEditResult(result));
}

void DetailColumn::conclude(const PresetEntry& preset, const PresetMeta& read,
                            const PresetMeta& edited, std::error_code result) {
    const bool failed = result && result != MetaEditProblem::ChangedElsewhere;
    // What the file holds now, also what another editor wrote there meanwhile; where nothing
    // was written, what was shown before the edit.
    const PresetMeta now = !failed && metaReader ? metaReader(preset.path) : failed ? read : edited;
    // A word another program changed since, also one that waited with another change of the
    // preset, stays the file's.
    const auto kept = [&](const std::string PresetMeta::*piece) {
        return edited.*piece != read.*piece && now.*piece != edited.*piece;
    };
    if (!result && (kept(&PresetMeta::author) || kept(&PresetMeta::notes)))
        result = MetaEditProblem::ChangedElsewhere;
    if (preset.path == path_) {
        for (WordsField* field : {&author_, &notes_})
            settleField(*field, read, edited, now, failed);
        meta_ = now;
        redraw();
    }
    const char* change =
        unsavedChange(read, edited, now, result == MetaEditProblem::ChangedElsewhere);
    if (result) {
        unreturned_ = result;
        unreturnedChange_ = change;
        unreturnedPreset_ = preset;
    }
    if (onMetaWritten) onMetaWritten(change, preset, result);
}

void DetailColumn::settleField(WordsField& field, const PresetMeta& read, const PresetMeta& edited,
                               const PresetMeta& now, bool failed) {
    const std::string& sent = edited.*field.piece;
    const bool changed = sent != read.*field.piece;
    if (changed && (failed || now.*field.piece != sent) && field.editor.text() == sent) {
        field.refused = sent;
        return;
    }
    if (field.editor.text() != meta_.*field.piece) return; // typed on since: a later edit
    field.editor.setText(now.*field.piece);
    if (&field == &notes_) field.editor.moveCaretToStart();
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
    author_.editor.setFont(font);
    notes_.editor.setFont(font);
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
    author_.editor.setBounds(pad, l.author.y, l.author.width - 2 * pad, l.author.height);
    notes_.editor.setBounds(l.notes.reduced(pad));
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
