// The preset library overlay of the editor: a dimmed frame with a centred panel of two pages,
// BROWSE (folder columns and the detail column) and TAGS (the tag cloud).
#pragma once

#include "platform/gui/graphics/svg.h"
#include "platform/gui/ui/animation.h"
#include "platform/gui/ui/event_timer.h"
#include "platform/gui/ui/palette.h"
#include "platform/gui/ui/text_editor.h"
#include "presets/BrowserDialog.h"
#include "presets/DetailColumn.h"
#include "presets/DragGhost.h"
#include "presets/FolderColumn.h"
#include "presets/TagCloudPage.h"

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace ovclap {

// `path` is `entry` or lies below it (compared as paths, not as text: either may be gone).
[[nodiscard]] bool isWithin(const std::filesystem::path& path, const std::filesystem::path& entry);
// Where `path` is once `from` was renamed or moved to `to`; itself when it lies outside `from`.
[[nodiscard]] std::filesystem::path movedPath(const std::filesystem::path& path,
                                              const std::filesystem::path& from,
                                              const std::filesystem::path& to);

// What the icons, key commands and dialogs act on.
struct BrowserTarget {
    int kind = 0; // 0 nothing, 1 a folder row selected, 2 a preset row selected
    int level = -1;
    int row = -1;
    const PresetFolder* folder = nullptr; // where new items go; null when nothing can go anywhere
    const PresetEntry* preset = nullptr;  // kind 2 only
};

// Lists the library of a PresetTree and changes it only through the tree's operations; reads
// and writes a preset's name, author, notes and tags only through the meta reader and writer.
// It never loads a preset: selection, activation, cancel and close go to the owner's callbacks.
// Every rescan (its own after a change, or the owner's followed by reload) drops all pointers
// into the old tree before anything reads it again. UI thread only.
class PresetBrowser : public ScaledFrame, private kit::EventTimer {
public:
    // Panel geometry in browser coordinates.
    struct Layout {
        kit::Bounds panel, browseTab, tagsTab, closeButton, cancelButton;
        std::array<kit::Bounds, 4> icons; // new folder, save, delete, rename
        float columnWidth = 0, columnPitch = 0, contentTop = 0, contentHeight = 0;
        kit::Bounds viewport, detail, tagCloud, searchBox, searchField;
        kit::Bounds scrollTrack, scrollThumb; // empty with three levels or fewer
        // The failure line, empty when there is none or on the TAGS page: in the row of the tabs,
        // two lines high where its words need them.
        kit::Bounds status;
    };
    enum Icon { kNewFolderIcon = 0, kSaveIcon = 1, kDeleteIcon = 2, kRenameIcon = 3 };

    using MetaReader = std::function<PresetMeta(const std::filesystem::path&)>;
    // Writes what an edit changes of a preset's metadata (read, then edited), as
    // writePresetMeta does (a change that waits for another program's lock tells the listener
    // what became of it); the reason when it could not, empty once it is in the file.
    using MetaWriter =
        std::function<std::error_code(const std::filesystem::path&, const PresetMeta&,
                                      const PresetMeta&, ovos::SharedChangeListener*)>;

    PresetBrowser();
    ~PresetBrowser() override;

    // ---- Callbacks set by the owner (all optional) ----
    // Loads a preset; the reason when it could not (told on the line), empty once loaded.
    std::function<std::error_code(const PresetEntry&)> onPresetSelected;
    // The same; followed by onClose once loaded, while a preset that could not be loaded keeps
    // the browser open, its line saying why.
    std::function<std::error_code(const PresetEntry&)> onPresetActivated;
    // Empty: cancelling closes.
    std::function<void()> onCancel;
    std::function<void()> onClose;
    std::function<void(const std::filesystem::path& from, const std::filesystem::path& to)>
        onRenamed;
    // After a preset or a folder was deleted.
    std::function<void(const std::filesystem::path& deleted)> onDeleted;
    // Writes a new preset file; the reason when it could not (the SAVE PRESET dialog then stays
    // open and says it), empty once the file is on the disk, SharedFileProblem::Waiting while
    // another program holds it (the dialog closes, the line says for whom, and the owner tells
    // saveSettled what became of it). Empty: no saving from the browser.
    std::function<std::error_code(const std::filesystem::path& file, const std::string& name)>
        onSave;
    std::function<void()> onLibraryChanged;
    std::function<std::string()> suggestName;
    // Why clipboard text is no preset (told on the line), empty when it is one, with its name.
    // Empty: any text is accepted.
    std::function<std::error_code(const std::string& text, std::string* name)> validatePreset;
    // Each line the browser says of what became of a change (as the line words it), and each
    // change of a preset's words or tags written ("Saved the author of "Pad"."): for the owner's
    // log, where a later line does not hide an earlier one.
    std::function<void(const std::string& line)> log;

    // ---- Wiring ----
    void setTree(PresetTree* tree);
    // The writer also serves the detail column's edits, which are refused with the library's
    // reason for a preset outside the user's presets folder (behind a linked folder, in the
    // machine-wide library).
    void setMetaIO(MetaReader reader, MetaWriter writer);
    void setStyle(const BrowserStyle& style);
    [[nodiscard]] const BrowserStyle& style() const { return style_; }
    // Starts again at the root after the owner rescanned the tree (it does not rescan).
    void reload();
    void revealPreset(const std::filesystem::path& presetPath);
    void selectPath(const std::filesystem::path& presetPath);
    void showPage(int page);
    void setTagsMode(bool on);
    // Writes the detail column's pending edits, as the browser does before it goes; the reason
    // when they could not be written, which its line tells too.
    [[nodiscard]] std::error_code commitEdits();
    // What became of a Save that waited for another program's lock (onSave gave Waiting): the
    // list shows the file, or the line says why it was not saved.
    void saveSettled(const std::filesystem::path& file, const std::error_code& result);
    // The owner changed the favourites file (a star of its own that waited for the file's lock
    // went in): the columns follow once the current event is handled, where they were. The
    // owner must not rescan the tree itself while the browser shows, which holds its folders.
    void favouritesChangedElsewhere();

    // ---- Library actions ----
    void pasteFromClipboard();
    void openDeleteDialog();
    void openNewFolderDialog();
    void openRenameDialog();
    void openSaveDialog();

    // ---- State ----
    [[nodiscard]] Layout layout() const;
    [[nodiscard]] BrowserTarget currentTarget() const;
    [[nodiscard]] int page() const { return page_; }
    [[nodiscard]] bool isTagsMode() const { return tagsMode_; }
    [[nodiscard]] int activeLevel() const { return activeLevel_; }
    [[nodiscard]] int levels() const { return int(openFolders_.size()); }
    [[nodiscard]] const std::vector<const PresetFolder*>& openFolders() const {
        return openFolders_;
    }
    [[nodiscard]] FolderColumn& column(int level) { return *columns_.at(std::size_t(level)); }
    [[nodiscard]] int columnCount() const { return int(columns_.size()); }
    [[nodiscard]] DetailColumn& detailColumn() { return detailColumn_; }
    [[nodiscard]] TagCloudPage& tagCloud() { return tagCloud_; }
    [[nodiscard]] BrowserDialog& dialog() { return dialog_; }
    [[nodiscard]] DragGhost& dragGhost() { return dragGhost_; }
    [[nodiscard]] kit::TextEditor& searchField() { return searchField_; }
    [[nodiscard]] float scrollPosition() const { return scrollPosition_; }
    [[nodiscard]] float scrollTarget() const { return scrollTarget_; }
    [[nodiscard]] bool isDragging() const { return dragging_; }
    [[nodiscard]] int hoveredIcon() const { return hoveredIcon_; }
    [[nodiscard]] bool isIconEnabled(int icon) const;
    // What the line beside the icons says about the last action done outside a dialog that
    // failed or waits for another program (a move, a paste, a favourite, an edit of the detail
    // column, a Save that waits); empty when there is nothing to say.
    [[nodiscard]] std::string statusText() const;
    // statusText as the line draws it in its box, on two lines where one is too short: whole
    // where it fits, else a name that fits half a line stays whole and the rest gives way (the
    // reason from its end).
    [[nodiscard]] std::string statusLine() const;

    void draw(kit::Canvas& canvas) override;
    void resized() override;
    void mouseExit(const kit::MouseEvent& event) override;
    void mouseDown(const kit::MouseEvent& event) override;
    void mouseUp(const kit::MouseEvent& event) override;
    void mouseMove(const kit::MouseEvent& event) override;
    void mouseDrag(const kit::MouseEvent& event) override;
    bool mouseWheel(const kit::MouseEvent& event) override;
    bool keyPress(const kit::KeyEvent& event) override;
    void updateFonts() override;

private:
    struct DropTarget {
        std::filesystem::path folder;
        int level = -1;
        int row = -2;
    };
    // What the failure line tells: the failed action's verb and its failure (no error: nothing),
    // or, where `waiting`, the action that waits for another program to let go of a file.
    struct StatusLine {
        const char* verb = "";
        ActionFailure failure;
        bool waiting = false;
    };
    // Returns whether and why the dialog's action failed, the path it failed on its subject.
    using DialogAction = std::function<ActionFailure(const std::string& text)>;

    // Browsing (PresetBrowser.cpp).
    void timerCallback() override;
    void layoutColumns();
    void positionStrip();
    void clampActiveLevel();
    void selectRow(int level, int row);
    void activateRow(int level, int row);
    void cancel();
    void close();
    // Commits the detail column's edits before the browser goes (a close, a cancel, an
    // activation). True when they could not be written: the browser then stays, so that its
    // line is read; the next try goes, as the column then holds nothing unwritten.
    [[nodiscard]] bool holdForFailedEdit();
    void scrollTo(float position);
    void resetToRoot();
    void collectTags();
    void drawTab(kit::Canvas& canvas, const kit::Bounds& r, const char* label, bool selected,
                 bool hovered) const;
    void drawScrollBar(kit::Canvas& canvas, const Layout& l) const;
    void drawStatus(kit::Canvas& canvas, const kit::Bounds& box) const;
    [[nodiscard]] float statusInset() const;
    [[nodiscard]] kit::Font statusFont() const;
    // The line's words as they are drawn in a box of that width (statusLine).
    [[nodiscard]] std::string fittedStatus(float boxWidth) const;
    // The line's words in three parts, the subject apart (failureWords).
    [[nodiscard]] std::array<std::string, 3> statusWords() const;
    // What the detail column's write of a preset's words or tags became, on the line.
    void tellMetaWritten(const char* change, const PresetEntry& preset,
                         const std::error_code& result);
    void updateHover(kit::Point p);
    bool handleArrowKeys(const kit::KeyEvent& event);
    void copyToClipboard();
    void toggleTag(const std::string& tag);

    // Library actions (PresetBrowserActions.cpp).
    void beginDrag(int level, int row, kit::Point point);
    void dragTo(kit::Point point);
    void dropAt(kit::Point point);
    void endDrag();
    [[nodiscard]] DropTarget dropTargetAt(kit::Point point) const;
    void toggleFavorite(int level, int row);
    // What became of a star that waited for the favourites file's lock.
    void starSettled(const std::vector<std::string>& entries, const std::error_code& result);
    // Rescans once the current event is handled: what asked may hold pointers into the tree.
    void requestRescan();
    void deferredRescan();
    void rescanAfterChange(const std::filesystem::path& oldPath,
                           const std::filesystem::path& newPath);
    void selectFolderPath(const std::filesystem::path& folderPath);
    void openChain(const std::vector<const PresetFolder*>& chain, int activeLevel);
    // Commits the detail column's edits, then opens the dialog; `cancelled`, when given, in
    // place of giving the browser the keyboard back.
    void openDialog(const BrowserDialogSpec& spec, DialogAction action,
                    std::function<void()> cancelled = {});
    // SAVE PRESET into `folder`, the field holding `text`; `openedOn` is the preset it opened
    // on, which a save under its name replaces without asking.
    void openSaveDialog(const std::filesystem::path& folder, const std::string& text,
                        const std::filesystem::path& openedOn);
    // What a save as `file` would replace that is not `openedOn`: the file there, a preset or
    // not (a folder is none), or the machine-wide preset it would hide. Empty when nothing.
    [[nodiscard]] std::filesystem::path replacedBySave(const std::filesystem::path& file,
                                                       const std::filesystem::path& openedOn) const;
    // REPLACE PRESET, in the box's own confirmation: Replace saves, Cancel goes back to the name
    // as typed.
    void askToReplace(const std::filesystem::path& folder, const std::string& name,
                      const std::filesystem::path& openedOn);
    // Writes the sound as `file` into `folder` through the owner; the failure to tell in the box.
    [[nodiscard]] ActionFailure save(const std::filesystem::path& folder,
                                     const std::filesystem::path& file, const std::string& name);
    // The folder to name where a linked folder refuses a save: the nearest one above it that the
    // library writes, or, for a pack linked at the library's top, its User folder (the top
    // itself is no folder the browser shows). Empty when there is none.
    [[nodiscard]] std::filesystem::path saveInsteadOf(const std::filesystem::path& folder) const;
    // Tells a preset that could not be loaded on the line; true when it was not.
    bool failedToLoad(const PresetEntry& preset, const std::error_code& error);
    // Writes `name` as the preset name inside `file`; the reason when it could not.
    [[nodiscard]] std::error_code writeName(const std::filesystem::path& file,
                                            const std::string& name);
    // "Could not <action> "<subject>": <reason>." on the failure line, until the next action;
    // `action` is a literal (the line keeps the pointer).
    void showFailure(const char* action, ActionFailure failure);
    void showFailure(const char* action, const std::string& subject, const std::error_code& error);
    // "Waiting to <action> "<subject>": <who> holds it." while another program holds `file`.
    void showWaiting(const char* action, const std::string& subject,
                     const std::filesystem::path& file);
    // What became of `action` on `subject` that waited: its failure, or, once done, the line
    // that said it waits goes.
    void tellSettled(const char* action, const std::string& subject, const std::error_code& result);
    void clearStatus();
    // A library change's failure on `path`: one refused as held says who holds what.
    [[nodiscard]] ActionFailure libraryFailure(const std::filesystem::path& path,
                                               const std::error_code& error,
                                               std::string subject) const;
    // The same in a dialog, which names the whole path.
    [[nodiscard]] ActionFailure failedOn(const std::filesystem::path& path,
                                         const std::error_code& error) const;
    [[nodiscard]] std::string folderLabel(const PresetFolder& folder) const;
    [[nodiscard]] std::string folderLabel(const std::filesystem::path& folder) const;
    // Every column lets go of its folder: the tree behind them was rescanned.
    void forgetFolders();

    PresetTree* tree_ = nullptr;
    MetaReader metaReader_;
    MetaWriter metaWriter_;
    BrowserStyle style_; // the children keep references to this copy
    kit::Palette palette_;
    int page_ = 0; // 0 BROWSE, 1 TAGS
    int hoveredTab_ = 0;
    bool tabHovered_ = false;
    bool tagsMode_ = false;
    std::vector<const PresetFolder*> openFolders_;
    std::vector<std::unique_ptr<FolderColumn>> columns_;
    int activeLevel_ = 0;
    ScaledFrame columnViewport_{"column_viewport"};
    ScaledFrame columnStrip_{"column_strip"};
    DetailColumn detailColumn_{style_};
    TagCloudPage tagCloud_{style_};
    kit::TextEditor searchField_{"search_field"};
    BrowserDialog dialog_{style_};
    DragGhost dragGhost_{style_};
    int hoveredIcon_ = -1;
    bool cancelHovered_ = false;
    bool closeHovered_ = false;
    bool rescanPending_ = false;
    bool favouritesChanged_ = false; // tell onLibraryChanged after the pending rescan
    StatusLine status_;
    ovos::SharedChangeListener starWaited_; // stars that waited for the favourites file
    kit::Animation scrollAnimation_{80};
    float scrollFrom_ = 0, scrollTarget_ = 0, scrollPosition_ = 0; // in columns
    bool scrollbarHovered_ = false;
    bool thumbDragging_ = false;
    float thumbPressX_ = 0, thumbPressPosition_ = 0;
    bool dragging_ = false;
    int dragLevel_ = -1, dragRow_ = -1;
    bool dragIsFolder_ = false;
    std::filesystem::path dragPath_;
    kit::Point grabOffset_;
    int dropLevel_ = -1, dropRow_ = -2;
    std::array<kit::Svg, 4> icons_;
};

} // namespace ovclap
