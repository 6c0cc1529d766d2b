// The TAGS page: every tag and author of the library as an animated three-dimensional cloud
// with a result list (browse mode), or all tags as a flow of chips to toggle on one preset
// (edit mode).
#pragma once

#include "platform/gui/ui/text_editor.h"
#include "presets/PresetTree.h"
#include "presets/ScaledFrame.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace ovclap {

// A tag (kind 0) or an author (kind 1); equal when kind and name match byte for byte.
struct CloudKey {
    std::string name;
    std::uint8_t kind = 0;
    bool operator==(const CloudKey&) const = default;
};

struct CloudRing {
    float ringRadius = 0;
    float tilt = 0;     // radians
    float rotation = 0; // radians
    float speed = 0;    // radians per second of the orbit clock
    bool overflow = false;
};

// One shown tag or author. Font size is unscaled; widths and heights are scaled units.
struct CloudEntry {
    std::string name;
    std::uint8_t kind = 0;
    int count = 0;
    float fontSize = 0;
    float textWidth = 0; // with the "by " prefix of an author
    float height = 0;
    float byWidth = 0;
    bool pinned = false;  // selected, stacked at the centre
    bool leaving = false; // fading out after a rebuild
    int ring = -1;
    float angle = 0; // on the ring (radians); for a pinned entry its offset below the centre
    float startX = 0, startY = 0, startAlpha = 0, startScale = 0;
    float x = 0, y = 0, alpha = 0, scale = 0, depth = 0;
    kit::Bounds hitRect; // written by each draw
};

struct EditChip {
    std::string text;
    float x = 0, y = 0, width = 0, height = 0, fontSize = 0;
    bool isNewTag = false;
};

// How the cloud is seen: rotation of the whole cloud, camera distance, reference radius and the
// edge focus that pulls the overflow ring in.
struct CloudCamera {
    float yaw = 0;
    float pitch = 0;
    float distance = 1;
    float radius = 1;
    float edgeFocus = 0;
};

// A point of a ring relative to the cloud's centre, with its perspective factor and its depth
// (-1 back .. 1 front).
struct RingPoint {
    float x = 0, y = 0, scale = 1, depth = 0;
};
[[nodiscard]] RingPoint ringPoint(const CloudRing& ring, float angle, const CloudCamera& camera);

// Reads the tree's tag and author lists and never writes anything; reports only through its
// callbacks. Keeps copies of what it shows, so a rescanned tree only needs setTree again.
// Main thread only; "now" is the kit clock.
class TagCloudPage : public ScaledFrame {
public:
    explicit TagCloudPage(const BrowserStyle& style);
    ~TagCloudPage() override;

    std::function<void(const PresetEntry&)> onPresetClicked;
    // Edit mode: a chip was clicked, or a new tag was entered.
    std::function<void(const std::string&)> onTagToggled;

    // Keeps the selection (a rebuild drops keys that no longer exist).
    void setTree(const PresetTree* tree);
    void setEditMode(bool editMode);
    [[nodiscard]] bool isEditMode() const { return editMode_; }
    void setFilter(const std::string& filter);
    void setPresetTags(std::vector<std::string> tags);
    void relayout();
    // The new-tag field's Enter key and its commit: closes it, adding its text as a tag.
    void commitNewTag();

    [[nodiscard]] const std::vector<CloudEntry>& entries() const { return entries_; }
    [[nodiscard]] const std::vector<CloudRing>& rings() const { return rings_; }
    [[nodiscard]] const std::vector<CloudKey>& selection() const { return selection_; }
    [[nodiscard]] const std::vector<PresetEntry>& results() const { return results_; }
    [[nodiscard]] const std::vector<EditChip>& editChips() const { return editChips_; }
    [[nodiscard]] int overflowCount() const { return overflowCount_; }
    [[nodiscard]] kit::Point centre() const { return {centreX_, centreY_}; }
    [[nodiscard]] float radius() const { return radius_; }
    [[nodiscard]] float edgeFocus() const { return edgeFocus_; }
    [[nodiscard]] float yaw() const { return yaw_; }
    [[nodiscard]] float pitch() const { return pitch_; }
    [[nodiscard]] double orbitClock() const { return clock_; }
    [[nodiscard]] kit::TextEditor& newTagField() { return newTagField_; }
    // Hit tests: the front-most entry, a result row, an edit chip (-1 none).
    [[nodiscard]] int entryAt(kit::Point p) const;
    [[nodiscard]] int resultRowAt(kit::Point p) const;
    [[nodiscard]] int chipAt(kit::Point p) const;
    // Width of the cloud area (the whole width in edit mode).
    [[nodiscard]] float cloudWidth() const;

