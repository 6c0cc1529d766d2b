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
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace ovclap {

// Reads a preset's metadata through metaReader and writes every change through metaWriter; it
// touches preset files in no other way. Keeps copies of what it shows, never pointers into the
// library. Main thread only.
//
// Words typed are the user's work and stay in their field until the file holds them or the user
// changes them: while their change waits for another program to let go of the preset, and where
// the file refused them (another changed those words since, the file is gone, cannot be read or
// written), in which case they are not written again before the user edits them.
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
    // read (as writePresetMeta does, in its terms); the reason when it could not write them all,
    // empty once they are in the file, SharedFileProblem::Waiting while another program holds
    // the file (the listener then hears what became of them, in SharedFile::apply's terms).
    std::function<std::error_code(const std::filesystem::path&, const PresetMeta& read,
                                  const PresetMeta& edited, ovos::SharedChangeListener* listener)>
        metaWriter;
    // After each write, also those the column's own gestures start (Enter in the Author field,
    // another preset shown), and once a write that waited for the preset's lock is done: what it
    // changed, as "save the tags of", the preset, and what became of it: empty once written,
    // SharedFileProblem::Waiting while it waits, else the reason it was not.
    std::function<void(const char* change, const PresetEntry& preset, const std::error_code&)>
        onMetaWritten;

    // Shows a preset (null: none) with its folder's banner (null folder: none); pending edits of
    // the previous preset are written first. Shown again, a preset keeps the words of its fields
    // that the file does not hold; a preset whose change waits is told to onMetaWritten again.
    void show(const PresetEntry* preset, const PresetFolder* folder);
    // The shown preset is now at `path` (this program renamed or moved it): its fields stay.
    void follow(const std::filesystem::path& path) { path_ = path; }
    // Writes the Author or Notes text that differs from what was last read or written, and only
    // that, onto the file as it is now; a field that holds words the file refused is passed over
    // until the user edits it. The writer's reason when the words could not be written (also told
    // to onMetaWritten), empty when written, waiting or unchanged. Afterwards a field shows what
    // the file holds, also what another editor wrote there meanwhile, unless it holds the words
    // that wait or were refused. With nothing to write, the failure of a write no caller was given
    // (the fields' own, as they lost the focus, the tags', or one that waited) is told again and
    // returned, once.
    [[nodiscard]] std::error_code commitEdits();
    // Whether a field holds words the file refused (and the user has not changed since).
    [[nodiscard]] bool holdsRefusedWords() const;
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
    [[nodiscard]] kit::TextEditor& authorField() { return author_.editor; }
    [[nodiscard]] kit::TextEditor& notesField() { return notes_.editor; }

    void draw(kit::Canvas& canvas) override;
    void resized() override;
    void mouseExit(const kit::MouseEvent& event) override;
    void mouseDown(const kit::MouseEvent& event) override;
    void mouseMove(const kit::MouseEvent& event) override;
    void updateFonts() override;

private:
    // One of the two fields of words, with the words of it the file refused.
    struct WordsField {
        kit::TextEditor editor;
        std::string PresetMeta::*piece;
        std::optional<std::string> refused; // until the user edits the field

        [[nodiscard]] bool holdsRefused() const { return refused && editor.text() == *refused; }
    };
    // A write of this column that waits for its preset's lock: the preset, what was shown when
    // the first of its changes was made and what the user made of it since.
    struct WaitingWrite {
        PresetEntry preset;
        PresetMeta read, edited;
    };

    void loadBanner(const std::filesystem::path& file);
    // Whether a field holds words to write: changed from what was read, and not refused.
    [[nodiscard]] bool hasEdits() const;
    // Writes the fields' texts when they changed; a failure is told and kept for commitEdits.
    void writeEdits();
    // Writes what `edited` changes from the shown preset's metadata, then concludes it, or, when
    // it waits, shows it as the file will hold it and tells onMetaWritten.
    void write(const PresetMeta& edited);
    // Takes in a write that waits: the first of its preset's, or one more, the user's latest.
    const WaitingWrite& wait(const PresetMeta& read, const PresetMeta& edited);
    // The write of `file` that waits, or waiting_.end().
    [[nodiscard]] std::vector<WaitingWrite>::iterator
    waitingWrite(const std::filesystem::path& file);
    // What became of a write that waited, as its listener heard it.
    void settled(const std::filesystem::path& file, const std::error_code& result);
    // Shows what the file holds after a write from `read` to `edited` (when it is shown), keeps
    // the words it refused in their fields and tells onMetaWritten; a failure is kept for
    // commitEdits.
    void conclude(const PresetEntry& preset, const PresetMeta& read, const PresetMeta& edited,
                  std::error_code result);
    // The field after a write: the words it refused stay, marked; else it takes what the file
    // holds, unless the user typed on since.
    void settleField(WordsField& field, const PresetMeta& read, const PresetMeta& edited,
                     const PresetMeta& now, bool failed);
    // The fields show the author and notes of `meta_`; one that shows them already is left as it
    // is, its caret too, and so is one that holds refused words.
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
    // The last write's failure until a commitEdits returns it, what that write changed and of
    // which preset.
    std::error_code unreturned_;
    const char* unreturnedChange_ = "";
    PresetEntry unreturnedPreset_;
    std::vector<WaitingWrite> waiting_;
    ovos::SharedChangeListener waited_; // words and tags that waited for the preset's lock
    WordsField author_{kit::TextEditor("author_field"), &PresetMeta::author, {}};
    WordsField notes_{kit::TextEditor("notes_field"), &PresetMeta::notes, {}};
};

} // namespace ovclap
