/*
 * Implements the browsing side of the preset overlay: building its child widgets, geometry, folder
 * columns, pages, scrolling, drawing, mouse and keys. openFolders_ holds the chain of open folders
 * from the root, and layoutColumns keeps columns_ at one column per entry, so column i always
 * shows openFolders_[i]. layout() derives all geometry from the style, the scale and the current
 * state on each call, and resized, draw and the mouse handlers all read it. A column's selection
 * runs through selectRow into the detail column and the owner's onPresetSelected, and any failure
 * goes onto the status line in the row of the tabs. Cancel, close and activation first commit the
 * detail column's edits, and the browser stays open when they fail.
 */
#include "presets/PresetBrowser.h"

#include "platform/gui/graphics/clock.h"
#include "platform/gui/graphics/utf.h"
#include "presets/BrowserDrawing.h"
#include "presets/PresetText.h"

#include <algorithm>
#include <cmath>

namespace ovclap {
namespace {

// Folder columns the viewport shows at once. With more open levels the strip scrolls over a range
// of levels minus three, so five levels scroll from 0 to 2.
constexpr int kVisibleColumns = 3;
// Timer period for scroll animation frames, about 60 frames a second.
constexpr int kScrollFrameMs = 16;
// The failure line takes a second line where one is too short for its words.
constexpr int kStatusLines = 2;

// Either Control or Command counts, so the same copy and paste keys work whichever of the two the
// platform uses.
bool hasCommandModifier(const kit::KeyEvent& event) {
    return (event.modifiers & (kit::kModifierControl | kit::kModifierCommand)) != 0;
}

} // namespace

// The icons are listed in the order of the Icon enum, because layout, draw and mouseDown index
// icons_ and Layout::icons by those values.
PresetBrowser::PresetBrowser()
    : ScaledFrame("preset_browser"), icons_{makeBrowserIcon(BrowserIcon::NewFolder),
                                            makeBrowserIcon(BrowserIcon::Save),
                                            makeBrowserIcon(BrowserIcon::Delete),
                                            makeBrowserIcon(BrowserIcon::Rename)} {
    setAcceptsKeystrokes(true);
    // The strip is wider than the viewport once there are more than three levels, so the viewport
    // clips it and scrolling only shifts the strip.
    columnViewport_.setMasked(true);
    addChild(&columnViewport_);
    columnViewport_.addChild(&columnStrip_);

    // The detail column's tag button toggles tags mode, which swaps the column viewport for the
    // tag cloud.
    detailColumn_.onEditTags = [this] { setTagsMode(!tagsMode_); };
    detailColumn_.onMetaWritten = [this](const char* change, const PresetEntry& preset,
                                         const std::error_code& result) {
        tellMetaWritten(change, preset, result);
    };
    // The path of the favourites file is ignored: only the entries and the result go on to
    // starSettled.
    starWaited_.onSettled = [this](const std::filesystem::path&,
                                   const std::vector<std::string>& entries,
                                   const std::error_code& result) { starSettled(entries, result); };
    addChild(&detailColumn_);

    tagCloud_.onPresetClicked = [this](const PresetEntry& preset) {
        // Clears any earlier failure first, so that failedToLoad leaves only this preset's failure
        // on the line.
        clearStatus();
        if (onPresetSelected) failedToLoad(preset, onPresetSelected(preset));
    };
    tagCloud_.onTagToggled = [this](const std::string& tag) { toggleTag(tag); };
    // Its visibility is set later by showPage and setTagsMode.
    addChild(&tagCloud_, false);

    searchField_.setJustification(kit::Justification::Left);
    searchField_.setPlaceholder("Search tags");
    searchField_.setCommitsEdits(false); // each edit filters as it is typed
    // The search field does not commit its edits, so the cloud is refiltered on every keystroke.
    searchField_.onTextChange.add([this] { tagCloud_.setFilter(searchField_.text()); });
    searchField_.onEscapeKey.add([this] {
        searchField_.setText("");
        tagCloud_.setFilter("");
        // Gives the keyboard back to the browser, so Escape and the arrow keys reach keyPress
        // again.
        requestKeyboardFocus();
    });
    addChild(&searchField_, false);

    // The dialog and the drag ghost are drawn over the columns and the detail column.
    dialog_.setOnTop(true);
    addChild(&dialog_, false);
    dragGhost_.setOnTop(true);
    addChild(&dragGhost_, false);

    detailColumn_.applyPalette(palette_);
    updateFonts();
}

PresetBrowser::~PresetBrowser() = default;

// ---- Wiring ----

void PresetBrowser::setTree(PresetTree* tree) {
    // The tag cloud holds the same tree pointer. The reset then drops every pointer into whatever
    // tree was shown before.
    tree_ = tree;
    tagCloud_.setTree(tree);
    resetToRoot();
}

void PresetBrowser::reload() {
    // The owner has rescanned the tree, so the columns and the detail column would otherwise still
    // point into the old one.
    resetToRoot();
    // Without them the Favourites folder is missing: the user is told why.
    if (tree_ && tree_->favoritesUnread())
        showFailure("read the favourites", "favorites.txt", tree_->favoritesUnread());
}

void PresetBrowser::resetToRoot() {
    // The drag and the dialog are ended first, because both can refer to rows of the tree that is
    // being dropped.
    endDrag();
    dialog_.close();
    clearStatus();
    setTagsMode(false);
    // Columns let go of their folders before openFolders_ is cleared, so no column is left holding
    // a pointer into the old tree.
    forgetFolders();
    openFolders_.clear();
    // Without a tree the chain stays empty, and layoutColumns then removes every column.
    if (tree_) openFolders_.push_back(&tree_->root);
    detailColumn_.show(nullptr, nullptr);
    collectTags();
    tagCloud_.relayout();
    layoutColumns();
}

void PresetBrowser::forgetFolders() {
    for (auto& column : columns_)
        column->setFolder(nullptr);
}

void PresetBrowser::collectTags() {
    // Needs both a tree and a reader. Without either, the tags already collected stay as they are.
    if (tree_ && metaReader_) tree_->collectTags(metaReader_);
}

void PresetBrowser::setMetaIO(MetaReader reader, MetaWriter writer) {
    metaReader_ = std::move(reader);
    metaWriter_ = std::move(writer);
    detailColumn_.metaReader = metaReader_;
    // With no writer the detail column gets none either, so it cannot write edits at all.
    detailColumn_.metaWriter = nullptr;
    if (!metaWriter_) return;
    // The column rewrites the shown preset's own file: only where the library changes entries,
    // never behind a linked folder or in the machine's library.
    detailColumn_.metaWriter = [this](const std::filesystem::path& file, const PresetMeta& read,
                                      const PresetMeta& edited,
                                      ovos::SharedChangeListener* listener) {
        if (tree_)
            if (const std::error_code refusal = tree_->rewriteRefusal(file)) return refusal;
        return metaWriter_(file, read, edited, listener);
    };
}

void PresetBrowser::setStyle(const BrowserStyle& style) {
    style_ = style;
    // Seconds become whole milliseconds, so 0.25 gives 250. int() truncates any fraction of a
    // millisecond.
    scrollAnimation_.setDurationMs(int(style_.scrollSeconds * 1000));
    detailColumn_.applyPalette(palette_);
    dialog_.updateFonts();
    updateFonts();
    redraw();
}

void PresetBrowser::updateFonts() {
    // Also without a font factory, so the field takes the style's size.
    searchField_.setFont(
        makeStyleFont(style_, FontWeight::Regular, 12 * scale(), searchField_.dpiScale()));
    // Re-runs the layout, since the status box's height depends on line counts measured in the
    // style's font.
    resized();
}

void PresetBrowser::revealPreset(const std::filesystem::path& presetPath) {
    // selectPath works on the folder columns, which only show on the BROWSE page.
    if (page_ != 0) showPage(0);
    selectPath(presetPath);
}

// ---- Geometry ----

PresetBrowser::Layout PresetBrowser::layout() const {
    const float s = scale();
    const float m = style_.margin * s;
    const float tw = style_.tabWidth * s;
    const float th = style_.tabHeight * s;
    const float tg = style_.tabGap * s;
    Layout l;
    // The panel is centred, and its height is a third of its width. A 900-wide browser with a
    // ratio of 0.8 gives a panel 720 wide and 240 high.
    const float pw = style_.panelWidthRatio * width();
    const float ph = pw / 3;
    l.panel = {(width() - pw) / 2, (height() - ph) / 2, pw, ph};
    const float px = l.panel.x;
    const float py = l.panel.y;
    const float tabY = py + m;
    l.browseTab = {px + m, tabY, tw, th};
    l.tagsTab = {px + m + tw + tg, tabY, tw, th};
    l.cancelButton = {px + pw - m - tw, tabY, tw, th};
    // Close sits to the left of Cancel at the panel's right edge, with one tab gap between them.
    l.closeButton = {l.cancelButton.x - tg - tw, tabY, tw, th};

    const float i = style_.iconSize * s;
    const float g = style_.iconGap * s;
    // Icons run right to left and end one margin before Close: icon 3 starts at closeButton.x - m
    // - i, and each lower index moves one icon and one gap further left.
    for (int k = 0; k < 4; ++k)
        l.icons[std::size_t(k)] = {l.closeButton.x - m - float(4 - k) * i - float(3 - k) * g,
                                   tabY + (th - i) / 2, i, i};

    // Four columns and five margins fill the panel width. With pw 720 and m 10, each column is
    // 167.5 wide with a pitch of 177.5. Three of them form the viewport and the fourth is the
    // detail column.
    l.columnWidth = (pw - 5 * m) / 4;
    l.columnPitch = l.columnWidth + m;
    l.contentTop = py + m + th + m;
    l.contentHeight = std::max(0.0f, py + ph - m - l.contentTop);
    const float scrollRoom = (style_.scrollBarGap + style_.scrollBarHeight) * s;
    l.viewport = {px + m, l.contentTop, 3 * l.columnWidth + 2 * m,
                  std::max(0.0f, l.contentHeight - scrollRoom)};
    l.detail = {px + pw - m - l.columnWidth, l.contentTop, l.columnWidth, l.contentHeight};
    l.tagCloud =
        tagsMode_ ? l.viewport : kit::Bounds{px + m, l.contentTop, pw - 2 * m, l.contentHeight};
    const float searchX = px + m + 2 * tw + tg + m;
    // The search box fills the space between the tags tab and the first icon, capped at 220 scaled
    // units and never negative.
    l.searchBox = {searchX, tabY, std::clamp(l.icons[0].x - m - searchX, 0.0f, 220 * s), th};
    const float inset = 0.6f * style_.textInset * s;
    l.searchField = {l.searchBox.x + inset, l.searchBox.y,
                     std::max(0.0f, l.searchBox.width - 2 * inset), th};

    // The status box exists only on BROWSE and only while status_ holds an error. Otherwise it
    // stays empty, and neither statusLine nor drawStatus draws anything.
    if (page_ == 0 && status_.failure.error) {
        l.status = {searchX, tabY, std::max(0.0f, l.icons[0].x - m - searchX), th};
        const kit::Font font = statusFont();
        const float room = l.status.width - 2 * statusInset();
        if (font.lineCount(kit::toUtf32(fittedStatus(l.status.width)), room) > 1) {
            // Two lines, centred on the row of the tabs, in the margins above and below it.
            l.status.height = float(kStatusLines) * font.lineHeight() + 2 * s;
            l.status.y = tabY + (th - l.status.height) / 2;
        }
    }

    // The scroll bar exists only when there are more levels than visible columns, which also keeps
    // n - kVisibleColumns above zero in the division below.
    const int n = levels();
    if (n > kVisibleColumns) {
        l.scrollTrack = {l.viewport.x, l.viewport.bottom() + style_.scrollBarGap * s,
                         l.viewport.width, style_.scrollBarHeight * s};
        // The thumb's share of the track is 3/n, but never below a tenth. With 5 levels it is 0.6:
        // a 600 track gives a 360 thumb with 240 of travel, and scroll position 1 of 2 puts it 120
        // in.
        const float fraction =
            std::clamp(float(kVisibleColumns) / float(std::max(n, 1)), 0.1f, 1.0f);
        const float thumbWidth = l.scrollTrack.width * fraction;
        const float x = l.scrollTrack.x + (l.scrollTrack.width - thumbWidth) *
                                              (scrollPosition_ / float(n - kVisibleColumns));
        l.scrollThumb = {x, l.scrollTrack.y, thumbWidth, l.scrollTrack.height};
    }
    return l;
}

void PresetBrowser::resized() {
    // The browser's own palette is installed the first time it is laid out without one.
    if (!palette()) setPalette(&palette_);
    const Layout l = layout();
    columnViewport_.setBounds(l.viewport);
    positionStrip();
    detailColumn_.setBounds(l.detail);
    tagCloud_.setBounds(l.tagCloud);
    searchField_.setBounds(l.searchField);
    dialog_.setBounds(l.panel);
}

void PresetBrowser::positionStrip() {
    const Layout l = layout();
    const float viewportHeight = l.viewport.height;
    // The strip is at least one pitch wide even with no levels. It moves left by the scroll
    // position in pitches: a position of 1.5 with a pitch of 177.5 puts it at -266.25.
    const float stripWidth = std::max(l.columnPitch, float(levels()) * l.columnPitch);
    columnStrip_.setBounds(-scrollPosition_ * l.columnPitch, 0, stripWidth, viewportHeight);
    for (std::size_t i = 0; i < columns_.size(); ++i)
        columns_[i]->setBounds(float(i) * l.columnPitch, 0, l.columnWidth, viewportHeight);
}

// ---- Targets ----

BrowserTarget PresetBrowser::currentTarget() const {
    // Rows number folders first, then presets. With 2 subfolders and 3 presets, row 3 is preset 1.
    // On the TAGS page, in tags mode or with nothing open, the target is empty.
    BrowserTarget t;
    if (page_ != 0 || tagsMode_ || columns_.empty() || openFolders_.empty()) return t;
    const int level = std::clamp(activeLevel_, 0, int(columns_.size()) - 1);
    if (level >= int(openFolders_.size())) return t;
    const PresetFolder& folder = *openFolders_[std::size_t(level)];
    const int row = columns_[std::size_t(level)]->selectedRow();
    const int n = int(folder.folders.size());
    const int presets = int(folder.presets.size());
    t.level = level;
    t.row = row;
    const bool presetRow = row >= n && row < n + presets;
    // A selected virtual folder row is no target at all: kind 0 and no folder, so nothing can be
    // made or saved through it.
    if (row >= 0 && row < n && folder.folders[std::size_t(row)].isVirtual) return t;
    // Inside a virtual folder only a preset row counts, and folder stays null, so new folders and
    // saves are disabled there.
    if (folder.isVirtual) {
        if (presetRow) {
            t.kind = 2;
            t.preset = &folder.presets[std::size_t(row - n)];
        }
        return t;
    }
    // With no row selected, the open folder itself receives new items, but nothing is selected to
    // delete or rename.
    if (row < 0) {
        t.folder = &folder;
    } else if (row < n) {
        t.kind = 1;
        t.folder = &folder.folders[std::size_t(row)];
    } else {
        t.folder = &folder;
        if (presetRow) {
            t.kind = 2;
            t.preset = &folder.presets[std::size_t(row - n)];
        }
    }
    return t;
}

bool PresetBrowser::isIconEnabled(int icon) const {
    // New folder and save need a folder to put things in, and save also needs the owner's onSave.
    // Delete and rename need a selected folder or preset row.
    const BrowserTarget t = currentTarget();
    switch (icon) {
    case kNewFolderIcon:
        return t.folder != nullptr;
    case kSaveIcon:
        return t.folder != nullptr && onSave != nullptr;
    case kDeleteIcon:
    case kRenameIcon:
        return t.kind != 0;
    default:
        return false;
    }
}

// ---- Columns ----

void PresetBrowser::layoutColumns() {
    // Each new column's callbacks capture its level. This stays correct because columns are only
    // ever added and removed at the back.
    while (columns_.size() < openFolders_.size()) {
        auto column = std::make_unique<FolderColumn>(style_);
        const int level = int(columns_.size());
        column->onSelect = [this, level](int row) { selectRow(level, row); };
        column->onActivate = [this, level](int row) { activateRow(level, row); };
        column->onDragStart = [this, level](int row, kit::Point p) { beginDrag(level, row, p); };
        column->onDragMove = [this](kit::Point p) { dragTo(p); };
        column->onDrop = [this](kit::Point p) { dropAt(p); };
        column->isFavorite = [this](const std::filesystem::path& p) {
            return tree_ && tree_->isFavorite(p);
        };
        column->onToggleFavorite = [this, level](int row) { toggleFavorite(level, row); };
        column->setScale(scale());
        columnStrip_.addChild(column.get());
        columns_.push_back(std::move(column));
    }
    while (columns_.size() > openFolders_.size()) {
        columnStrip_.removeChild(columns_.back().get());
        columns_.pop_back();
    }
    for (std::size_t i = 0; i < columns_.size(); ++i)
        columns_[i]->setFolder(openFolders_[i]);
    clampActiveLevel();

    // The animation starts from the previous target. The new target shows the deepest levels: 5
    // levels scroll to 2, and 3 or fewer scroll to 0.
    scrollFrom_ = scrollTarget_;
    const float target = float(std::max(levels() - kVisibleColumns, 0));
    if (target != scrollTarget_) {
        scrollTarget_ = target;
        scrollAnimation_.start(true);
        // The timer drives the scroll frames through timerCallback.
        start(kScrollFrameMs);
    }
    resized();
    redraw();
}

void PresetBrowser::clampActiveLevel() {
    // Keeps the level within the columns (0 when there are none) and marks exactly that one column
    // active.
    activeLevel_ = columns_.empty() ? 0 : std::clamp(activeLevel_, 0, int(columns_.size()) - 1);
    for (std::size_t i = 0; i < columns_.size(); ++i)
        columns_[i]->setActive(int(i) == activeLevel_);
}

void PresetBrowser::selectRow(int level, int row) {
    // Out-of-range levels are ignored. A valid click also makes its column the active one.
    if (level < 0 || level >= levels()) return;
    activeLevel_ = level;
    clampActiveLevel();
    const PresetFolder* folder = openFolders_[std::size_t(level)];
    const int n = int(folder->folders.size());
    const bool isPreset = row >= n && row < n + int(folder->presets.size());
    // The user has moved on, unless to the preset shown (the second press of a double click).
    if (!isPreset || folder->presets[std::size_t(row - n)].path != detailColumn_.path())
        clearStatus();
    // A row past the end, or no row at all, only clears the status line and leaves the columns as
    // they were.
    if (row < 0 || row >= n + int(folder->presets.size())) return;
    // Deeper columns lose their selections and the folder chain is cut after this level, so only
    // the new choice can open a level below it.
    for (std::size_t i = std::size_t(level) + 1; i < columns_.size(); ++i)
        columns_[i]->setSelectedRow(-1);
    openFolders_.resize(std::size_t(level) + 1);
    if (row < n) {
        const PresetFolder* sub = &folder->folders[std::size_t(row)];
        // A folder row opens that folder as the next level, and the detail column then describes
        // the folder.
        openFolders_.push_back(sub);
        layoutColumns();
        detailColumn_.show(nullptr, sub);
        return;
    }
    layoutColumns();
    // A copy, so what show and the owner's callback receive does not point into folder->presets.
    const PresetEntry preset = folder->presets[std::size_t(row - n)];
    // The preset shown already (the first press of a double click) keeps its edits for what
    // comes next to commit: an activation that cannot write them then stays to say so.
    if (preset.path != detailColumn_.path()) detailColumn_.show(&preset, folder);
    // In tags mode, the cloud's marked tags follow the newly shown preset.
    if (tagsMode_) tagCloud_.setPresetTags(detailColumn_.meta().tags);
    if (onPresetSelected) failedToLoad(preset, onPresetSelected(preset));
}

void PresetBrowser::activateRow(int level, int row) {
    if (level < 0 || level >= levels()) return;
    const PresetFolder* folder = openFolders_[std::size_t(level)];
    const int n = int(folder->folders.size());
    // Only preset rows can be activated. Folder rows and rows out of range do nothing.
    if (row < n || row >= n + int(folder->presets.size())) return;
    const PresetEntry preset = folder->presets[std::size_t(row - n)];
    if (holdForFailedEdit()) return;
    // A preset that fails to load keeps the browser open with the reason on the line; only a
    // successful load goes on to onClose.
    if (onPresetActivated && failedToLoad(preset, onPresetActivated(preset))) return;
    if (onClose) onClose();
}

bool PresetBrowser::failedToLoad(const PresetEntry& preset, const std::error_code& error) {
    // The failure is worded with the "load" action and the preset's name as its subject.
    if (error) showFailure("load", preset.name, error);
    return bool(error);
}

void PresetBrowser::cancel() {
    if (holdForFailedEdit()) return;
    // The owner's onCancel takes precedence; without it, cancelling behaves as closing.
    if (onCancel)
        onCancel();
    else if (onClose)
        onClose();
}

void PresetBrowser::close() {
    if (holdForFailedEdit()) return;
    if (onClose) onClose();
}

bool PresetBrowser::holdForFailedEdit() {
    return bool(commitEdits());
}

std::error_code PresetBrowser::commitEdits() {
    return detailColumn_.commitEdits(); // told on the line through onMetaWritten
}

// ---- Pages ----

void PresetBrowser::showPage(int page) {
    // Choosing the page already shown does nothing. Switching leaves tags mode and drops the
    // failure line, which is drawn only on BROWSE.
    if (page == page_) return;
    setTagsMode(false);
    clearStatus();
    page_ = page;
    columnViewport_.setVisible(page_ == 0);
    detailColumn_.setVisible(page_ == 0);
    tagCloud_.setVisible(page_ == 1);
    searchField_.setVisible(page_ == 1);
    tagCloud_.setEditMode(false);
    if (page_ == 1) {
        // Tags are collected again on entering TAGS, so the cloud shows the tags as they are read
        // now.
        collectTags();
        tagCloud_.relayout();
    }
    resized();
    redraw();
}

void PresetBrowser::setTagsMode(bool on) {
    // Tags mode cannot start while the detail column shows no preset (its path is empty).
    if (on == tagsMode_ || (on && detailColumn_.path().empty())) return;
    tagsMode_ = on;
    detailColumn_.setTagEditing(on);
    tagCloud_.setEditMode(on);
    if (on) tagCloud_.setPresetTags(detailColumn_.meta().tags);
    // In tags mode the columns hide and the cloud takes the viewport's place, so the detail column
    // stays beside it.
    columnViewport_.setVisible(!on && page_ == 0);
    tagCloud_.setVisible(on || page_ == 1);
    resized();
    redraw();
}

void PresetBrowser::toggleTag(const std::string& tag) {
    std::vector<std::string> tags = detailColumn_.meta().tags;
    // Toggles membership: a tag already on the preset is removed, any other tag is added at the
    // end.
    const auto found = std::find(tags.begin(), tags.end(), tag);
    if (found != tags.end())
        tags.erase(found);
    else
        tags.push_back(tag);
    detailColumn_.setTags(std::move(tags));
    tagCloud_.setPresetTags(detailColumn_.meta().tags); // the file's, when they were not written
    // Collects the tags again, so a tag newly added or no longer used shows up in the cloud.
    collectTags();
    tagCloud_.relayout();
}

// ---- Scrolling ----

void PresetBrowser::scrollTo(float position) {
    // Clamped to the scrollable range: with 4 levels, -1 becomes 0 and 5 becomes 1.
    const float x = std::clamp(position, 0.0f, float(std::max(levels() - kVisibleColumns, 0)));
    if (x == scrollPosition_) return;
    // A direct scroll overrides any animation. All three values are set equal, so a later
    // layoutColumns animates from here.
    stop();
    scrollAnimation_.stop();
    scrollFrom_ = scrollTarget_ = scrollPosition_ = x;
    positionStrip();
    redraw();
}

void PresetBrowser::timerCallback() {
    // The timer serves both a pending rescan and the scroll frames; the rescan runs first, before
    // the strip is positioned.
    if (rescanPending_) {
        rescanPending_ = false;
        deferredRescan();
    }
    if (scrollAnimation_.isForwards() && scrollAnimation_.progress() < 1) {
        scrollAnimation_.tick();
        // Interpolates between the two positions in columns: from 0 to 2 at an animation value of
        // 0.5 gives 1.
        scrollPosition_ = scrollFrom_ + (scrollTarget_ - scrollFrom_) * scrollAnimation_.value();
        // A favourite toggled mid-scroll started the timer at 1 ms; frames need no more than 16.
        if (periodMs() != kScrollFrameMs) start(kScrollFrameMs);
    } else {
        stop();
        // Once the animation has finished, the timer stops and the position snaps exactly to the
        // target.
        scrollPosition_ = scrollTarget_;
    }
    positionStrip();
    redraw();
}

// ---- Drawing ----

void PresetBrowser::drawTab(kit::Canvas& canvas, const kit::Bounds& r, const char* label,
                            bool selected, bool hovered) const {
    const float s = scale();
    // A selected tab takes precedence over hover, and only unselected tabs get a border.
    canvas.setColor(selected  ? style_.tabSelectedColor
                    : hovered ? style_.tabHoverColor
                              : style_.tabColor);
    canvas.fillRoundedRect(r.x, r.y, r.width, r.height, style_.tabRadius * s);
    if (!selected) {
        canvas.setColor(hovered ? style_.tabHoverBorderColor : style_.tabBorderColor);
        canvas.roundedRectBorder(r.x, r.y, r.width, r.height, style_.tabRadius * s, s);
    }
    canvas.setColor(selected  ? style_.tabSelectedTextColor
                    : hovered ? style_.tabHoverTextColor
                              : style_.tabTextColor);
    canvas.text(label, styleFont(style_, FontWeight::Regular, 11), kit::Justification::Center, r.x,
                r.y, r.width, r.height);
}

void PresetBrowser::drawScrollBar(kit::Canvas& canvas, const Layout& l) const {
    // The track is empty with three levels or fewer, so no bar is drawn.
    if (l.scrollTrack.isEmpty()) return;
    const float radius = style_.scrollBarRadius * scale();
    const kit::Bounds& track = l.scrollTrack;
    const kit::Bounds& thumb = l.scrollThumb;
    canvas.setColor(style_.scrollTrackColor);
    canvas.fillRoundedRect(track.x, track.y, track.width, track.height, radius);
    // The thumb stays highlighted while it is dragged, even when the pointer leaves the track.
    canvas.setColor(scrollbarHovered_ || thumbDragging_ ? style_.scrollThumbHoverColor
                                                        : style_.scrollThumbColor);
    canvas.fillRoundedRect(thumb.x, thumb.y, thumb.width, thumb.height, radius);
}

std::string PresetBrowser::statusLine() const {
    const kit::Bounds box = layout().status;
    // Gives the same words drawTab draws, or an empty string when the line has no box.
    return box.isEmpty() ? std::string() : fittedStatus(box.width);
}

std::string PresetBrowser::fittedStatus(float boxWidth) const {
    const kit::Font font = statusFont();
    const float room = boxWidth - 2 * statusInset();
    const auto fits = [&](const std::string& text) {
        return font.lineCount(kit::toUtf32(text), room) <= kStatusLines;
    };
    const auto [before, subject, after] = statusWords();
    // Whole when it fits on two lines at the box's inner width.
    if (fits(before + subject + after)) return before + subject + after;
    // The name says which preset or folder the line is about: it stays readable, shortened
    // only past half a line, and the rest gives way.
    const std::u32string line = kit::toUtf32(before + font.shortened(subject, room / 2) + after);
    const std::vector<kit::LineSpan> lines = font.lineSpans(line, room);
    // If the shortened subject brings the line down to two lines, that is the result.
    if (int(lines.size()) <= kStatusLines) return kit::toUtf8(line);
    // Otherwise it keeps the first wrapped line and shortens everything after it to a single line,
    // so the result is two lines. lines has at least three spans here, so lines[1] exists.
    return kit::toUtf8(line.substr(0, std::size_t(lines[0].end))) + " " +
           font.shortened(kit::toUtf8(line.substr(std::size_t(lines[1].begin))), room);
}

float PresetBrowser::statusInset() const {
    // The same inset as the search field's text in layout, so the failure line's words start where
    // the search text would.
    return 0.6f * style_.textInset * scale(); // the search field's
}

kit::Font PresetBrowser::statusFont() const {
    return styleFont(style_, FontWeight::Regular, 11);
}

void PresetBrowser::drawStatus(kit::Canvas& canvas, const kit::Bounds& box) const {
    if (box.isEmpty()) return;
    const float s = scale();
    // The box gets a border in the danger colour, and its text is drawn in the normal text colour.
    canvas.setColor(style_.dangerColor);
    canvas.roundedRectBorder(box.x, box.y, box.width, box.height, style_.tabRadius * s, s);
    const float inset = statusInset();
    canvas.setColor(style_.textColor);
    canvas.text(kit::Text(fittedStatus(box.width), statusFont(), kit::Justification::Left, true),
                box.x + inset, box.y, box.width - 2 * inset, box.height);
}

void PresetBrowser::draw(kit::Canvas& canvas) {
    const float s = scale();
    const Layout l = layout();
    // The panel and its chrome are drawn here in a fixed order: panel box, tabs, search box,
    // buttons, icons, then the BROWSE extras.
    drawPanelBox(canvas, style_, style_.backdropColor, l.panel, s);

    drawTab(canvas, l.browseTab, "BROWSE", page_ == 0, tabHovered_ && hoveredTab_ == 0);
    drawTab(canvas, l.tagsTab, "TAGS", page_ == 1, tabHovered_ && hoveredTab_ == 1);
    if (page_ == 1) {
        const kit::Bounds& b = l.searchBox;
        canvas.setColor(style_.tabBorderColor);
        // Only the border of the search box is drawn here; the text field child fills it.
        canvas.roundedRectBorder(b.x, b.y, b.width, b.height, style_.tabRadius * s, s);
    }
    drawTab(canvas, l.closeButton, "CLOSE", false, closeHovered_);
    drawTab(canvas, l.cancelButton, "CANCEL", false, cancelHovered_);

    for (int k = 0; k < 4; ++k) {
        const kit::Bounds& b = l.icons[std::size_t(k)];
        // Disabled takes precedence over hover, although updateHover never marks a disabled icon
        // as hovered anyway.
        const kit::Color color = !isIconEnabled(k)   ? style_.iconDisabledColor
                                 : hoveredIcon_ == k ? style_.iconHoverColor
                                                     : style_.iconColor;
        drawIcon(canvas, icons_[std::size_t(k)], color, b.x, b.y, b.width, b.height);
    }

    if (page_ == 0) {
        const kit::Bounds& d = l.detail;
        canvas.setColor(style_.dividerColor);
        // The divider sits half a margin to the left of the detail column.
        canvas.fillRect(d.x - style_.margin * s / 2, d.y, style_.dividerWidth * s, d.height);
        // In tags mode the cloud covers the viewport, so there is no scroll bar.
        if (!tagsMode_) drawScrollBar(canvas, l);
        drawStatus(canvas, l.status);
    }
}

// ---- Mouse ----

void PresetBrowser::updateHover(kit::Point p) {
    const Layout l = layout();
    const bool overBrowse = l.browseTab.contains(p);
    const bool overTags = l.tagsTab.contains(p);
    const bool tabHovered = overBrowse || overTags;
    // With neither tab hovered, hoveredTab is 0, and it is read only together with tabHovered.
    const int hoveredTab = overTags ? 1 : 0;
    const bool scrollbarHovered = !l.scrollTrack.isEmpty() && l.scrollTrack.contains(p);
    int hoveredIcon = -1;
    for (int k = 0; k < 4; ++k)
        if (l.icons[std::size_t(k)].contains(p) && isIconEnabled(k)) hoveredIcon = k;
    const bool cancelHovered = l.cancelButton.contains(p);
    const bool closeHovered = l.closeButton.contains(p);
    // Nothing is redrawn and the cursor is not changed unless some hover flag has changed.
    if (tabHovered == tabHovered_ && hoveredTab == hoveredTab_ &&
        scrollbarHovered == scrollbarHovered_ && hoveredIcon == hoveredIcon_ &&
        cancelHovered == cancelHovered_ && closeHovered == closeHovered_)
        return;
    tabHovered_ = tabHovered;
    hoveredTab_ = hoveredTab;
    scrollbarHovered_ = scrollbarHovered;
    hoveredIcon_ = hoveredIcon;
    cancelHovered_ = cancelHovered;
    closeHovered_ = closeHovered;
    const bool any =
        tabHovered || scrollbarHovered || hoveredIcon >= 0 || cancelHovered || closeHovered;
    setCursor(any ? kit::MouseCursor::Pointing : kit::MouseCursor::Arrow);
    redraw();
}

void PresetBrowser::mouseMove(const kit::MouseEvent& event) {
    updateHover(event.position);
}

void PresetBrowser::mouseExit(const kit::MouseEvent&) {
    // When nothing was hovered there is nothing to reset and nothing to redraw.
    if (!tabHovered_ && !scrollbarHovered_ && hoveredIcon_ < 0 && !cancelHovered_ && !closeHovered_)
        return;
    tabHovered_ = scrollbarHovered_ = cancelHovered_ = closeHovered_ = false;
    hoveredTab_ = 0;
    hoveredIcon_ = -1;
    setCursor(kit::MouseCursor::Arrow);
    redraw();
}

void PresetBrowser::mouseDown(const kit::MouseEvent& event) {
    // While the dialog shows, the panel's own controls are inert.
    if (dialog_.isVisible()) return;
    const kit::Point p = event.position;
    const Layout l = layout();
    if (l.browseTab.contains(p)) return showPage(0);
    if (l.tagsTab.contains(p)) return showPage(1);
    if (l.cancelButton.contains(p)) return cancel();
    if (l.closeButton.contains(p)) return close();
    for (int k = 0; k < 4; ++k) {
        if (!l.icons[std::size_t(k)].contains(p)) continue;
        // A click on a disabled icon is swallowed, so it does not fall through to close the
        // browser.
        if (!isIconEnabled(k)) return;
        switch (k) {
        case kNewFolderIcon:
            return openNewFolderDialog();
        case kSaveIcon:
            return openSaveDialog();
        case kDeleteIcon:
            return openDeleteDialog();
        default:
            return openRenameDialog();
        }
    }
    if (!l.scrollTrack.isEmpty() && l.scrollTrack.contains(p)) {
        if (l.scrollThumb.contains(p)) {
            thumbDragging_ = true;
            // Records where the thumb drag started, so that mouseDrag can map the pointer's travel
            // onto a scroll position.
            thumbPressX_ = p.x;
            thumbPressPosition_ = scrollPosition_;
        } else {
            // A click on the track beside the thumb pages one column towards the click.
            scrollTo(scrollPosition_ + (p.x < l.scrollThumb.x ? -1.0f : 1.0f));
        }
        return;
    }
    // A click outside the panel closes the browser, going through close and so committing edits
    // first.
    if (!l.panel.contains(p)) close();
}

void PresetBrowser::mouseDrag(const kit::MouseEvent& event) {
    if (!thumbDragging_) return;
    const Layout l = layout();
    // Pixels map to columns over the thumb's travel: 240 pixels of travel over a range of 2 is 120
    // pixels a column. With no travel nothing moves.
    const float travel = l.scrollTrack.width - l.scrollThumb.width;
    if (travel > 0)
        scrollTo(thumbPressPosition_ +
                 (event.position.x - thumbPressX_) / travel * float(levels() - kVisibleColumns));
}

void PresetBrowser::mouseUp(const kit::MouseEvent&) {
    thumbDragging_ = false;
}

bool PresetBrowser::mouseWheel(const kit::MouseEvent& event) {
    // Only horizontal wheel movement on the BROWSE columns is handled; anything else is reported
    // unhandled.
    if (page_ != 0 || tagsMode_ || event.wheelDeltaX == 0) return false;
    // A quarter column per unit of delta: a delta of 2 scrolls half a column back.
    scrollTo(scrollPosition_ - 0.25f * event.wheelDeltaX);
    return true;
}

// ---- Keys ----

void PresetBrowser::copyToClipboard() {
    const BrowserTarget t = currentTarget();
    // Only a selected preset can be copied.
    if (t.kind != 2) return;
    const std::filesystem::path file = t.preset->path;
    (void)detailColumn_.commitEdits(); // told on the line
    // A FIFO or a huge file that another program left in the library must not stall the host.
    const std::string text = readWholeFile(file);
    // Empty text, whatever the cause, leaves the clipboard as it was.
    if (!text.empty()) setClipboardText(text);
}

bool PresetBrowser::keyPress(const kit::KeyEvent& event) {
    // Escape ends a drag first, else leaves tags mode, else cancels.
    if (event.key == kit::keys::kEscape) {
        if (dragging_)
            endDrag();
        else if (tagsMode_)
            setTagsMode(false);
        else
            cancel();
        return true;
    }
    // During a drag or an open dialog every other key is swallowed.
    if (dragging_ || dialog_.isVisible()) return true;
    if (hasCommandModifier(event) && event.key == 'c') {
        copyToClipboard();
        return true;
    }
    if (hasCommandModifier(event) && event.key == 'v') {
        pasteFromClipboard();
        return true;
    }
    // Delete or Backspace opens the delete dialog only when pressed with no modifier at all.
    if ((event.key == kit::keys::kDelete || event.key == kit::keys::kBackspace) &&
        event.modifiers == 0) {
        openDeleteDialog();
        return true;
    }
    // Arrow keys work only on the BROWSE columns outside tags mode.
    if (page_ != 0 || tagsMode_ || columns_.empty()) return false;
    return handleArrowKeys(event);
}

bool PresetBrowser::handleArrowKeys(const kit::KeyEvent& event) {
    clampActiveLevel();
    FolderColumn& column = *columns_[std::size_t(activeLevel_)];
    const PresetFolder* folder = openFolders_[std::size_t(activeLevel_)];
    const int n = int(folder->folders.size());
    const int total = n + int(folder->presets.size());
    const int sel = column.selectedRow();
    const int level = activeLevel_;
    switch (event.key) {
    case kit::keys::kReturn:
        // Return activates a preset row and re-selects a folder row, which opens it.
        if (sel >= n)
            activateRow(level, sel);
        else if (sel >= 0)
            selectRow(level, sel);
        return true;
    case kit::keys::kRight:
        if (level + 1 < int(columns_.size())) {
            activeLevel_ = level + 1;
            clampActiveLevel();
            FolderColumn& next = *columns_[std::size_t(activeLevel_)];
            // Entering a column with nothing selected selects its first row, which opens that
            // row's folder when it is one.
            if (next.selectedRow() < 0 && next.rowCount() > 0) {
                next.setSelectedRow(0);
                selectRow(activeLevel_, 0);
            }
        }
        return true;
    case kit::keys::kLeft:
        if (level > 0) activeLevel_ = level - 1;
        clampActiveLevel();
        // Scrolls back only if the now-active column lies left of the view: active 0 at position 2
        // scrolls to 0.
        scrollTo(std::min(float(activeLevel_), scrollPosition_));
        return true;
    case kit::keys::kDown:
    case kit::keys::kUp: {
        if (total == 0) return true;
        const bool down = event.key == kit::keys::kDown;
        // Without a selection, Down starts at the first row and Up at the last. Movement stops at
        // the ends: Down on row 4 of 5 stays on 4.
        const int row =
            sel < 0 ? (down ? 0 : total - 1) : std::clamp(sel + (down ? 1 : -1), 0, total - 1);
        column.setSelectedRow(row);
        selectRow(level, row);
        return true;
    }
    default:
        return false;
    }
}

} // namespace ovclap