    void draw(kit::Canvas& canvas) override;
    void resized() override;
    void mouseExit(const kit::MouseEvent& event) override;
    void mouseDown(const kit::MouseEvent& event) override;
    void mouseUp(const kit::MouseEvent& event) override;
    void mouseMove(const kit::MouseEvent& event) override;
    void mouseDrag(const kit::MouseEvent& event) override;
    void updateFonts() override;

private:
    class CloudView;
    struct Candidate {
        std::string name;
        std::uint8_t kind = 0;
        int count = 0;
    };
    struct RingLayout {
        std::vector<CloudRing> rings;
        std::vector<CloudEntry> entries;
        std::size_t placed = 0;
    };
    struct CloudMetrics {
        float aspect = 1;      // f
        float innerRadius = 0; // r0
        float minScale = 1;    // q
        float maxCount = 1;
    };

    // Layout (TagCloudLayout.cpp).
    void rebuildCloud();
    [[nodiscard]] std::vector<Candidate> candidates() const;
    [[nodiscard]] std::vector<PresetEntry> presetsFor(const CloudKey& key) const;
    [[nodiscard]] std::vector<Candidate> shownCandidates(const std::vector<Candidate>& all);
    [[nodiscard]] CloudEntry measuredEntry(const std::string& name, std::uint8_t kind, int count,
                                           float fontSize) const;
    [[nodiscard]] RingLayout buildRings(float x, const std::vector<Candidate>& shown,
                                        const CloudMetrics& metrics) const;
    void placeOverflow(RingLayout& layout, const std::vector<Candidate>& shown,
                       const CloudMetrics& metrics) const;
    // Places the next shown candidates on `ring` while their slots (padding + text width) fit
    // in `room`, at least one, then spreads them round it by their slots; appends the ring.
    void fillRing(RingLayout& layout, const CloudRing& ring, const std::vector<Candidate>& shown,
                  const std::function<float(const Candidate&)>& fontSizeOf, float slotPadding,
                  float room, float minSpan, float angleOffset) const;
    void startTransition(std::vector<CloudEntry> old);
    void layoutEditChips();
    [[nodiscard]] CloudCamera camera() const;
    [[nodiscard]] float margin() const { return style_.cloudMargin * scale(); }

    // Drawing (TagCloudDrawing.cpp).
    void drawCloud(kit::Canvas& canvas);
    void animate(std::int64_t now);
    void drawRingDots(kit::Canvas& canvas, bool front, float dim);
    void drawHalo(kit::Canvas& canvas, float dim);
    void drawEntry(kit::Canvas& canvas, CloudEntry& entry, bool hovered, float dim);
    void drawResults(kit::Canvas& canvas);
    void drawEditChips(kit::Canvas& canvas);
    void drawNoTags(kit::Canvas& canvas, float width);

    // Input.
    void updateHover(kit::Point p);
    void setHover(int item, int row);

    const BrowserStyle& style_;
    const PresetTree* tree_ = nullptr;
    bool editMode_ = false;
    std::vector<EditChip> editChips_;
    std::vector<PresetEntry> results_;
    std::vector<std::string> presetTags_;
    std::unordered_set<std::string> presetTagSet_; // the same, for the per-chip lookup
    int hoveredItem_ = -1;
    int hoveredRow_ = -1;
    kit::TextEditor newTagField_{"new_tag_field"};
    std::vector<CloudEntry> entries_;
    std::vector<CloudRing> rings_;
    std::string filter_;
    int overflowCount_ = 0;
    bool edgeHover_ = false;
    float edgeFocus_ = 0;
    std::vector<CloudKey> selection_;
    float centreX_ = 0, centreY_ = 0;
    float radius_ = 0;
    std::vector<int> drawOrder_;
    float yaw_ = 0, pitch_ = 0;
    float yawVelocity_ = 0, pitchVelocity_ = 0;
    bool rotating_ = false;
    bool cloudPress_ = false; // the current press began in the cloud
    int pressedEntry_ = -1;
    kit::Point pressPoint_, lastDragPoint_;
    std::int64_t lastDragTime_ = 0; // us
    double clock_ = 0;              // orbit time, s
    std::int64_t lastFrameTime_ = 0;
    std::int64_t transitionStart_ = 0;
    std::unique_ptr<CloudView> cloudView_;
};

} // namespace ovclap
