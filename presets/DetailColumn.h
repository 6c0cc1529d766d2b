// The BROWSE page's right-hand column: banner, name, Author and Notes fields and tag chips of
// the selected preset, with the button that switches the browser into tag editing.
#pragma once

#include "platform/gui/graphics/image.h"
#include "platform/gui/ui/palette.h"
#include "platform/gui/ui/text_editor.h"
#include "presets/PresetTree.h"
#include "presets/ScaledFrame.h"

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

namespace ovclap {

// Reads a preset's metadata through metaReader and writes every change through metaWriter; it
// touches preset files in no other way. Keeps copies of what it shows, never pointers into the
// library. Main thread only.
class DetailColumn : public ScaledFrame {
public:
    // Rectangles in column coordinates; the banner is empty without one.
    struct Layout {
        kit::Bounds banner, nameRow, author, notes, tags, tagButton;
    };

    // Banner files above this size, or pictures above kMaxBannerSide pixels on a side, are not
    // decoded.
    static constexpr std::size_t kMaxBannerBytes = 4u << 20;
    static constexpr std::uint32_t kMaxBannerSide = 4096;

    explicit DetailColumn(const BrowserStyle& style);

    std::function<void()> onEditTags;
    std::function<PresetMeta(const std::filesystem::path&)> metaReader;
    // Writes onto a preset's file the pieces of its metadata that an edit changes from what was
    // read (as writePresetMeta does); the reason when it could not write them all, empty once
    // they are in the file.
    std::function<std::error_code(const std::filesystem::path&, const PresetMeta& read,
                                  const PresetMeta& edited, ovos::SharedChangeListener* listener)>
        metaWriter;
    // After each write, also those the column's own gestures start (Enter in the Author field,
    // another preset shown): what it changed, as "save the tags of", the preset's name and the
    // writer's reason (empty when written).
    std::function<void(const char* change, const std::string& preset, const std::error_code&)>
        onMetaWritten;

    // Shows a preset (null: none) with its folder's banner (null folder: none); pending edits of
    // the previous preset are written first.
    void show(const PresetEntry* preset, const PresetFolder* folder);
    // Writes the Author or Notes text that differs from what was last read or written, and only
    // that, onto the file as it is now; the writer's reason when it could not be written (also
    // told to onMetaWritten), empty when written or unchanged. A text the file changed since it
    // was read keeps the file's words. Afterwards the column shows what the file holds, also
    // what another editor wrote there meanwhile, so what was not written is not shown as saved
    // and a second commit has nothing to write. With nothing to write, the failure of a write no
    // caller was given (the fields' own, as they lost the focus, or the tags') is told again and
    // returned, once.
    [[nodiscard]] std::error_code commitEdits();
    // Writes at once the tags these add to and remove from the shown ones, onto the tags the file
    // holds now (another editor's stay); the column then shows the file's tags.
    void setTags(std::vector<std::string> tags);
    void setTagEditing(bool editing);
    [[nodiscard]] bool isTagEditing() const { return tagEditing_; }
    // Text-field colours and margins for every kit text field inside the browser.
    void applyPalette(kit::Palette& palette);

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    [[nodiscard]] const std::string& name() const { return name_; }
    [[nodiscard]] const PresetMeta& meta() const { return meta_; }
    [[nodiscard]] bool hasBanner() const { return bannerImage_.isValid(); }
    [[nodiscard]] Layout layout() const;
    [[nodiscard]] kit::TextEditor& authorField() { return authorField_; }
    [[nodiscard]] kit::TextEditor& notesField() { return notesField_; }

    void draw(kit::Canvas& canvas) override;
    void resized() override;
    void mouseExit(const kit::MouseEvent& event) override;
    void mouseDown(const kit::MouseEvent& event) override;
    void mouseMove(const kit::MouseEvent& event) override;
    void updateFonts() override;

private:
    void loadBanner(const std::filesystem::path& file);
    // Writes the fields' texts when they changed; a failure is told and kept for commitEdits.
    void writeEdits();
    // Writes what `edited` changes from the shown preset's metadata, reads back what the file
    // then holds and tells onMetaWritten; the failure is kept for commitEdits.
    std::error_code write(const PresetMeta& edited);
    // The fields show the author and notes of `meta_`; one that shows them already is left as it
    // is, its caret too.
    void showFields();
    void drawSections(kit::Canvas& canvas, const Layout& l);
    void drawTagChips(kit::Canvas& canvas, const kit::Bounds& tags);
    void setTagButtonHovered(bool hovered);

    const BrowserStyle& style_;
    std::string name_;
    std::filesystem::path path_;
    PresetMeta meta_;
    std::filesystem::path bannerPath_;
    kit::Image bannerImage_;
    bool tagButtonHovered_ = false;
    bool tagEditing_ = false;
    // The last write's failure until a commitEdits returns it, and what that write changed.
    std::error_code unreturned_;
    const char* unreturnedChange_ = "";
    ovos::SharedChangeListener waited_; // words and tags that waited for the preset's lock
    kit::TextEditor authorField_{"author_field"};
    kit::TextEditor notesField_{"notes_field"};
};

} // namespace ovclap
