/*
 * Holds the page's state and input. The setters store their value and call relayout or
 * rebuildCloud, which TagCloudLayout.cpp implements. Browse mode draws the divider and results
 * itself and leaves the cloud to the CloudView child. A press in the cloud either becomes a drag
 * that rotates the camera and leaves a fling velocity, or a click on one entry that toggles it in
 * the selection and rebuilds. In edit mode a click on a chip reports the tag through onTagToggled
 * or opens the new-tag field.
 */
#include "presets/TagCloudPage.h"

#include "platform/gui/graphics/clock.h"

#include <algorithm>
#include <cmath>

namespace ovclap {

// Draws the cloud clipped to the cloud area: a frame of that size over the page that lets the
// mouse through to it.
class TagCloudPage::CloudView : public kit::Frame {
public:
    explicit CloudView(TagCloudPage& page) : kit::Frame("tag_cloud_view"), page_(page) {
        setIgnoresMouseEvents(true, false);
    }
    void draw(kit::Canvas& canvas) override { page_.drawCloud(canvas); }

private:
    TagCloudPage& page_;
};

TagCloudPage::TagCloudPage(const BrowserStyle& style)
    : ScaledFrame("tag_cloud"), style_(style), cloudView_(std::make_unique<CloudView>(*this)) {
    addChild(cloudView_.get());
    newTagField_.setJustification(kit::Justification::Left);
    newTagField_.setPlaceholder("new tag");
    // Enter closes the field, empty or not; what was typed is also entered when the field loses
    // the focus (a click elsewhere, CLOSE, the page or the editor going).
    newTagField_.onCommit = [this] { commitNewTag(); };
    addChild(&newTagField_, false);
    updateFonts();
}

TagCloudPage::~TagCloudPage() = default; // CloudView is complete here

// The selection survives a new tree; rebuildCloud prunes keys the tree lacks.
void TagCloudPage::setTree(const PresetTree* tree) {
    tree_ = tree;
    results_.clear();
    relayout();
}

// resized re-bounds and hides or shows the cloud view, then relays out for the new mode.
void TagCloudPage::setEditMode(bool editMode) {
    if (editMode == editMode_) return;
    editMode_ = editMode;
    results_.clear();
    newTagField_.setVisible(false);
    resized();
}

void TagCloudPage::setFilter(const std::string& filter) {
    if (filter == filter_) return;
    filter_ = filter;
    // Edit-mode chips ignore the filter, so no relayout is needed there.
    if (!editMode_) rebuildCloud();
}

void TagCloudPage::setPresetTags(std::vector<std::string> tags) {
    presetTags_ = std::move(tags);
    presetTagSet_ = {presetTags_.begin(), presetTags_.end()};
    relayout();
}

void TagCloudPage::commitNewTag() {
    // The text is read before the field is cleared and hidden. Empty text reports nothing.
    const std::string text = newTagField_.text();
    newTagField_.setText("");
    newTagField_.setVisible(false);
    if (!text.empty() && onTagToggled) onTagToggled(text);
    redraw();
}

void TagCloudPage::updateFonts() {
    // Also without a font factory, so the field takes the style's size.
    newTagField_.setFont(styleFont(style_, FontWeight::Regular, style_.chipFontSize));
}

void TagCloudPage::resized() {
    cloudView_->setVisible(!editMode_);
    // The view is hidden in edit mode, and its width stops a margin short of the cloud area's
    // edge.
    cloudView_->setBounds(0, 0, std::max(0.0f, cloudWidth() - margin()), height());
    relayout();
}

void TagCloudPage::draw(kit::Canvas& canvas) {
    if (editMode_) {
        drawEditChips(canvas);
        return;
    }
    const float s = scale();
    const float wc = cloudWidth();
    canvas.setColor(style_.dividerColor);
    // The divider is centred in the margin between the cloud and the results list.
    canvas.fillRect(wc - margin() / 2, 0, style_.dividerWidth * s, height());
    drawResults(canvas);
}

// ---- Hit tests ----

int TagCloudPage::entryAt(kit::Point p) const {
    if (p.x >= cloudWidth() - margin()) return -1;
    // drawOrder_ runs back to front, so walking it in reverse gives the front-most entry. Leaving
    // entries and faint ones at alpha 0.3 or less can't be hit.
    for (auto it = drawOrder_.rbegin(); it != drawOrder_.rend(); ++it) {
        const CloudEntry& entry = entries_[std::size_t(*it)];
        if (!entry.leaving && entry.alpha > 0.3f && entry.hitRect.contains(p)) return *it;
    }
    return -1;
}

int TagCloudPage::resultRowAt(kit::Point p) const {
    const float rowHeight = style_.rowHeight * scale();
    // `!(rowHeight > 0)` also rejects NaN.
    if (!(rowHeight > 0) || p.x < cloudWidth() || p.x >= width() || p.y < 0 || p.y >= height())
        return -1;
    // For example, a row height of 20 at y=45 gives row 2.
    const int row = int(p.y / rowHeight);
    return row < int(results_.size()) ? row : -1;
}

int TagCloudPage::chipAt(kit::Point p) const {
    for (std::size_t i = 0; i < editChips_.size(); ++i) {
        const EditChip& chip = editChips_[i];
        if (kit::Bounds(chip.x, chip.y, chip.width, chip.height).contains(p)) return int(i);
    }
    return -1;
}

// ---- Mouse ----

void TagCloudPage::setHover(int item, int row) {
    // Redraws only when the hover actually changes.
    if (item == hoveredItem_ && row == hoveredRow_) return;
    hoveredItem_ = item;
    hoveredRow_ = row;
    setCursor(item >= 0 || row >= 0 ? kit::MouseCursor::Pointing : kit::MouseCursor::Arrow);
    redraw();
}

void TagCloudPage::updateHover(kit::Point p) {
    if (editMode_) {
        setHover(chipAt(p), -1);
        return;
    }
    const float cloudRight = cloudWidth() - margin();
    // Edge hover means within 40 scaled pixels of any side of the cloud area.
    const float nearest = std::min({p.x, cloudRight - p.x, p.y, height() - p.y});
    edgeHover_ = p.x < cloudRight && nearest < 40 * scale();
    setHover(entryAt(p), resultRowAt(p));
}

void TagCloudPage::mouseMove(const kit::MouseEvent& event) {
    updateHover(event.position);
}

void TagCloudPage::mouseExit(const kit::MouseEvent&) {
    edgeHover_ = false;
    hoveredItem_ = hoveredRow_ = -1;
    setCursor(kit::MouseCursor::Arrow);
    redraw();
}

void TagCloudPage::mouseDown(const kit::MouseEvent& event) {
    const kit::Point p = event.position;
    // A press that starts outside the cloud leaves cloudPress_ false, so its drag and release are
    // ignored.
    cloudPress_ = false;
    if (editMode_) {
        const int chip = chipAt(p);
        if (chip < 0) return;
        if (editChips_[std::size_t(chip)].isNewTag) {
            newTagField_.setText("");
            newTagField_.setVisible(true);
            // The relayout positions the now-visible field over the chip before it takes focus.
            relayout();
            newTagField_.requestKeyboardFocus();
        } else if (onTagToggled) {
            // The text is copied because the callback may change the tags and relay out the chips.
            const std::string text = editChips_[std::size_t(chip)].text;
            onTagToggled(text);
        }
        return;
    }
    const int row = resultRowAt(p);
    if (row >= 0) {
        const PresetEntry preset = results_[std::size_t(row)]; // the callback may rebuild
        if (onPresetClicked) onPresetClicked(preset);
        return;
    }
    if (p.x < cloudWidth()) {
        pressedEntry_ = entryAt(p);
        pressPoint_ = lastDragPoint_ = p;
        rotating_ = false;
        lastDragTime_ = kit::steadyUs();
        cloudPress_ = true;
    }
}

void TagCloudPage::mouseDrag(const kit::MouseEvent& event) {
    if (editMode_ || !cloudPress_) return;
    const kit::Point p = event.position;
    const float s = scale() > 0 ? scale() : 1.0f;
    if (!rotating_) {
        // A press turns into a rotation only after moving past the drag threshold. Until then a
        // release counts as a click.
        if ((p - pressPoint_).length() < style_.dragThreshold * s) return;
        rotating_ = true;
        yawVelocity_ = pitchVelocity_ = 0;
        setCursor(kit::MouseCursor::Grabbing);
    }
    const std::int64_t now = kit::steadyUs();
    // 0.005 rad per unscaled pixel. For example, 100 pixels turns the cloud by 0.5 rad.
    const float dx = (p.x - lastDragPoint_.x) / s * 0.005f;
    const float dy = (p.y - lastDragPoint_.y) / s * 0.005f;
    yaw_ += dx;
    pitch_ = std::clamp(pitch_ + dy, -0.6f, 0.9f);
    // The interval is floored at 1 ms, so fast events can't produce a huge velocity.
    const float dt = float(std::max<std::int64_t>(now - lastDragTime_, 1000)) / 1e6f;
    yawVelocity_ = dx / dt;
    pitchVelocity_ = dy / dt;
    lastDragPoint_ = p;
    lastDragTime_ = now;
    redraw();
}

void TagCloudPage::mouseUp(const kit::MouseEvent& event) {
    if (editMode_ || !cloudPress_) return;
    cloudPress_ = false;
    const kit::Point p = event.position;
    if (rotating_) {
        rotating_ = false;
        // A release more than 80 ms after the last movement means the pointer stopped, so no fling
        // is left.
        if (kit::steadyUs() - lastDragTime_ > 80'000) yawVelocity_ = pitchVelocity_ = 0;
        pressedEntry_ = -1;
        updateHover(p);
        return;
    }
    const int entry = entryAt(p);
    // A click counts only when it is released on the same entry that was pressed.
    if (entry >= 0 && entry == pressedEntry_) {
        const CloudEntry& picked = entries_[std::size_t(entry)];
        const CloudKey key{picked.name, picked.kind};
        const auto found = std::find(selection_.begin(), selection_.end(), key);
        if (found != selection_.end())
            selection_.erase(found);
        else
            selection_.push_back(key);
        // The rebuild reorders entries_, so the old hover index would point at another entry.
        hoveredItem_ = -1;
        rebuildCloud();
    }
    pressedEntry_ = -1;
}

} // namespace ovclap
